#pragma once
#include "platform/report/ClientDataSetReportData.h"
#include "platform/report/export/BiffExport.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/DbfExport.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/GifExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/report/export/XlsxExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/ImageExport.h"
#include "platform/report/export/MailExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/report/export/TextExport.h"
#include "platform/script/Value.h"

#include <QString>
#include <QVector>

#include <memory>

namespace platform {
class Connection;
class DataSource;
} // namespace platform

// The data module's report components: the report component through which every report
// is designed, previewed, printed and exported, its designer settings, the report dataset
// over the calling screen's rows, the export filters, the e-mail export, the "QuotedStr"
// function and the one-shot e-mail settings file. TClienteDMGeradorRelatorios derives
// from it, so the components are reached as ClienteDMGeradorRelatorios->frxReport1.
class TComponentesRelatorio {
public:
    TComponentesRelatorio();
    virtual ~TComponentesRelatorio();
    TComponentesRelatorio(const TComponentesRelatorio&) = delete;
    TComponentesRelatorio& operator=(const TComponentesRelatorio&) = delete;

    platform::report::Report* frxReport1;
    platform::report::DesignerSettings* Designer;
    // "DadosRelatorio" over DSDadosRelatorios (CDDadosRelatorios); callers set its field aliases.
    platform::report::ClientDataSetReportData* DSDadosRelatorio = nullptr;
    platform::report::PdfExport* frxPDFExport1;
    platform::report::HtmlExport* frxHTMLExport1;
    platform::report::HtmlExport* frxHTML5DivExport1;
    platform::report::CsvExport* frxCSVExport1;
    platform::report::TextExport* frxSimpleTextExport1;
    platform::report::ImageExport* frxBMPExport1;
    platform::report::ImageExport* frxJPEGExport1;
    platform::report::ImageExport* frxTIFFExport1;
    platform::report::ImageExport* frxPNGExport1;
    platform::report::GifExport* frxGIFExport1;
    platform::report::Html4DivExport* frxHTML4DivExport1;
    platform::report::ExcelXmlExport* frxXMLExport1;
    platform::report::XlsxExport* frxXLSXExport1;
    platform::report::BiffExport* frxBIFFExport1;
    platform::report::DocxExport* frxDOCXExport1;
    platform::report::PptxExport* frxPPTXExport1;
    platform::report::OdsExport* frxODSExport1;
    platform::report::OdtExport* frxODTExport1;
    platform::report::RtfExport* frxRTFExport1;
    platform::report::DbfExport* frxDBFExport1;
    platform::report::MatrixTextExport* frxTXTExport1;
    platform::report::MatrixPrinterExport* frxDotMatrixExport1;
    platform::report::MailExport* frxMailExport1;

    // Copies the thirteen held e-mail settings into frxMailExport1 (port 25 and time-out 60
    // when not whole numbers; read receipt only for exactly "S").
    void ConfigurarEmail();
    // The report component's user-function handler: answers "QuotedStr" (any letter case).
    platform::script::Value frxReport1UserFunction(const QString& MethodName,
                                                   const QVector<platform::script::Value>& Params);

protected:
    // Steps of the module's creation: wiring to the connection and the calling screen's
    // rows, adding "QuotedStr", reading (and deleting) the e-mail settings file.
    void LigarComponentesRelatorio(platform::Connection* conexao, platform::DataSource* dadosRelatorios);
    void AdicionarFuncaoQuotedStr();
    void LerConfiguracaoEmail();

private:
    // Every export filter, in the order of the export menu.
    QList<platform::report::ExportFilter*> FiltrosExportacao() const;

    std::unique_ptr<platform::report::ClientDataSetReportData> m_dadosRelatorio;

    // The e-mail settings handed over in EMAIL.INI (empty until read).
    QString FMsgDestinatario;
    QString FMsgAssunto;
    QString FMsgTexto;
    QString FMsgConfirmaLeitura;
    QString FEmitenteNome;
    QString FEmitenteEmail;
    QString FEmitenteOrganizacao;
    QString FEmitenteAssinatura;
    QString FConexaoServidor;
    QString FConexaoPorta;
    QString FConexaoLogin;
    QString FConexaoTimeOut;
    QString FConexaoSenha;
};

// "'" + texto + "'" with every single quote inside doubled.
QString TextoEntreAspas(const QString& texto);
