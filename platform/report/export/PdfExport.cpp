#include "platform/report/export/PdfExport.h"

#include "platform/core/Exception.h"
#include "platform/core/SaveFile.h"
#include "platform/report/PagePainter.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/export/PdfFileUpdate.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/StoredDeflate.h"
#include "platform/report/preview/ProgressWindow.h"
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
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>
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

namespace {

// Passes the writer's output on to the file and keeps its last bytes (the trailer).
class TailKeeper : public QIODevice {
public:
    explicit TailKeeper(QIODevice* target) : m_target(target) { open(QIODevice::WriteOnly); }
    const QByteArray& tail() const { return m_tail; }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_target->write(data, len) != len) {
            setErrorString(m_target->errorString());
            return -1;
        }
        m_written += len;
        if (len >= kKept) {
            m_tail = QByteArray(data + len - kKept, int(kKept));
        } else {
            m_tail.append(data, int(len));
            if (m_tail.size() > 2 * kKept)
                m_tail.remove(0, m_tail.size() - int(kKept));
        }
        return len;
    }

private:
    static constexpr qint64 kKept = 4096;
    QIODevice* m_target;
    QByteArray m_tail;
    qint64 m_written = 0;
};

} // namespace

struct PdfDocumentWriter::Impl {
    // After the writer: nothing; the author and subject appended as an incremental update;
    // or the whole file written again with plain streams.
    enum class Pass { None, Update, Rewrite };
    QString fileName;
    PdfSettings settings;
    Pass pass = Pass::None;
    QDateTime created;
    SaveFile target;
    QTemporaryFile first; // the writer's output before the rewrite
    std::unique_ptr<TailKeeper> tail;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    PagePainter pages;
    QSizeF size;
    int count = 0;

    QIODevice& output()
    {
        if (pass == Pass::Rewrite)
            return first;
        if (pass == Pass::Update)
            return *tail;
        return target;
    }

    PdfDocumentInfo info() const
    {
        PdfDocumentInfo i;
        i.title = settings.title;
        i.author = settings.author;
        i.subject = settings.subject;
        i.creator = settings.creator;
        i.producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
        i.created = created;
        return i;
    }

    void rewrite()
    {
        if (!first.flush())
            throw Exception(cannotWrite(fileName, first.errorString()));
        const qint64 n = first.size();
        QByteArray copy;
        const char* data = reinterpret_cast<const char*>(first.map(0, n));
        if (!data) {
            first.seek(0);
            copy = first.readAll();
            data = copy.constData();
        }
        try {
            writePdfUncompressed(data, n, info(), [this](const char* bytes, qint64 len) {
                if (target.write(bytes, len) != len)
                    throw std::runtime_error(target.errorString().toStdString());
            });
        } catch (const std::exception& e) {
            throw Exception(cannotWrite(fileName, QString::fromLocal8Bit(e.what())));
        }
    }

    void update()
    {
        PdfTrailer trailer;
        if (!parsePdfTrailer(tail->tail(), &trailer))
            throw Exception(cannotWrite(fileName, QStringLiteral("estrutura PDF inesperada")));
        const QByteArray bytes = pdfInfoUpdate(trailer, tail->written(), info());
        if (target.write(bytes) != bytes.size())
            throw Exception(cannotWrite(fileName, target.errorString()));
    }
};

PdfDocumentWriter::PdfDocumentWriter(const QString& fileName, const PdfSettings& settings) : d(std::make_unique<Impl>())
{
    registerReportFonts();
    d->fileName = fileName;
    d->settings = settings;
    d->created = QDateTime::currentDateTimeUtc();
    if (!settings.compressed)
        d->pass = Impl::Pass::Rewrite;
    else if (!settings.author.isEmpty() || !settings.subject.isEmpty())
        d->pass = Impl::Pass::Update;
    d->target.setFileName(fileName);
    if (!d->target.open(QIODevice::WriteOnly))
        throw Exception(cannotWrite(fileName, d->target.errorString()));
    if (d->pass == Impl::Pass::Rewrite) {
        d->first.setFileTemplate(QDir::tempPath() + QStringLiteral("/relatorio-XXXXXX.pdf"));
        if (!d->first.open())
            throw Exception(cannotWrite(fileName, d->first.errorString()));
    } else if (d->pass == Impl::Pass::Update) {
        d->tail = std::make_unique<TailKeeper>(&d->target);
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
    // Plain streams are decoded again by the rewrite: the writer only stores them.
    std::optional<StoredDeflateScope> stored;
    if (d->pass == Impl::Pass::Rewrite)
        stored.emplace();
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
    {
        std::optional<StoredDeflateScope> stored;
        if (d->pass == Impl::Pass::Rewrite)
            stored.emplace();
        d->painter.end();
        d->writer.reset();
    }
    if (d->pass == Impl::Pass::Rewrite)
        d->rewrite();
    else if (d->pass == Impl::Pass::Update)
        d->update();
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
