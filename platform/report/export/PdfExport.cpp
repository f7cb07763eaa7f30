#include "platform/report/export/PdfExport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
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
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>

#include <functional>
#include <memory>

namespace platform::report {

namespace {

QPageSize pageSizeOf(const PreparedPage& page)
{
    return QPageSize(page.size, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

void PdfExport::write(const PreparedReport& report, const QString& fileName, const QString& creator,
                      const QString& author, const QString& subject, const std::function<void(int)>& progress)
{
    registerReportFonts();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(72); // one device unit is one point
        writer.setTitle(report.title);
        writer.setCreator(creator);
        Q_UNUSED(author);
        Q_UNUSED(subject);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!report.pages.isEmpty())
            writer.setPageSize(pageSizeOf(report.pages.first()));

        QPainter painter;
        if (!painter.begin(&writer))
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\".").arg(fileName));
        PagePainter pages;
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                if (report.pages[i].size != report.pages[i - 1].size)
                    writer.setPageSize(pageSizeOf(report.pages[i]));
                writer.newPage();
            }
            pages.drawPage(painter, report, i);
            if (progress)
                progress(i);
        }
        painter.end();
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, file.errorString()));
}

bool PdfExport::execDialog()
{
    auto* dialog = new QDialog;
    std::unique_ptr<QDialog> owner(dialog);
    dialog->setObjectName(QStringLiteral("PdfExportDialog"));
    dialog->setWindowTitle(QStringLiteral("Exportar para PDF"));
    auto* form = new QFormLayout(dialog);
    auto* name = new QLineEdit(fileName, dialog);
    name->setObjectName(QStringLiteral("fileName"));
    auto* browse = new QPushButton(QStringLiteral("..."), dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(name);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Arquivo:"), row);
    auto* compress = new QCheckBox(QStringLiteral("Compactar"), dialog);
    compress->setObjectName(QStringLiteral("compressed"));
    compress->setChecked(compressed);
    form->addRow(QString(), compress);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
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
            name->setText(chosen);
    });
    if (ui::current().execModal(dialog) != QDialog::Accepted)
        return false;
    fileName = name->text().trimmed();
    compressed = compress->isChecked();
    return true;
}

void PdfExport::run(const PreparedReport& report)
{
    if (showDialog && !execDialog())
        throw SilentAbort();
    if (fileName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Informe o nome do arquivo PDF."));
    QString target = fileName;
    if (!defaultFolder.isEmpty() && QFileInfo(target).isRelative() && !target.contains(QLatin1Char('/')))
        target = QDir(defaultFolder).filePath(target);

    std::unique_ptr<QProgressDialog> bar;
    if (showProgress && qobject_cast<QApplication*>(QCoreApplication::instance()) && report.pages.size() > 1) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("Exportando para PDF..."), QString(), 0,
                                                int(report.pages.size()));
        bar->setWindowTitle(QStringLiteral("Exportando"));
        bar->setMinimumDuration(0);
        bar->setWindowModality(Qt::NonModal);
        bar->show();
    }
    write(report, target, creator, author, subject, [&](int page) {
        if (bar && page % 10 == 0) {
            bar->setValue(page);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
}

} // namespace platform::report
