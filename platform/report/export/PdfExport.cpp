/*
 * Exports a prepared report to a PDF file. PdfDocumentWriter opens a QSaveFile, puts a PdfWriter
 * on it and a PdfPageTarget on the writer; each addPage has PagePainter draw one page into that
 * target, and finish() commits the file only once the writer has finished. PdfExport::write drives
 * that loop with an optional per-page callback, while run() first shows the options dialog when
 * asked, places a bare file name in defaultFolder and writes with the filter's settings. Errors
 * found here are thrown as Exception, and an uncommitted save file is cancelled.
 */
#include "platform/report/export/PdfExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/PdfPaintEngine.h"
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
#include <QPushButton>
#include <QSaveFile>

#include <functional>
#include <memory>

namespace platform::report {

namespace {

QString cannotWrite(const QString& fileName, const QString& reason = QString())
{
    if (reason.isEmpty())
        return QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".").arg(fileName);
    return QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, reason);
}

} // namespace

namespace {

// The page target of the PDF writer: plain items written directly, the others through a
// QPainter on the writer's paint device.
class PdfPageTarget : public PageTarget {
public:
    // The paint device wraps the same writer; m_painter is declared after m_device, so it is
    // destroyed first and never outlives the device it paints on.
    explicit PdfPageTarget(PdfWriter& writer) : m_writer(writer), m_device(writer) {}

    // The device's page size follows the writer's, so painter output and direct output share one
    // page geometry.
    void beginPage(const QSizeF& size)
    {
        m_writer.beginPage(size);
        m_device.setPageSize(size);
    }
    void endPage()
    {
        // A painter still open from this page is ended before the writer closes the page; the next
        // painter() call begins a new one.
        if (m_painter.isActive())
            m_painter.end();
        m_writer.endPage();
    }

    void rect(const RectItem& r) override
    {
        // Fill comes before frame so the outline lies on top; an invalid colour skips that half.
        if (r.fill.isValid())
            m_writer.fillRect(r.rect, r.fill);
        if (r.frame.isValid())
            m_writer.strokeRect(r.rect, r.frame, r.frameWidth);
    }
    void line(const LineItem& l) override { m_writer.line(l.from, l.to, l.color, l.width); }
    void image(const QRectF& rect, const QImage& image) override { m_writer.image(image, image.cacheKey(), rect); }
    void glyphs(const QPointF& origin, const QGlyphRun& run, double scale, const QColor& color) override
    {
        m_writer.glyphs(run, origin, scale, color);
    }
    void clip(const QRectF& rect) override
    {
        // Each clip saves the writer's state and each unclip restores it, so the two calls must
        // pair.
        m_writer.save();
        m_writer.clipRect(rect);
    }
    void unclip() override { m_writer.restore(); }
    QPainter& painter() override
    {
        // Any text object the writer has open is closed before painter output goes in; the painter
        // is begun lazily, once per page, with antialiasing and smooth image scaling.
        m_writer.endText();
        if (!m_painter.isActive()) {
            m_painter.begin(&m_device);
            m_painter.setRenderHint(QPainter::Antialiasing, true);
            m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        }
        return m_painter;
    }

private:
    PdfWriter& m_writer;
    PdfPaintDevice m_device;
    QPainter m_painter;
};

} // namespace

struct PdfDocumentWriter::Impl {
    QString fileName;
    QSaveFile target;
    std::unique_ptr<PdfWriter> writer;
    std::unique_ptr<PdfPageTarget> pages;
    PagePainter painter;
};

PdfDocumentWriter::PdfDocumentWriter(const QString& fileName, const PdfSettings& settings) : d(std::make_unique<Impl>())
{
    registerReportFonts();
    d->fileName = fileName;
    d->target.setFileName(fileName);
    // An unopenable target throws at once with QSaveFile's reason, before any writer exists.
    if (!d->target.open(QIODevice::WriteOnly))
        throw Exception(cannotWrite(fileName, d->target.errorString()));
    d->writer = std::make_unique<PdfWriter>(&d->target, settings);
    d->pages = std::make_unique<PdfPageTarget>(*d->writer);
}

PdfDocumentWriter::~PdfDocumentWriter()
{
    // Pages go first because PdfPageTarget holds a reference to the writer, and the writer before
    // the file it writes to.
    d->pages.reset();
    d->writer.reset();
    // Unfinished: the file named is left as it was.
    if (d->target.isOpen())
        d->target.cancelWriting();
}

int PdfDocumentWriter::pageCount() const { return d->writer->pageCount(); }

void PdfDocumentWriter::addPage(const PreparedReport& report, int pageIndex)
{
    // pageIndex must be a valid index into report.pages; each page keeps its own size, so pages
    // may differ in size.
    d->pages->beginPage(report.pages.at(pageIndex).size);
    d->painter.drawPage(*d->pages, report, pageIndex);
    d->pages->endPage();
}

void PdfDocumentWriter::finish()
{
    if (d->writer->pageCount() == 0)
        throw Exception(QStringLiteral("O relatório está vazio."));
    // commit() runs only when the writer finished; either failure throws with the save file's
    // error text.
    if (!d->writer->finish() || !d->target.commit())
        throw Exception(cannotWrite(d->fileName, d->target.errorString()));
}

// Only the title, taken from the report, and the three strings are set; every other setting keeps
// PdfSettings' defaults.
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
    // The empty check comes before the writer is built, so an empty report never opens the file.
    // The callback gets the zero-based index of the page just added.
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
    // The suffix test is a substring test: " Report " becomes "Report.pdf", while "a.PDF" and
    // "a.pdf.bak" come back trimmed but unchanged, and a blank name stays empty.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return trimmed;
    return trimmed + QStringLiteral(".pdf");
}

bool PdfExport::execDialog(const PreparedReport& report)
{
    // The unique_ptr owns the dialog, and every widget is parented to it, so all of them go when
    // this call returns.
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
    // The lambda reaches defaultFolder and name through references into this call; it can fire
    // only while execModal below is running.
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
    // Only an accepted dialog writes back to the filter: the file name, normalised again, and the
    // compression choice.
    fileName = withPdfSuffix(name->text());
    compressed = compress->isChecked();
    return true;
}

void PdfExport::run(const PreparedReport& report)
{
    if (showDialog && !execDialog(report))
        throw SilentAbort();
    // Even with no dialog a blank name is refused before anything is written.
    if (fileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Informe o nome do arquivo PDF."));
    QString target = fileName;
    // Only a bare relative name with no slash is joined to defaultFolder: "out.pdf" with folder
    // "/tmp/r" becomes "/tmp/r/out.pdf", while "sub/out.pdf" is used as written.
    if (!defaultFolder.isEmpty() && QFileInfo(target).isRelative() && !target.contains(QLatin1Char('/')))
        target = QDir(defaultFolder).filePath(target);

    // A cancel stops at the next page; the file is then left as it was.
    const int pages = report.pages.size();
    // The progress window appears only for more than one page; the callback turns the zero-based
    // index into a 1-based page number.
    Progress progress(showProgress && pages > 1, QStringLiteral("Exportando para PDF..."), pages);
    write(report, target, settings(report.title), [&](int page) { progress.page(page + 1, pages); });
    // lastFileName changes only after write returned, since any failure throws first.
    lastFileName = target;
}

} // namespace platform::report
