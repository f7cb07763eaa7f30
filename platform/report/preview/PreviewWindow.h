#pragma once
#include "platform/report/export/ExportFilter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"

#include <QDialog>
#include <QList>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTreeWidget;

namespace platform::report {

class PreviewPageView;

// Export filters offered by every preview of the process, in the order registered.
// The owner keeps them and unregisters one before deleting it.
void registerExportFilter(ExportFilter* filter);
void unregisterExportFilter(ExportFilter* filter);
QList<ExportFilter*> registeredExportFilters();

// The preview of prepared pages: one page at a time drawn by PagePainter, zoom, page
// navigation, find, print, export (a menu of every registered filter but the e-mail
// one), PDF and e-mail buttons, close. Run it through platform::ui::current().execModal.
// Its actions carry object names (actPrint, actPdf, actMail, actZoomIn, actZoomOut,
// actPageWidth, actWholePage, actFirst, actPrior, actNext, actLast, actFind,
// actFindNext, actClose, actOpen, actSave, actOutline, actPageSetup, actFullScreen,
// actQuickExport, actEdit) so that keys, buttons and tests reach the same handlers.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(const PreparedReport& report, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // What the print button does (the report's printing, with its settings); none: hidden.
    void setPrintHandler(std::function<void()> handler);
    // The filters of the export menu; by default the registered ones. E-mail filters are left out.
    void setExportFilters(const QList<ExportFilter*>& filters);
    void setPdfExport(ExportFilter* filter);
    void setMailExport(ExportFilter* filter);

    const PreparedReport& report() const { return m_report; }
    int pageCount() const { return m_report.pages.size(); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }     // 1.0 = 100 %
    void setZoom(double zoom);
    void zoomToPageWidth();
    void zoomToWholePage();

    // Finds the text (case-blind), a new text from the page on screen, the same text after
    // its last match, going on from the first page after the last one, and moves to its
    // page; false (with a message) when the report holds it nowhere.
    bool find(const QString& text);
    bool findNext();
    // The page and item index of the last match (-1 when none).
    int foundPage() const { return m_foundPage; }
    int foundItem() const { return m_foundItem; }

    // Opens a prepared report file in place of the pages shown / saves the pages shown
    // (actOpen, actSave); an empty path asks for it. False when the dialog is cancelled;
    // a file that cannot be read or written throws platform::Exception.
    bool openPreparedReport(const QString& path = QString());
    bool savePreparedReport(const QString& path = QString());
    // True once the pages shown came from a file rather than from the report.
    bool openedFromFile() const { return m_openedFromFile; }

    // Page setup (actPageSetup): the dialog changes paper, orientation and margins, and the
    // handler prepares the report again on them into `out` (false: the pages shown stay).
    // Without a handler, or once a file was opened, the button is disabled.
    using Reprepare = std::function<bool(const PageSettings& page, PreparedReport& out)>;
    void setPageSetup(const PageSettings& page, Reprepare handler);
    bool pageSetup();
    PageSettings pageSettings() const { return m_pageSettings; }

    // The outline beside the pages (actOutline shows or hides it; shown when the report has one).
    QTreeWidget* outlineTree() const { return m_outline; }
    // Moves to the page and place of an entry of the report's outline.
    void showOutlineEntry(int index);

    // Full screen and back (actFullScreen, F11; Esc leaves it too).
    void toggleFullScreen();

    // Quick export (actQuickExport): the last file export used by a preview, run again without
    // its dialog on the same settings, into the same file for the same report, or into a file
    // named after this report in the same folder. False when there is none to run.
    bool quickExport();

    // Edit (actEdit, checkable): while on, a double click on a text of the page edits it.
    // The edited pages are the ones printed, exported and saved.
    bool editMode() const;
    void setEditMode(bool on);
    bool editText(int page, int item); // false when cancelled
    bool edited() const { return m_edited; }
    // The text item of the page under a point (points from the page's corner); -1 when none.
    int textAt(int page, const QPointF& point) const;

    QAction* action(const QString& objectName) const;
    QList<QAction*> exportMenuActions() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& key,
                       const std::function<void()>& handler);
    void rebuildExportMenu();
    bool runExport(ExportFilter* filter);
    void replaceReport(PreparedReport report);
    void rebuildOutline();
    void updateQuickExport();
    ExportFilter* quickExportFilter() const;
    void pageChanged();
    void zoomChosen(int index);
    void showZoom();
    QSizeF currentPageSize() const;

    PreparedReport m_report;
    double m_zoom = 1.0;
    int m_page = 0;
    QString m_findText;
    int m_foundPage = -1;
    int m_foundItem = -1;
    int m_searchPage = 0;   // the next search looks after this item of this page
    int m_searchItem = -1;
    std::function<void()> m_print;
    QList<ExportFilter*> m_exports;
    bool m_exportsSet = false;
    bool m_openedFromFile = false;
    bool m_edited = false;
    PageSettings m_pageSettings;
    Reprepare m_reprepare;
    ExportFilter* m_pdf = nullptr;
    ExportFilter* m_mail = nullptr;

    PreviewPageView* m_view;
    QScrollArea* m_scroll;
    QSplitter* m_splitter;
    QTreeWidget* m_outline;
    QMenu* m_exportMenu;
    QComboBox* m_zoomBox;
    QSpinBox* m_pageBox;
    QLabel* m_pageLabel;
    QLineEdit* m_findEdit;
    QLabel* m_status;
};

} // namespace platform::report
