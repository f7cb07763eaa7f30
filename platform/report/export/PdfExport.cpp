#include "platform/report/export/PdfExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/ReportFonts.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>

#define POINTERHOLDER_TRANSITION 4 // qpdf: smart pointers are std::shared_ptr
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>
#include <stdexcept>

namespace platform::report {

namespace {

QPageSize pageSizeOf(const PreparedPage& page)
{
    return QPageSize(page.size, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

QString cannotWrite(const QString& fileName, const QString& reason = QString())
{
    if (reason.isEmpty())
        return QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".").arg(fileName);
    return QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, reason);
}

} // namespace

struct PdfDocumentWriter::Impl {
    QString fileName;
    PdfSettings settings;
    bool secondPass = false;
    QSaveFile target;
    QTemporaryFile first; // the writer's output when a second pass follows
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    PagePainter pages;
    QSizeF size;
    int count = 0;

    QIODevice& output() { return secondPass ? static_cast<QIODevice&>(first) : static_cast<QIODevice&>(target); }

    // Document information and stream compression rewritten by the PDF library.
    void rewrite()
    {
        try {
            QPDF pdf;
            pdf.processFile(QFile::encodeName(first.fileName()).constData());
            QPDFObjectHandle trailer = pdf.getTrailer();
            QPDFObjectHandle info = trailer.getKey("/Info");
            if (!info.isDictionary()) {
                info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                trailer.replaceKey("/Info", info);
            }
            auto set = [&](const char* key, const QString& value) {
                if (value.isEmpty())
                    info.removeKey(key);
                else
                    info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
            };
            set("/Title", settings.title);
            set("/Author", settings.author);
            set("/Subject", settings.subject);
            set("/Creator", settings.creator);
            Pl_Function sink("pdf output", nullptr, [this](const unsigned char* data, size_t len) {
                if (target.write(reinterpret_cast<const char*>(data), qint64(len)) != qint64(len))
                    throw std::runtime_error(target.errorString().toStdString());
            });
            QPDFWriter w(pdf);
            w.setOutputPipeline(&sink);
            if (settings.compressed) {
                w.setCompressStreams(true);
                w.setObjectStreamMode(qpdf_o_generate);
            } else {
                w.setCompressStreams(false);
                w.setDecodeLevel(qpdf_dl_generalized);
                w.setObjectStreamMode(qpdf_o_disable);
            }
            w.write();
        } catch (const std::exception& e) {
            throw Exception(cannotWrite(fileName, QString::fromLocal8Bit(e.what())));
        }
    }
};

PdfDocumentWriter::PdfDocumentWriter(const QString& fileName, const PdfSettings& settings) : d(std::make_unique<Impl>())
{
    registerReportFonts();
    d->fileName = fileName;
    d->settings = settings;
    d->secondPass = !settings.compressed || !settings.author.isEmpty() || !settings.subject.isEmpty();
    d->target.setFileName(fileName);
    if (!d->target.open(QIODevice::WriteOnly))
        throw Exception(cannotWrite(fileName, d->target.errorString()));
    if (d->secondPass) {
        d->first.setFileTemplate(QDir::tempPath() + QStringLiteral("/relatorio-XXXXXX.pdf"));
        if (!d->first.open())
            throw Exception(cannotWrite(fileName, d->first.errorString()));
    }
}

PdfDocumentWriter::~PdfDocumentWriter()
{
    if (d->painter.isActive())
        d->painter.end();
    d->writer.reset();
    // Unfinished: the file named is left as it was.
    if (d->target.isOpen())
        d->target.cancelWriting();
}

int PdfDocumentWriter::pageCount() const { return d->count; }

void PdfDocumentWriter::addPage(const PreparedReport& report, int pageIndex)
{
    const PreparedPage& page = report.pages.at(pageIndex);
    if (!d->writer) {
        d->writer = std::make_unique<QPdfWriter>(&d->output());
        QPdfWriter& w = *d->writer;
        w.setResolution(72); // one device unit is one point
        w.setTitle(d->settings.title);
        w.setCreator(d->settings.creator);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setPageSize(pageSizeOf(page));
        if (!d->painter.begin(&w))
            throw Exception(cannotWrite(d->fileName));
    } else {
        if (page.size != d->size)
            d->writer->setPageSize(pageSizeOf(page));
        d->writer->newPage();
    }
    d->size = page.size;
    if (d->settings.background)
        d->painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
    d->pages.drawPage(d->painter, report, pageIndex);
    ++d->count;
}

void PdfDocumentWriter::finish()
{
    if (d->count == 0)
        throw Exception(QStringLiteral("O relatório está vazio."));
    d->painter.end();
    d->writer.reset();
    if (d->secondPass) {
        d->first.flush();
        d->rewrite();
    }
    if (!d->target.commit())
        throw Exception(cannotWrite(d->fileName, d->target.errorString()));
}

void PdfExport::write(const PreparedReport& report, const QString& fileName, const QString& creator,
                      const QString& author, const QString& subject, const std::function<void(int)>& progress)
{
    PdfSettings s;
    s.title = report.title;
    s.creator = creator;
    s.author = author;
    s.subject = subject;
    write(report, fileName, s, progress);
}

void PdfExport::write(const PreparedReport& report, const QString& fileName, const PdfSettings& settings,
                      const std::function<void(int)>& progress)
{
    if (report.pages.isEmpty())
        throw Exception(QStringLiteral("O relatório está vazio."));
    PdfDocumentWriter writer(fileName, settings);
    for (int i = 0; i < report.pages.size(); ++i) {
        writer.addPage(report, i);
        if (progress)
            progress(i);
    }
    writer.finish();
}

PdfSettings PdfExport::settings(const QString& title) const
{
    PdfSettings s;
    s.compressed = compressed;
    s.background = background;
    s.title = title;
    s.author = author;
    s.subject = subject;
    s.creator = creator;
    return s;
}

QString PdfExport::withPdfSuffix(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return trimmed;
    return trimmed + QStringLiteral(".pdf");
}

bool PdfExport::execDialog(const PreparedReport& report)
{
    auto* dialog = new QDialog;
    std::unique_ptr<QDialog> owner(dialog);
    dialog->setObjectName(QStringLiteral("PdfExportDialog"));
    dialog->setWindowTitle(QStringLiteral("Exportar para PDF"));
    auto* form = new QFormLayout(dialog);
    // Without a name of its own the report's name is proposed.
    auto* name = new QLineEdit(fileName.trimmed().isEmpty() ? reportBaseName(report) + QStringLiteral(".pdf") : fileName,
                               dialog);
    name->setObjectName(QStringLiteral("fileName"));
    auto* browse = new QPushButton(QStringLiteral("..."), dialog);
    browse->setObjectName(QStringLiteral("browse"));
    auto* row = new QHBoxLayout;
    row->addWidget(name);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Arquivo:"), row);
    auto* compress = new QCheckBox(QStringLiteral("Compactar"), dialog);
    compress->setObjectName(QStringLiteral("compressed"));
    compress->setChecked(compressed);
    form->addRow(QString(), compress);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, name] {
        // A refusal keeps the dialog open on what the user typed.
        if (name->text().trimmed().isEmpty()) {
            ui::MessageRequest r;
            r.title = QStringLiteral("Aviso");
            r.text = QStringLiteral("Informe o nome do arquivo PDF.");
            r.kind = ui::DialogKind::Warning;
            r.buttons = {ui::ModalResult::Ok};
            r.defaultButton = ui::ModalResult::Ok;
            ui::current().message(r);
            name->setFocus();
            return;
        }
        name->setText(withPdfSuffix(name->text()));
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(browse, &QPushButton::clicked, dialog, [&] {
        ui::FileRequest req;
        req.title = QStringLiteral("Salvar PDF");
        req.fileName = name->text();
        req.folder = defaultFolder;
        req.filters << QStringLiteral("PDF (*.pdf)");
        req.defaultSuffix = QStringLiteral("pdf");
        const QString chosen = ui::current().saveFileName(req);
        if (!chosen.isEmpty())
            name->setText(withPdfSuffix(chosen));
    });
    if (ui::current().execModal(dialog) != QDialog::Accepted)
        return false;
    fileName = withPdfSuffix(name->text());
    compressed = compress->isChecked();
    return true;
}

void PdfExport::run(const PreparedReport& report)
{
    if (showDialog && !execDialog(report))
        throw SilentAbort();
    if (fileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Informe o nome do arquivo PDF."));
    QString target = fileName;
    if (!defaultFolder.isEmpty() && QFileInfo(target).isRelative() && !target.contains(QLatin1Char('/')))
        target = QDir(defaultFolder).filePath(target);

    // A cancel stops at the next page; the file is then left as it was.
    const int pages = report.pages.size();
    Progress progress(showProgress && pages > 1, QStringLiteral("Exportando para PDF..."), pages);
    write(report, target, settings(report.title), [&](int page) { progress.page(page + 1, pages); });
    lastFileName = target;
}

} // namespace platform::report
