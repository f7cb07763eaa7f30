/*
 * A modal preview of a prepared report: a page view drawn by PagePainter inside a scroll area, an
 * outline tree beside it, two tool bars and a status line. The window holds its own copy of the
 * report, a current page and a zoom; page changes end in pageChanged() and zoom changes go through
 * setZoom(), and both resize the view. Export filters come from a static registry unless
 * setExportFilters() supplies a list, and the last file export is kept in static state shared by
 * all windows so quick export can repeat it. Find walks the texts of all pages in a circle from
 * the last match, edit mode lets a double-click change one text, and page setup re-prepares the
 * report through a handler the caller supplies.
 */
#include "platform/report/preview/PreviewWindow.h"

#include "platform/report/designer/DesignerPageSetup.h"
#include "platform/report/export/MailExport.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/ui/Command.h"
#include "platform/ui/UserInteraction.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::report {

namespace {
const QString kPreparedFilter = QStringLiteral("Relatório preparado (*.rpp)");

// The dialog that asks for a prepared report's file.
ui::FileRequest preparedFileRequest(const QString& title, const QString& fileName)
{
    ui::FileRequest request;
    request.title = title;
    request.fileName = fileName;
    request.filters << kPreparedFilter;
    request.defaultSuffix = QStringLiteral("rpp");
    return request;
}

// Holds raw pointers: the registry neither owns nor deletes the filters, and a filter is taken out
// with unregisterExportFilter.
QList<ExportFilter*>& registry()
{
    static QList<ExportFilter*> filters;
    return filters;
}

// Ascending presets for the zoom box and for the - and + actions, which search this list in order.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
// setZoom clamps every zoom to this range, the fitted ones included.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
constexpr int kMargin = 10; // pixels of grey around the page

// Mail is left out of the export menu and never becomes the quick export target.
bool isMail(const ExportFilter* f) { return dynamic_cast<const MailExport*>(f) != nullptr; }

// The last file export run from a preview: the filter, the file it wrote and the report's title.
struct LastExport {
    ExportFilter* filter = nullptr;
    QString file;
    QString title;
};
// Shared by every preview window, so quick export in a new window repeats the last export made in
// any of them.
LastExport& lastExport()
{
    static LastExport last;
    return last;
}

} // namespace

void registerExportFilter(ExportFilter* filter)
{
    // Null and repeated filters are ignored, so each appears once in the menus.
    if (filter && !registry().contains(filter))
        registry().append(filter);
}

void unregisterExportFilter(ExportFilter* filter)
{
    registry().removeAll(filter);
    // Forgets the last export when its filter leaves, so quick export never holds a pointer to a
    // filter no longer registered.
    if (lastExport().filter == filter)
        lastExport() = LastExport();
}

QList<ExportFilter*> registeredExportFilters() { return registry(); }

// The page on screen: drawn by PagePainter at the window's zoom, with the last match marked.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(PreviewWindow* window) : QWidget(window), m_window(window)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Points are 1/72 inch: at 96 dpi and zoom 1.5 this gives 96 / 72 * 1.5 = 2 pixels per point.
    double pixelsPerPoint() const { return logicalDpiX() / 72.0 * m_window->zoom(); }

    void updateSize(const QSizeF& page)
    {
        const double s = pixelsPerPoint();
        // An A4 page of 595.276 by 841.89 points at 2 pixels per point rounds up to 1191 by 1684,
        // and the margins make it 1211 by 1704.
        setFixedSize(qCeil(page.width() * s) + 2 * kMargin, qCeil(page.height() * s) + 2 * kMargin);
        update();
    }

    QRect matchRect() const
    {
        const PreparedReport& r = m_window->report();
        // Only a match on the page shown is marked; a found page of -1 means there is no match.
        if (m_window->foundPage() != m_window->currentPage() || m_window->foundPage() < 0)
            return QRect();
        const TextItem& t = r.pages[m_window->foundPage()].texts[m_window->foundItem()];
        const double s = pixelsPerPoint();
        return QRectF(kMargin + t.rect.x() * s, kMargin + t.rect.y() * s, t.rect.width() * s, t.rect.height() * s)
            .toAlignedRect();
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!m_window->editMode()) {
            QWidget::mouseDoubleClickEvent(event);
            return;
        }
        const double s = pixelsPerPoint();
        // Turns the click back into page points by taking off the margin and dividing by the
        // scale.
        const QPointF at((event->position().x() - kMargin) / s, (event->position().y() - kMargin) / s);
        const int page = m_window->currentPage();
        const int item = m_window->textAt(page, at);
        // Only a click on a text opens the editor; a click on empty paper does nothing.
        if (item >= 0)
            ui::runCommand([&] { m_window->editText(page, item); });
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The widget is marked opaque, so its whole area is painted, grey around the paper.
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const PreparedReport& r = m_window->report();
        const int page = m_window->currentPage();
        // With no page to show, only the grey is drawn.
        if (page < 0 || page >= r.pages.size())
            return;
        const QRect paper(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
        p.fillRect(paper, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(paper.adjusted(-1, -1, 0, 0));
        p.save();
        // The clip keeps texts that run past the paper out of the grey margin.
        p.setClipRect(paper);
        PagePainter::beginPage(p, logicalDpiX(), m_window->zoom(), QPointF(kMargin, kMargin));
        m_painter.drawPage(p, r, page);
        p.restore();
        const QRect match = matchRect();
        if (!match.isNull())
            p.fillRect(match, QColor(255, 200, 0, 90));
    }

private:
    PreviewWindow* m_window;
    PagePainter m_painter;
};

PreviewWindow::PreviewWindow(const PreparedReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Visualização") : report.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* print = makeAction(QStringLiteral("actPrint"), QStringLiteral("Imprimir"), QKeySequence::Print,
                                [this] { ui::runCommand(m_print); });
    // Hidden until setPrintHandler supplies a handler.
    print->setVisible(false);
    bar->addAction(print);
    bar->addAction(makeAction(QStringLiteral("actOpen"), QStringLiteral("Abrir"), QKeySequence::Open,
                              [this] { ui::runCommand([this] { openPreparedReport(); }); }));
    bar->addAction(makeAction(QStringLiteral("actSave"), QStringLiteral("Salvar"), QKeySequence::Save,
                              [this] { ui::runCommand([this] { savePreparedReport(); }); }));

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setText(QStringLiteral("Exportar"));
    exportButton->setMenu(m_exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(exportButton);

    bar->addAction(makeAction(QStringLiteral("actPdf"), QStringLiteral("PDF"), QKeySequence(),
                              [this] { runExport(m_pdf); }));
    bar->addAction(makeAction(QStringLiteral("actMail"), QStringLiteral("E-mail"), QKeySequence(),
                              [this] { runExport(m_mail); }));
    bar->addAction(makeAction(QStringLiteral("actQuickExport"), QStringLiteral("Exportação rápida"), QKeySequence(),
                              [this] { quickExport(); }));
    bar->addSeparator();
    // Shows or hides the outline to match the action's checked state.
    QAction* outline = makeAction(QStringLiteral("actOutline"), QStringLiteral("Estrutura"), QKeySequence(), [this] {
        m_outline->setVisible(action(QStringLiteral("actOutline"))->isChecked());
    });
    outline->setCheckable(true);
    bar->addAction(outline);
    bar->addAction(makeAction(QStringLiteral("actPageSetup"), QStringLiteral("Configurar página"), QKeySequence(),
                              [this] { ui::runCommand([this] { pageSetup(); }); }));
    QAction* edit = makeAction(QStringLiteral("actEdit"), QStringLiteral("Editar"), QKeySequence(),
                               [this] { setEditMode(action(QStringLiteral("actEdit"))->isChecked()); });
    edit->setCheckable(true);
    bar->addAction(edit);
    QAction* full = makeAction(QStringLiteral("actFullScreen"), QStringLiteral("Tela cheia"), QKeySequence(Qt::Key_F11),
                               [this] { toggleFullScreen(); });
    full->setCheckable(true);
    bar->addAction(full);

    // Zoom, pages, find and close on a second row: in one row they would fall into the bar's
    // overflow menu at the window's size, the find box out of reach.
    auto* nav = new QToolBar(this);
    nav->setObjectName(QStringLiteral("navigationBar"));
    nav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    nav->addAction(makeAction(QStringLiteral("actZoomOut"), QStringLiteral("-"), QKeySequence::ZoomOut, [this] {
        // Picks the largest step below the current zoom, with 1e-6 slack for rounding: zoom 0.6
        // becomes 0.5, while zoom 0.2 stays 0.2 because the first step is larger.
        double next = kZoomSteps[0];
        for (double z : kZoomSteps)
            if (z < m_zoom - 1e-6)
                next = z;
        setZoom(qMin(next, m_zoom));
    }));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    for (double z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    // Negative data marks the two fitted choices, which zoomChosen tells apart from real zoom
    // factors.
    m_zoomBox->addItem(QStringLiteral("Largura da página"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Página inteira"), -2.0);
    connect(m_zoomBox, qOverload<int>(&QComboBox::activated), this, &PreviewWindow::zoomChosen);
    nav->addWidget(m_zoomBox);
    nav->addAction(makeAction(QStringLiteral("actZoomIn"), QStringLiteral("+"), QKeySequence::ZoomIn, [this] {
        // Goes to the first step above the current zoom; at 4.0 or more nothing changes.
        for (double z : kZoomSteps)
            if (z > m_zoom + 1e-6) {
                setZoom(z);
                return;
            }
    }));
    // Added to the window only, with no button, so they can be found and triggered by object name.
    makeAction(QStringLiteral("actPageWidth"), QStringLiteral("Largura da página"), QKeySequence(),
               [this] { zoomToPageWidth(); });
    makeAction(QStringLiteral("actWholePage"), QStringLiteral("Página inteira"), QKeySequence(),
               [this] { zoomToWholePage(); });
    nav->addSeparator();

    nav->addAction(makeAction(QStringLiteral("actFirst"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                              [this] { setCurrentPage(0); }));
    nav->addAction(makeAction(QStringLiteral("actPrior"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp),
                              [this] { setCurrentPage(m_page - 1); }));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setRange(1, qMax(1, pageCount()));
    // With keyboard tracking off, the page changes when typing ends, not at each digit typed.
    m_pageBox->setKeyboardTracking(false);
    // The box counts pages from 1, the window from 0.
    connect(m_pageBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { setCurrentPage(v - 1); });
    nav->addWidget(m_pageBox);
    m_pageLabel = new QLabel(QStringLiteral(" de %1 ").arg(pageCount()), bar);
    nav->addWidget(m_pageLabel);
    nav->addAction(makeAction(QStringLiteral("actNext"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown),
                              [this] { setCurrentPage(m_page + 1); }));
    nav->addAction(makeAction(QStringLiteral("actLast"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End),
                              [this] { setCurrentPage(pageCount() - 1); }));
    nav->addSeparator();

    m_findEdit = new QLineEdit(nav);
    m_findEdit->setObjectName(QStringLiteral("findText"));
    m_findEdit->setPlaceholderText(QStringLiteral("Localizar"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(180);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { find(m_findEdit->text()); });
    makeAction(QStringLiteral("actFind"), QStringLiteral("Localizar"), QKeySequence::Find, [this] {
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    nav->addWidget(m_findEdit);
    nav->addAction(makeAction(QStringLiteral("actFindNext"), QStringLiteral("Próximo"), QKeySequence::FindNext,
                              [this] { find(m_findEdit->text()); }));
    nav->addSeparator();
    nav->addAction(makeAction(QStringLiteral("actClose"), QStringLiteral("Fechar"), QKeySequence(), [this] { reject(); }));

    m_view = new PreviewPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("outlineTree"));
    m_outline->setHeaderHidden(true);
    m_outline->setColumnCount(1);
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showOutlineEntry(item->data(0, Qt::UserRole).toInt()); });
    connect(m_outline, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showOutlineEntry(item->data(0, Qt::UserRole).toInt()); });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(m_outline);
    m_splitter->addWidget(m_scroll);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 700});

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("status"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(nav);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);
    resize(900, 700);

    // Called with empty values so the PDF, mail, page setup and quick export actions start
    // disabled and the view gets its first size.
    setPdfExport(nullptr);
    setMailExport(nullptr);
    setPageSetup(PageSettings(), nullptr);
    rebuildExportMenu();
    rebuildOutline();
    showZoom();
    pageChanged();
}

PreviewWindow::~PreviewWindow()
{
    // Only a registered filter is known to outlive this window (it is forgotten when unregistered).
    if (lastExport().filter && !registry().contains(lastExport().filter))
        lastExport() = LastExport();
}

QAction* PreviewWindow::makeAction(const QString& name, const QString& text, const QKeySequence& key,
                                   const std::function<void()>& handler)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    // The handler is copied into the slot, so a temporary std::function may be passed.
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    QWidget::addAction(a);
    return a;
}

QAction* PreviewWindow::action(const QString& objectName) const
{
    // makeAction parents every action to the window, so searching direct children is enough.
    return findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

void PreviewWindow::setPrintHandler(std::function<void()> handler)
{
    m_print = std::move(handler);
    // The print action is visible only while a non-empty handler is set.
    action(QStringLiteral("actPrint"))->setVisible(bool(m_print));
}

void PreviewWindow::setExportFilters(const QList<ExportFilter*>& filters)
{
    m_exports = filters;
    // From here on the registry is not consulted, even when the list given is empty.
    m_exportsSet = true;
    rebuildExportMenu();
}

void PreviewWindow::setPdfExport(ExportFilter* filter)
{
    m_pdf = filter;
    action(QStringLiteral("actPdf"))->setEnabled(filter != nullptr);
    updateQuickExport();
}

void PreviewWindow::setMailExport(ExportFilter* filter)
{
    m_mail = filter;
    action(QStringLiteral("actMail"))->setEnabled(filter != nullptr);
}

QList<QAction*> PreviewWindow::exportMenuActions() const { return m_exportMenu->actions(); }

void PreviewWindow::rebuildExportMenu()
{
    m_exportMenu->clear();
    const QList<ExportFilter*> filters = m_exportsSet ? m_exports : registeredExportFilters();
    for (ExportFilter* f : filters) {
        // Null entries are skipped, and mail is reached through its own button instead of this
        // menu.
        if (!f || isMail(f))
            continue;
        QAction* a = m_exportMenu->addAction(f->caption() + QStringLiteral("..."));
        connect(a, &QAction::triggered, this, [this, f] { runExport(f); });
    }
    // An empty menu leaves the export button disabled.
    m_exportMenu->menuAction()->setEnabled(!m_exportMenu->isEmpty());
    updateQuickExport();
}

bool PreviewWindow::runExport(ExportFilter* filter)
{
    if (!filter)
        return false;
    // From the preview the filter always asks where to write; its own settings come back afterwards.
    const QString oldName = filter->fileName;
    const bool oldDialog = filter->showDialog;
    filter->fileName.clear();
    filter->showDialog = true;
    // Cleared so that a non-empty value after run() shows this run wrote a file.
    filter->lastFileName.clear();
    bool done = false;
    // done is set only if run() returns normally.
    ui::runCommand([&] {
        filter->run(m_report);
        done = true;
    });
    filter->fileName = oldName;
    filter->showDialog = oldDialog;
    // Only a completed, non-mail export that reported its file becomes the quick export target.
    if (done && !isMail(filter) && !filter->lastFileName.isEmpty()) {
        lastExport() = LastExport{filter, filter->lastFileName, m_report.title};
        updateQuickExport();
    }
    return done;
}

ExportFilter* PreviewWindow::quickExportFilter() const
{
    ExportFilter* last = lastExport().filter;
    if (!last)
        return nullptr;
    // Only a filter this preview offers (the pointer is compared, never followed otherwise).
    const QList<ExportFilter*> offered = m_exportsSet ? m_exports : registeredExportFilters();
    // The PDF filter counts as offered even when it is not in the list, since its own button runs
    // it.
    return offered.contains(last) || last == m_pdf ? last : nullptr;
}

void PreviewWindow::updateQuickExport()
{
    QAction* a = action(QStringLiteral("actQuickExport"));
    if (!a)
        return;
    ExportFilter* f = quickExportFilter();
    // Quick export is disabled for a report with no pages.
    a->setEnabled(f != nullptr && pageCount() > 0);
    a->setToolTip(f ? QStringLiteral("Exportação rápida: %1").arg(f->caption()) : QStringLiteral("Exportação rápida"));
}

bool PreviewWindow::quickExport()
{
    ExportFilter* filter = quickExportFilter();
    if (!filter || pageCount() == 0)
        return false;
    const LastExport last = lastExport();
    QString target = last.file;
    // For a different report the folder and extension are kept but the name comes from this
    // report: with the last file /out/A.pdf, the target is /out/ plus reportBaseName plus .pdf; a
    // file with no suffix takes the filter's default extension.
    if (last.title != m_report.title) {
        const QFileInfo fi(last.file);
        const QString suffix = fi.suffix().isEmpty() ? filter->defaultExtension() : fi.suffix();
        target = fi.absolutePath() + QLatin1Char('/') + reportBaseName(m_report) + QLatin1Char('.') + suffix;
    }
    const QString oldName = filter->fileName;
    const bool oldDialog = filter->showDialog;
    filter->fileName = target;
    // Runs with no dialog, writing straight to the target computed above.
    filter->showDialog = false;
    bool done = false;
    ui::runCommand([&] {
        filter->run(m_report);
        done = true;
    });
    filter->fileName = oldName;
    filter->showDialog = oldDialog;
    if (done)
        lastExport() = LastExport{filter, target, m_report.title};
    return done;
}

void PreviewWindow::setPageSetup(const PageSettings& page, Reprepare handler)
{
    m_pageSettings = page;
    m_reprepare = std::move(handler);
    // Enabled only with a handler and a report that did not come from a file.
    action(QStringLiteral("actPageSetup"))->setEnabled(bool(m_reprepare) && !m_openedFromFile);
}

bool PreviewWindow::pageSetup()
{
    if (!m_reprepare || m_openedFromFile)
        return false;
    DesignerPageSetup dialog(m_pageSettings, this);
    dialog.setWindowTitle(QStringLiteral("Configurar página"));
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return false;
    const PageSettings chosen = dialog.page();
    PreparedReport again;
    // The handler fills `again` and returns false to keep the current report; the chosen settings
    // are kept only on success.
    if (!m_reprepare(chosen, again))
        return false;
    m_pageSettings = chosen;
    replaceReport(std::move(again));
    return true;
}

void PreviewWindow::replaceReport(PreparedReport report)
{
    m_report = std::move(report);
    m_edited = false;
    setWindowTitle(m_report.title.isEmpty() ? QStringLiteral("Visualização") : m_report.title);
    // The match, the search position and the page index belong to the old pages and could be out
    // of range in the new report, so they are reset before the box range and the outline are
    // rebuilt.
    m_foundPage = m_foundItem = -1;
    m_searchPage = 0;
    m_searchItem = -1;
    m_page = 0;
    m_pageBox->setRange(1, qMax(1, pageCount()));
    m_pageLabel->setText(QStringLiteral(" de %1 ").arg(pageCount()));
    rebuildOutline();
    updateQuickExport();
    pageChanged();
    m_view->update();
}

void PreviewWindow::rebuildOutline()
{
    m_outline->clear();
    // Each entry goes under the last one before it of a lower level.
    QVector<QPair<int, QTreeWidgetItem*>> open;
    for (int i = 0; i < m_report.outline.size(); ++i) {
        const OutlineEntry& e = m_report.outline[i];
        while (!open.isEmpty() && open.last().first >= e.level)
            open.removeLast();
        auto* item = open.isEmpty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(open.last().second);
        item->setText(0, e.text);
        item->setData(0, Qt::UserRole, i);
        open.append({e.level, item});
    }
    const bool any = !m_report.outline.isEmpty();
    QAction* a = action(QStringLiteral("actOutline"));
    a->setEnabled(any);
    // The outline is shown and checked only when the report has entries.
    a->setChecked(any);
    m_outline->setVisible(any);
}

void PreviewWindow::showOutlineEntry(int index)
{
    if (index < 0 || index >= m_report.outline.size())
        return;
    const OutlineEntry& e = m_report.outline[index];
    // An entry pointing outside the pages is ignored.
    if (e.page < 0 || e.page >= pageCount())
        return;
    if (m_page != e.page) {
        m_page = e.page;
        pageChanged();
    }
    // pageChanged() scrolled to the top, so the scroll bar is then moved to the entry's height on
    // the page, in pixels.
    m_scroll->verticalScrollBar()->setValue(qRound(kMargin + e.y * m_view->pixelsPerPoint()));
}

void PreviewWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    // Keeps the checked state in step when Esc leaves full screen as well.
    action(QStringLiteral("actFullScreen"))->setChecked(isFullScreen());
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc first leaves full screen; only then does it close the preview.
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        toggleFullScreen();
        event->accept();
        return;
    }
    // Any other key, Esc included when not in full screen, goes to QDialog, which closes the
    // preview on Esc.
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::editMode() const { return action(QStringLiteral("actEdit"))->isChecked(); }

void PreviewWindow::setEditMode(bool on)
{
    action(QStringLiteral("actEdit"))->setChecked(on);
    m_view->setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
}

int PreviewWindow::textAt(int page, const QPointF& point) const
{
    if (page < 0 || page >= pageCount())
        return -1;
    const QVector<TextItem>& texts = m_report.pages[page].texts;
    for (int i = texts.size() - 1; i >= 0; --i) // the one drawn last is on top
        if (texts[i].rect.contains(point))
            return i;
    return -1;
}

bool PreviewWindow::editText(int page, int item)
{
    if (page < 0 || page >= pageCount() || item < 0 || item >= m_report.pages[page].texts.size())
        return false;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PreviewTextEditor"));
    dialog.setWindowTitle(QStringLiteral("Editar texto"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("text"));
    edit->setPlainText(m_report.pages[page].texts[item].text);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 220);
    // Cancelling leaves the text untouched.
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return false;
    QString text = edit->toPlainText();
    // An unchanged text is not an edit, so m_edited keeps its value.
    if (text == m_report.pages[page].texts[item].text)
        return false;
    m_report.pages[page].texts[item].text = text;
    m_edited = true;
    m_view->update();
    return true;
}

bool PreviewWindow::openPreparedReport(const QString& path)
{
    QString file = path;
    if (file.isEmpty())
        file = ui::current().openFileName(preparedFileRequest(QStringLiteral("Abrir relatório preparado"), QString()));
    if (file.isEmpty())
        return false;
    // If loading throws, nothing below runs and the window keeps the report it had.
    PreparedReport opened = loadPreparedReport(file);
    // Stays set for the rest of the window's life, so setPageSetup also leaves page setup
    // disabled.
    m_openedFromFile = true;
    action(QStringLiteral("actPageSetup"))->setEnabled(false); // no template behind these pages
    replaceReport(std::move(opened));
    return true;
}

bool PreviewWindow::savePreparedReport(const QString& path)
{
    QString file = path;
    if (file.isEmpty())
        file = ui::current().saveFileName(preparedFileRequest(QStringLiteral("Salvar relatório preparado"),
                                                              reportBaseName(m_report) + QStringLiteral(".rpp")));
    if (file.isEmpty())
        return false;
    // Qualified to call the free function that writes the file, not this member.
    platform::report::savePreparedReport(m_report, file);
    return true;
}

void PreviewWindow::setCurrentPage(int page)
{
    // With 5 pages, 7 becomes 4 and -1 becomes 0; with no pages every request becomes 0.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    pageChanged();
}

void PreviewWindow::pageChanged()
{
    {
        // Blocked so setting the value does not call setCurrentPage again through valueChanged.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    m_status->setText(pageCount() ? QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(pageCount())
                                  : QStringLiteral("Nenhuma página"));
    action(QStringLiteral("actFirst"))->setEnabled(m_page > 0);
    action(QStringLiteral("actPrior"))->setEnabled(m_page > 0);
    action(QStringLiteral("actNext"))->setEnabled(m_page + 1 < pageCount());
    action(QStringLiteral("actLast"))->setEnabled(m_page + 1 < pageCount());
    m_view->updateSize(currentPageSize());
    // A newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

QSizeF PreviewWindow::currentPageSize() const
{
    if (m_page >= 0 && m_page < pageCount())
        return m_report.pages[m_page].size;
    // With no page the view is sized for A4 in points.
    return QSizeF(595.276, 841.89);
}

void PreviewWindow::setZoom(double zoom)
{
    zoom = qBound(kMinZoom, zoom, kMaxZoom);
    m_zoom = zoom;
    showZoom();
    m_view->updateSize(currentPageSize());
}

void PreviewWindow::zoomToPageWidth()
{
    // The width left for the page, less both margins and a vertical scroll bar's width, reserved
    // because the bar appears once the page is taller than the view: a 820-pixel viewport with a
    // 20-pixel bar leaves 780, and A4 at 96 dpi is about 794 pixels wide, so the zoom is about
    // 0.98.
    const double available = m_scroll->viewport()->width() - 2 * kMargin - m_scroll->verticalScrollBar()->sizeHint().width();
    const double page = currentPageSize().width() * logicalDpiX() / 72.0;
    if (page > 0)
        setZoom(available / page);
}

void PreviewWindow::zoomToWholePage()
{
    // One pixel spare: the page view rounds its size up.
    const QSize view = m_scroll->viewport()->size() - QSize(2 * kMargin + 1, 2 * kMargin + 1);
    const QSizeF page = currentPageSize() * (logicalDpiX() / 72.0);
    if (page.width() > 0 && page.height() > 0)
        setZoom(qMin(view.width() / page.width(), view.height() / page.height()));
}

void PreviewWindow::zoomChosen(int index)
{
    const double z = m_zoomBox->itemData(index).toDouble();
    if (z == -1.0)
        zoomToPageWidth();
    else if (z == -2.0)
        zoomToWholePage();
    else
        setZoom(z);
}

void PreviewWindow::showZoom()
{
    const QSignalBlocker block(m_zoomBox);
    // findData matches only an exact preset; a fitted zoom such as 0.98 turns the box editable and
    // shows "98%".
    const int preset = m_zoomBox->findData(m_zoom);
    if (preset >= 0) {
        m_zoomBox->setEditable(false);
        m_zoomBox->setCurrentIndex(preset);
    } else {
        m_zoomBox->setEditable(true);
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    }
}

bool PreviewWindow::find(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A new text starts from the page on screen, before its first item.
    if (text != m_findText) {
        // A new text is looked for from the page on screen.
        m_findText = text;
        m_searchPage = m_page;
        m_searchItem = -1;
    }
    {
        // Blocked so filling the box programmatically sends no signals from it.
        const QSignalBlocker block(m_findEdit);
        if (m_findEdit->text() != text)
            m_findEdit->setText(text);
    }
    return findNext();
}

bool PreviewWindow::findNext()
{
    if (m_findText.isEmpty())
        return false;
    // After the last match to the end, then on from the first page round to the match itself.
    const int pages = pageCount();
    // A search position past the last page, after pages were removed, is pulled back to the last
    // page.
    const int startPage = qBound(0, m_searchPage, qMax(0, pages - 1));
    // On a page clamped this way, the search starts at the page's first item.
    const int startItem = m_searchPage == startPage ? m_searchItem : -1;
    // There are pages + 1 rounds: the start page after the last match, every other page whole,
    // then the start page again up to and including the last match, so a single match is found
    // again. With 3 pages and the last match at page 1 item 4, the order is page 1 from item 5,
    // page 2, page 0, then page 1 items 0 to 4.
    for (int n = 0; n <= pages && pages > 0; ++n) {
        const int page = (startPage + n) % pages;
        const QVector<TextItem>& texts = m_report.pages[page].texts;
        const int from = n == 0 ? startItem + 1 : 0;
        const int to = n == pages ? qMin(int(texts.size()), startItem + 1) : int(texts.size());
        for (int i = from; i < to; ++i)
            if (texts[i].text.contains(m_findText, Qt::CaseInsensitive)) {
                // Both the mark and the search position move, so the next call continues after
                // this match.
                m_foundPage = m_searchPage = page;
                m_foundItem = m_searchItem = i;
                if (m_page != page) {
                    m_page = page;
                    pageChanged();
                }
                m_view->update();
                const QRect r = m_view->matchRect();
                // Scrolls just enough to show the match with 20 pixels to spare on each side.
                m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
                return true;
            }
    }
    // Nowhere in the report.
    m_foundPage = m_foundItem = -1;
    m_view->update();
    ui::okMessage(ui::DialogKind::Information, QStringLiteral("Localizar"),
                  QStringLiteral("O texto \"%1\" não foi encontrado.").arg(m_findText));
    return false;
}

} // namespace platform::report
