#pragma once
#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerTextEditor.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSqlDatabase>

#include <functional>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;

namespace platform::script {
class Scope;
}

namespace platform::report {

class DesignerCanvas;
class DesignerDataTree;
class DesignerDialogCanvas;
class DesignerDialogPanel;
class DesignerFunctionPanel;
class DesignerPropertyPanel;
class ReportDataSet;

// What the designer works with, given by the report component that opens it.
struct DesignerHost {
    QString openFolder;  // where "Abrir" starts (a folder, or a file whose folder is meant)
    QString saveFolder;  // where "Salvar como" starts and where a name without folder is saved
    QString extension = QStringLiteral("fr3");
    QList<ReportDataSet*> dataSets;           // the component's datasets ("DadosRelatorio")
    std::function<QSqlDatabase()> connection; // the component's connection, opened on demand
    const script::Scope* scope = nullptr;     // the functions texts can call
    Font defaultFont = DesignerModel::defaultFont();
    // Prepares a template and shows its preview; the file is where the design is (or will be) saved.
    std::function<void(const Template& t, const QString& fileName)> preview;
    // The component holds this template from this file now (after a save or an open).
    std::function<void(const Template& t, const QString& fileName)> saved;
};

// The report designer: the page with its bands and objects, beside it the report's data
// (fields dragged onto bands) and the functions by category, the properties of the
// selection, and the commands of its menus and tool bar (open, save, save as, page
// setup, file protection, preview, undo, redo, clipboard, arrangement, bands, objects,
// texts, queries). What keeps the design from running shows in its status line, and
// preview and save say it before going on. Runs through
// platform::ui::current().execModal. Actions carry object names (actOpen, actSave,
// actSaveAs, actPreview, actPageSetup, actQueries, actUndo, actRedo, actDelete,
// actEditText, actBandUp, actBandDown, actSnapToGrid, actZoomIn, actZoomOut, actClose,
// actAddReportTitle, actAddPageHeader, actAddGroupHeader, actAddMasterData,
// actAddGroupFooter, actAddPageFooter, actAddReportSummary, actInsertText,
// actInsertLine, actInsertRectangle, actInsertPicture, actCut, actCopy, actPaste, actAlignLeft,
// actAlignRight, actAlignTop, actAlignBottom, actAlignHCenter, actAlignVCenter, actSameWidth,
// actSameHeight, actDistributeH, actDistributeV, actBringToFront, actSendToBack, actProtection,
// actAddDialogPage, actRemoveDialogPage and the dialog controls' actInsertDialogLabel,
// actInsertDialogEdit, actInsertDialogMemo, actInsertDialogCheckBox, actInsertDialogRadioButton,
// actInsertDialogComboBox, actInsertDialogListBox, actInsertDialogDateEdit,
// actInsertDialogOkButton, actInsertDialogCancelButton). The tabs above the page
// ("designerPages") switch between the report's page and its dialog pages, which are edited
// on their own canvas with their own property panel.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(const Template& t, const QString& fileName, const DesignerHost& host, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignerModel* model() const { return m_model; }
    DesignerCanvas* canvas() const { return m_canvas; }
    DesignerPropertyPanel* properties() const { return m_properties; }
    DesignerDataTree* dataTree() const { return m_dataTree; }
    DesignerFunctionPanel* functions() const { return m_functions; }
    DesignerDialogCanvas* dialogCanvas() const { return m_dialogCanvas; }
    DesignerDialogPanel* dialogPanel() const { return m_dialogPanel; }
    QTabBar* pageTabs() const { return m_pages; }
    QAction* action(const QString& objectName) const;
    QString fileName() const { return m_fileName; }

    // Command handlers (the actions run them through platform::ui::runCommand).
    bool save();    // false when it did not save (cancelled or failed)
    bool saveAs();
    void openReport();
    void preview();
    void pageSetup();
    void protection(); // compression and password of the file
    void editQueries();
    void editText();
    void loadPicture();
    void addBand(BandType type);
    void insertObject(ObjectKind kind); // the next click on a band places it
    void moveBand(int delta);
    // Dialog pages (DesignerWindowDialogs.cpp).
    void addDialogPage();
    void removeDialogPage(); // the one shown, after a question
    void insertControl(DialogControlKind kind); // the next click on the dialog page places it
    void showPage(int tab); // 0: the report's page; 1 and on: the dialog pages
    // Clipboard (the objects travel under DesignerModel::clipboardMimeType()).
    void copyObjects();
    void cutObjects();
    void pasteObjects(); // onto the current band

    // The datasets and fields the text editor offers.
    QVector<DesignerDataSet> dataSetFields();
    // Names offered for a data band: the report's own queries first, then the component's.
    QStringList offeredDataSetNames() const;
    // The field picker: an expression of a field (a group's condition), or a dataset's name;
    // empty when cancelled.
    QString pickExpression();
    QString pickDataSet(const QString& current);

    void reject() override; // asks to save a changed report first

private:
    QAction* makeAction(const QString& name, const QString& text, const QKeySequence& key,
                        const std::function<void()>& handler);
    void buildMenus();
    void buildDialogMenu(QMenuBar* menuBar, QToolBar* tools);
    void updateDialogActions();
    void refreshPageTabs();
    bool confirmDiscard(); // false: the user cancelled
    // False (with a message) when the template cannot be saved, or previewed; a design the
    // engine would refuse is saved only when the user confirms.
    bool checkTemplate(bool forPreview = false);
    QStringList dataSetNames() const; // of the component's datasets
    bool writeTo(const QString& path);
    QString folderOf(const QString& folderOrFile) const;
    QString resolvedPath(const QString& fileName) const;
    void updateTitle();
    void updateActions();
    void updateStatus();
    void warn(const QString& text);
    void refreshData();
    QString proposedDataSet() const;

    DesignerHost m_host;
    QString m_fileName;
    DesignerModel* m_model;
    DesignerCanvas* m_canvas;
    DesignerPropertyPanel* m_properties;
    QScrollArea* m_scroll;
    QTabBar* m_pages = nullptr;
    QStackedWidget* m_propertyStack = nullptr;
    DesignerDialogCanvas* m_dialogCanvas = nullptr;
    DesignerDialogPanel* m_dialogPanel = nullptr;
    QTabWidget* m_side;
    DesignerDataTree* m_dataTree;
    DesignerFunctionPanel* m_functions;
    QVector<QueryDef> m_shownQueries; // the queries the data side shows
    QLabel* m_status;
    QLabel* m_problem; // what keeps the design from running, while anything does
    QList<QAction*> m_actions;
    QHash<QString, QStringList> m_queryFields; // columns of a query's SQL text, once read
};

} // namespace platform::report
