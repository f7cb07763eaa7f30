#pragma once
#include "platform/report/ClientDataSetReportData.h"
#include "platform/report/export/CsvExport.h"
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
