/*
 * Runs the report designer as a dialog around a DesignerModel, which holds the template, the
 * selection and the undo stack. The canvas, dialog canvas, property panel, data tree and function
 * panel all work on that model. Every menu and toolbar entry is made by makeAction, runs its
 * handler through ui::runCommand, and is found again by object name through action(). The model's
 * selectionChanged and templateChanged signals drive updateActions, updateStatus, the page tabs
 * and refreshData. Saving goes from save or saveAs to checkTemplate and then writeTo. Column lists
 * of the template's queries are cached in m_queryFields, keyed by their trimmed SQL, and feed the
 * data tree, the text editor and the pickers.
 */
#include "platform/report/designer/DesignerWindow.h"

#include "platform/report/designer/DesignerIcons.h"

#include "platform/core/Exception.h"
#include "platform/report/designer/DesignerCanvas.h"
#include "platform/report/designer/DesignerCheck.h"
#include "platform/report/designer/DesignerDataTree.h"
#include "platform/report/designer/DesignerDialogCanvas.h"
#include "platform/report/designer/DesignerDialogPanel.h"
#include "platform/report/designer/DesignerFieldPicker.h"
#include "platform/report/designer/DesignerProtectionDialog.h"
#include "platform/report/designer/DesignerPageSetup.h"
#include "platform/report/designer/DesignerPropertyPanel.h"
#include "platform/report/designer/DesignerQueryEditor.h"
#include "platform/report/ImageBytes.h"
#include "platform/report/ReportData.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/Command.h"
#include "platform/ui/UserInteraction.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <iterator>

namespace platform::report {

namespace {

// The base of the title. updateTitle appends the file name and " *" while the design is modified.
const QString windowCaption = QStringLiteral("Editor de Relatórios");
// The insert actions, in the order of the object kinds.
const char* const insertActionNames[] = {"actInsertText",     "actInsertLine",     "actInsertRectangle",
                                         "actInsertPicture",  "actInsertCheckBox", "actInsertRichText",
                                         "actInsertBarcode",  "actInsertChart",    "actInsertCrossTab"};

// The designer's questions answer in the program's language.
QMap<ui::ModalResult, QString> questionCaptions()
{
    // The captions for Yes, No and Cancel used by the confirmations in checkTemplate and
    // confirmDiscard.
    return {{ui::ModalResult::Yes, QStringLiteral("&Sim")},
            {ui::ModalResult::No, QStringLiteral("&Não")},
            {ui::ModalResult::Cancel, QStringLiteral("Cancelar")}};
}

} // namespace

// The model is made and given the template before any view that takes it is built, so each view
// starts on the loaded design.
DesignerWindow::DesignerWindow(const Template& t, const QString& fileName, const DesignerHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_fileName(fileName)
{
    setObjectName(QStringLiteral("DesignerWindow"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_model = new DesignerModel(this);
    m_model->setNewObjectFont(host.defaultFont);
    m_model->reset(t);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_canvas = new DesignerCanvas(m_model);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_properties = new DesignerPropertyPanel(m_model);
    m_properties->setMinimumWidth(300);
    // Requests from the property panel go through ui::runCommand, like the menu actions.
    m_properties->editText = [this] { ui::runCommand([this] { editText(); }); };
    m_dialogCanvas = new DesignerDialogCanvas(m_model);
    m_dialogPanel = new DesignerDialogPanel(m_model);
    m_properties->loadPicture = [this] { ui::runCommand([this] { loadPicture(); }); };

    // buildMenus adds the toolbar to the layout first, so it sits above the splitter added below.
    // It also creates every action that the connections and updates further down look up by name.
    buildMenus();

    // Beside the page: the report's data (fields are dragged onto bands) and the functions.
    m_side = new QTabWidget;
    m_side->setObjectName(QStringLiteral("designerSide"));
    m_dataTree = new DesignerDataTree;
    m_functions = new DesignerFunctionPanel(host.scope);
    m_side->addTab(m_dataTree, QStringLiteral("Dados"));
    m_side->addTab(m_functions, QStringLiteral("Funções"));
    m_side->setMinimumWidth(200);
    m_properties->pickCondition = [this] { return pickExpression(); };
    m_properties->pickDataSet = [this](const QString& current) { return pickDataSet(current); };

    // Below the page: its tabs, the report's page and each dialog page, which the same scroll
    // area shows in turn (the canvas not shown is kept hidden by the window).
    m_dialogCanvas->setParent(this);
    m_dialogCanvas->hide();
    m_pages = new QTabBar;
    m_pages->setObjectName(QStringLiteral("designerPages"));
    m_pages->setShape(QTabBar::RoundedSouth);
    m_pages->setDrawBase(false);
    // Index 0 of the stack is the report's property panel and index 1 is the dialog panel.
    m_propertyStack = new QStackedWidget;
    m_propertyStack->addWidget(m_properties);
    m_propertyStack->addWidget(m_dialogPanel);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_side);
    splitter->addWidget(m_scroll);
    splitter->addWidget(m_propertyStack);
    // Only the page area grows or shrinks when the window is resized. The side tabs and the
    // properties keep their width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_pages);
    // Wide enough for the page's whole width beside the panels, as far as the screen allows.
    const int sideWidth = 240, propertiesWidth = 320;
    // The canvas's preferred width plus a vertical scroll bar and the scroll area's frame on both
    // sides.
    const int pageWidth = m_canvas->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width() +
                          2 * m_scroll->frameWidth();
    splitter->setSizes({sideWidth, pageWidth, propertiesWidth});
    // Without a screen, the fallback area gives exactly the minimum size below.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1180, 780);
    // Example: a page of 800 adds up to 240 + 800 + 320 + 2 handles + 8. On a 1920×1080 screen
    // that width is kept, and the height is max(780, 972) = 972. The window is never made smaller
    // than 1180×780, even on a smaller screen.
    const int wanted = sideWidth + pageWidth + propertiesWidth + 2 * splitter->handleWidth() + 8;
    resize(qMax(1180, qMin(wanted, screenArea.width())), qMax(780, screenArea.height() * 9 / 10));
    m_status = new QLabel;
    // Plain text, so object names and problem texts show as written and are never read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("designerStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_problem = new QLabel;
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setObjectName(QStringLiteral("designerProblem"));
    m_problem->setContentsMargins(6, 2, 6, 2);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->setWordWrap(true);
    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->addWidget(m_status, 1);
    statusLine->addWidget(m_problem, 2);
    layout->addLayout(statusLine);

    connect(m_canvas, &DesignerCanvas::editTextRequested, this, [this] { ui::runCommand([this] { editText(); }); });
    connect(m_canvas, &DesignerCanvas::editPictureRequested, this,
            [this] { ui::runCommand([this] { loadPicture(); }); });
    // When the canvas finishes an insert, every insert toggle is unchecked, so the toolbar no
    // longer shows an insert mode.
    connect(m_canvas, &DesignerCanvas::insertFinished, this, [this] {
        for (const char* n : insertActionNames)
            action(QString::fromLatin1(n))->setChecked(false);
    });
    connect(m_model, &DesignerModel::selectionChanged, this, [this] {
        updateActions();
        updateStatus();
    });
    connect(m_model, &DesignerModel::templateChanged, this, [this] {
        updateActions();
        updateStatus();
    });
    // The " *" in the title follows whether the undo stack is at its saved state.
    connect(m_model->undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);

    connect(m_model, &DesignerModel::dialogSelectionChanged, this, [this] {
        refreshPageTabs();
        updateDialogActions();
    });
    // Qt runs the three templateChanged handlers in the order they were connected: actions and
    // status first, then the page tabs, then the data check.
    connect(m_model, &DesignerModel::templateChanged, this, &DesignerWindow::refreshPageTabs);
    // The tab bar reports -1 when it has no tab left. That is ignored.
    connect(m_pages, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0)
            showPage(tab);
    });
    connect(m_dialogCanvas, &DesignerDialogCanvas::insertFinished, this, [this] { updateDialogActions(); });
    refreshPageTabs();

    // The first refresh also sets m_shownQueries, which the handler below compares with.
    refreshData();
    connect(m_model, &DesignerModel::templateChanged, this, [this] {
        // The data side follows the report's queries.
        if (m_model->reportTemplate().queries != m_shownQueries)
            refreshData();
    });

    updateTitle();
    updateActions();
    updateStatus();
    m_canvas->setFocus();
}

DesignerWindow::~DesignerWindow()
{
    // The model and its undo stack are children, destroyed after this part of the window:
    // nothing they signal while going may reach it.
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(m_model->undoStack(), nullptr, this, nullptr);
}

// Each action is added to the window with a window-wide shortcut, so its key works even when it is
// in no menu. It is also kept in m_actions so action() can find it by name.
QAction* DesignerWindow::makeAction(const QString& name, const QString& text, const QKeySequence& key,
                                    const std::function<void()>& handler)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [handler] { ui::runCommand(handler); });
    addAction(a);
    m_actions.append(a);
    return a;
}

// A linear search by object name that gives null for an unknown name. Callers use the result
// directly, so each name they pass must be one that buildMenus or buildDialogMenu creates.
QAction* DesignerWindow::action(const QString& objectName) const
{
    for (QAction* a : m_actions)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

void DesignerWindow::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    // The layout places the menu bar above all its items.
    layout()->setMenuBar(menuBar);
    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("designerTools"));
    tools->setIconSize(QSize(20, 20));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout()->addWidget(tools);

    QMenu* file = menuBar->addMenu(QStringLiteral("&Arquivo"));
    QAction* open = makeAction(QStringLiteral("actOpen"), QStringLiteral("&Abrir..."), QKeySequence::Open,
                               [this] { openReport(); });
    QAction* save = makeAction(QStringLiteral("actSave"), QStringLiteral("&Salvar"), QKeySequence::Save,
                               [this] { this->save(); });
    QAction* saveAs = makeAction(QStringLiteral("actSaveAs"), QStringLiteral("Salvar &como..."),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { this->saveAs(); });
    QAction* pageSetup = makeAction(QStringLiteral("actPageSetup"), QStringLiteral("Configurar &página..."),
                                    QKeySequence(), [this] { this->pageSetup(); });
    QAction* preview = makeAction(QStringLiteral("actPreview"), QStringLiteral("&Visualizar"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P), [this] { this->preview(); });
    QAction* close = makeAction(QStringLiteral("actClose"), QStringLiteral("&Fechar"), QKeySequence(),
                                [this] { reject(); });
    QAction* protection = makeAction(QStringLiteral("actProtection"), QStringLiteral("P&roteção do arquivo..."),
                                     QKeySequence(), [this] { this->protection(); });
    file->addAction(open);
    file->addAction(save);
    file->addAction(saveAs);
    file->addSeparator();
    file->addAction(pageSetup);
    file->addAction(protection);
    file->addAction(preview);
    file->addSeparator();
    file->addAction(close);

    QMenu* edit = menuBar->addMenu(QStringLiteral("&Editar"));
    QUndoStack* undo = m_model->undoStack();
    QAction* undoAct = makeAction(QStringLiteral("actUndo"), QStringLiteral("&Desfazer"), QKeySequence::Undo,
                                  [undo] { undo->undo(); });
    QAction* redoAct = makeAction(QStringLiteral("actRedo"), QStringLiteral("&Refazer"), QKeySequence::Redo,
                                  [undo] { undo->redo(); });
    // Enabled and tool tips follow the undo stack's signals. These report only changes, so both
    // actions start disabled below.
    connect(undo, &QUndoStack::canUndoChanged, undoAct, &QAction::setEnabled);
    connect(undo, &QUndoStack::canRedoChanged, redoAct, &QAction::setEnabled);
    connect(undo, &QUndoStack::undoTextChanged, undoAct,
            [undoAct](const QString& t) { undoAct->setToolTip(QStringLiteral("Desfazer ") + t); });
    connect(undo, &QUndoStack::redoTextChanged, redoAct,
            [redoAct](const QString& t) { redoAct->setToolTip(QStringLiteral("Refazer ") + t); });
    undoAct->setEnabled(false);
    redoAct->setEnabled(false);
    QAction* del = makeAction(QStringLiteral("actDelete"), QStringLiteral("E&xcluir"), QKeySequence(), [this] {
        // While a dialog page is current, Excluir removes its current control. Otherwise it
        // removes the selection on the report page.
        if (m_model->currentDialog() >= 0)
            m_model->removeDialogControl(m_model->currentDialog(), m_model->currentControl());
        else
            m_model->removeSelected();
    });
    QAction* editText = makeAction(QStringLiteral("actEditText"), QStringLiteral("Editar &texto..."),
                                   QKeySequence(), [this] { this->editText(); });
    QAction* cut = makeAction(QStringLiteral("actCut"), QStringLiteral("Recor&tar"), QKeySequence::Cut,
                              [this] { cutObjects(); });
    QAction* copy = makeAction(QStringLiteral("actCopy"), QStringLiteral("&Copiar"), QKeySequence::Copy,
                               [this] { copyObjects(); });
    QAction* paste = makeAction(QStringLiteral("actPaste"), QStringLiteral("C&olar"), QKeySequence::Paste,
                                [this] { pasteObjects(); });
    edit->addAction(undoAct);
    edit->addAction(redoAct);
    edit->addSeparator();
    edit->addAction(cut);
    edit->addAction(copy);
    edit->addAction(paste);
    edit->addAction(del);
    edit->addSeparator();
    edit->addAction(editText);

    // Arrangement of the selected objects.
    QMenu* arrange = menuBar->addMenu(QStringLiteral("O&rganizar"));
    using Align = DesignerModel::Align;
    // Each entry makes one action of the Organizar menu. An entry with a null name becomes a
    // separator. The bool each model call returns is not used.
    const struct {
        const char* name;
        const char* text;
        std::function<bool(DesignerModel*)> run;
    } arrangeActions[] = {
        {"actAlignLeft", "Alinhar à &esquerda", [](DesignerModel* m) { return m->alignSelected(Align::Left); }},
        {"actAlignRight", "Alinhar à &direita", [](DesignerModel* m) { return m->alignSelected(Align::Right); }},
        {"actAlignTop", "Alinhar pelo &topo", [](DesignerModel* m) { return m->alignSelected(Align::Top); }},
        {"actAlignBottom", "Alinhar pela &base", [](DesignerModel* m) { return m->alignSelected(Align::Bottom); }},
        {"actAlignHCenter", "Centralizar &horizontalmente",
         [](DesignerModel* m) { return m->alignSelected(Align::HorizontalCenter); }},
        {"actAlignVCenter", "Centralizar &verticalmente",
         [](DesignerModel* m) { return m->alignSelected(Align::VerticalCenter); }},
        {nullptr, nullptr, {}},
        {"actSameWidth", "Mesma &largura",
         [](DesignerModel* m) { return m->sameSizeSelected(DesignerModel::SameSize::Width); }},
        {"actSameHeight", "Mesma &altura",
         [](DesignerModel* m) { return m->sameSizeSelected(DesignerModel::SameSize::Height); }},
        {"actDistributeH", "Distribuir na hori&zontal", [](DesignerModel* m) { return m->distributeSelected(Qt::Horizontal); }},
        {"actDistributeV", "Distribuir na verti&cal", [](DesignerModel* m) { return m->distributeSelected(Qt::Vertical); }},
        {nullptr, nullptr, {}},
        {"actBringToFront", "&Trazer para a frente", [](DesignerModel* m) { return m->bringSelectedToFront(); }},
        {"actSendToBack", "&Enviar para trás", [](DesignerModel* m) { return m->sendSelectedToBack(); }},
    };
    for (const auto& a : arrangeActions) {
        if (!a.name) {
            arrange->addSeparator();
            continue;
        }
        // The function is copied into the handler, because the table is local to this method.
        const auto run = a.run;
        arrange->addAction(makeAction(QString::fromLatin1(a.name), QString::fromUtf8(a.text), QKeySequence(),
                                      [this, run] { run(m_model); }));
    }

    QMenu* bands = menuBar->addMenu(QStringLiteral("&Bandas"));
    const struct {
        const char* name;
        BandType type;
    } bandActions[] = {
        {"actAddReportTitle", BandType::ReportTitle}, {"actAddPageHeader", BandType::PageHeader},
        {"actAddGroupHeader", BandType::GroupHeader}, {"actAddMasterData", BandType::MasterData},
        {"actAddGroupFooter", BandType::GroupFooter}, {"actAddPageFooter", BandType::PageFooter},
        {"actAddReportSummary", BandType::ReportSummary}, {"actAddDetailHeader", BandType::DetailHeader},
        {"actAddDetailData", BandType::DetailData}, {"actAddDetailFooter", BandType::DetailFooter},
    };
    QMenu* addBandMenu = bands->addMenu(QStringLiteral("&Inserir banda"));
    for (const auto& b : bandActions) {
        // The band type is copied so that each handler keeps its own type.
        const BandType type = b.type;
        addBandMenu->addAction(makeAction(QString::fromLatin1(b.name), DesignerModel::bandCaption(type),
                                          QKeySequence(), [this, type] { addBand(type); }));
    }
    QAction* up = makeAction(QStringLiteral("actBandUp"), QStringLiteral("Mover banda para &cima"), QKeySequence(),
                             [this] { moveBand(-1); });
    QAction* down = makeAction(QStringLiteral("actBandDown"), QStringLiteral("Mover banda para &baixo"),
                               QKeySequence(), [this] { moveBand(1); });
    bands->addAction(up);
    bands->addAction(down);

    QMenu* objects = menuBar->addMenu(QStringLiteral("&Objetos"));
    const struct {
        const char* name;
        const char* text;
        ObjectKind kind;
    } objectActions[] = {
        {"actInsertText", "Texto", ObjectKind::Text},
        {"actInsertLine", "Linha", ObjectKind::Line},
        {"actInsertRectangle", "Retângulo", ObjectKind::Rectangle},
        {"actInsertPicture", "Imagem", ObjectKind::Picture},
        {"actInsertCheckBox", "Caixa de seleção", ObjectKind::CheckBox},
        {"actInsertRichText", "Texto formatado", ObjectKind::RichText},
        {"actInsertBarcode", "Código de barras", ObjectKind::Barcode},
        {"actInsertChart", "Gráfico", ObjectKind::Chart},
        {"actInsertCrossTab", "Tabela cruzada", ObjectKind::CrossTab},
    };
    QList<QAction*> inserts;
    for (const auto& o : objectActions) {
        const ObjectKind kind = o.kind;
        QAction* a = makeAction(QString::fromLatin1(o.name), QString::fromUtf8(o.text), QKeySequence(),
                                [this, kind] { insertObject(kind); });
        // Checkable, so the pressed button shows which kind the canvas is about to insert.
        // insertObject and insertFinished set and clear these.
        a->setCheckable(true);
        objects->addAction(a);
        inserts << a;
    }

    buildDialogMenu(menuBar, tools);

    QMenu* data = menuBar->addMenu(QStringLiteral("&Dados"));
    QAction* queries = makeAction(QStringLiteral("actQueries"), QStringLiteral("&Consultas..."), QKeySequence(),
                                  [this] { editQueries(); });
    data->addAction(queries);

    QMenu* view = menuBar->addMenu(QStringLiteral("E&xibir"));
    QAction* snap = makeAction(QStringLiteral("actSnapToGrid"), QStringLiteral("&Alinhar à grade"), QKeySequence(),
                               [this] { m_model->setSnapToGrid(action(QStringLiteral("actSnapToGrid"))->isChecked()); });
    snap->setCheckable(true);
    snap->setChecked(m_model->snapToGrid());
    QAction* zoomIn = makeAction(QStringLiteral("actZoomIn"), QStringLiteral("&Aumentar zoom"), QKeySequence::ZoomIn,
                                 [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    QAction* zoomOut = makeAction(QStringLiteral("actZoomOut"), QStringLiteral("&Diminuir zoom"),
                                  QKeySequence::ZoomOut, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    view->addAction(snap);
    view->addAction(zoomIn);
    view->addAction(zoomOut);

    tools->addAction(open);
    tools->addAction(save);
    tools->addAction(preview);
    tools->addSeparator();
    tools->addAction(undoAct);
    tools->addAction(redoAct);
    tools->addAction(cut);
    tools->addAction(copy);
    tools->addAction(paste);
    tools->addAction(del);
    tools->addSeparator();
    // Found by name, because the band loop above made this action without keeping it.
    tools->addAction(action(QStringLiteral("actAddMasterData")));
    tools->addAction(up);
    tools->addAction(down);
    tools->addSeparator();
    for (QAction* a : inserts)
        tools->addAction(a);
    tools->addSeparator();
    tools->addAction(queries);
    tools->addAction(pageSetup);
    // Made by buildDialogMenu, which therefore has to run before this line.
    tools->addAction(action(QStringLiteral("actAddDialogPage")));
    // icons only: the captions show as tips
    for (QAction* a : tools->actions())
        if (!a->isSeparator())
            a->setIcon(designerIcon(a->objectName()));
}

// ------------------------------------------------------------------ state

void DesignerWindow::updateTitle()
{
    // Only the file's name is shown, without its folder.
    QString title = windowCaption;
    if (!m_fileName.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(m_fileName).fileName();
    if (m_model->isModified())
        title += QStringLiteral(" *");
    setWindowTitle(title);
}

void DesignerWindow::updateActions()
{
    // The rules: Excluir needs any selection, Cortar and Copiar need at least one object, and
    // Colar needs at least one band. Aligning and sizing need two objects. Distributing needs
    // three, since the outer two stay in place.
    const DesignerSelection sel = m_model->selection();
    const ReportObject* o = m_model->selectedObject();
    const int bands = m_model->reportTemplate().bands.size();
    action(QStringLiteral("actDelete"))->setEnabled(!sel.isEmpty());
    updateDialogActions();
    const int objects = m_model->selectedObjects().size();
    action(QStringLiteral("actCut"))->setEnabled(objects > 0);
    action(QStringLiteral("actCopy"))->setEnabled(objects > 0);
    action(QStringLiteral("actPaste"))->setEnabled(bands > 0);
    for (const char* n : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter",
                          "actAlignVCenter", "actSameWidth", "actSameHeight"})
        action(QString::fromLatin1(n))->setEnabled(objects > 1);
    action(QStringLiteral("actDistributeH"))->setEnabled(objects > 2);
    action(QStringLiteral("actDistributeV"))->setEnabled(objects > 2);
    action(QStringLiteral("actBringToFront"))->setEnabled(objects > 0);
    action(QStringLiteral("actSendToBack"))->setEnabled(objects > 0);
    action(QStringLiteral("actEditText"))->setEnabled(o && o->kind == ObjectKind::Text);
    action(QStringLiteral("actBandUp"))->setEnabled(sel.band > 0);
    // sel.band is -1 when no band is selected, which turns both band moves off. With 4 bands, band
    // 3 cannot move down because 3 < 3 is false.
    action(QStringLiteral("actBandDown"))->setEnabled(sel.band >= 0 && sel.band < bands - 1);
}

void DesignerWindow::updateStatus()
{
    const DesignerSelection sel = m_model->selection();
    QString text;
    const int chosen = m_model->selectedObjects().size();
    if (chosen > 1) {
        text = QStringLiteral("%1 objetos selecionados").arg(chosen);
    } else if (const ReportObject* o = m_model->selectedObject()) {
        // Positions and sizes are divided by 10 and shown in mm with one decimal, so a width of
        // 125 reads "12,5" or "12.5" depending on the locale.
        text = QStringLiteral("%1 - esquerda %2 mm, topo %3 mm, largura %4 mm, altura %5 mm")
                   .arg(o->name)
                   .arg(o->left / 10.0, 0, 'f', 1)
                   .arg(o->top / 10.0, 0, 'f', 1)
                   .arg(o->width / 10.0, 0, 'f', 1)
                   .arg(o->height / 10.0, 0, 'f', 1);
    } else if (const Band* b = m_model->selectedBand()) {
        text = QStringLiteral("%1: %2 - altura %3 mm")
                   .arg(DesignerModel::bandCaption(b->type), b->name)
                   .arg(b->height / 10.0, 0, 'f', 1);
    }
    Q_UNUSED(sel);
    m_status->setText(text);
    // The problem line is worked out again after every change of the selection or the template.
    const DesignProblem problem = findDesignProblem(m_model->reportTemplate(), dataSetNames(), m_host.scope);
    m_problem->setText(problem.text);
}

void DesignerWindow::warn(const QString& text)
{
    ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), text);
}

// ------------------------------------------------------------------ files

QString DesignerWindow::folderOf(const QString& folderOrFile) const
{
    // An empty value gives the working folder. An existing folder, or a path ending in a
    // separator, is returned as it is.
    if (folderOrFile.isEmpty())
        return QDir::currentPath();
    const QFileInfo fi(folderOrFile);
    if (fi.isDir() || folderOrFile.endsWith(QLatin1Char('/')) || folderOrFile.endsWith(QLatin1Char('\\')))
        return folderOrFile;
    // A file path stands for its folder (a new design's save folder names the new file).
    if (fi.suffix().compare(m_host.extension, Qt::CaseInsensitive) == 0 || !fi.dir().exists(fi.fileName()))
        return fi.path();
    return folderOrFile;
}

QString DesignerWindow::resolvedPath(const QString& fileName) const
{
    // A relative name is placed in the host's save folder, as folderOf resolves it.
    if (QFileInfo(fileName).isAbsolute())
        return fileName;
    // A name without folder is saved in the save folder.
    return QDir(folderOf(m_host.saveFolder)).filePath(fileName);
}

QStringList DesignerWindow::dataSetNames() const
{
    QStringList names;
    for (ReportDataSet* ds : m_host.dataSets)
        names << ds->name();
    return names;
}

bool DesignerWindow::checkTemplate(bool forPreview)
{
    // What the file reader or the engine would refuse is told here, with its band shown.
    const Template& t = m_model->reportTemplate();
    // The problem's band and object are selected so the user sees where it is. A problem that
    // blocks saving, or any problem when previewing, only warns and refuses. Any other problem
    // asks Yes or No, with No as the default.
    const DesignProblem problem = findDesignProblem(t, dataSetNames(), m_host.scope);
    if (!problem.isEmpty()) {
        m_model->select({problem.band, problem.object});
        if (problem.blocksSave || forPreview) {
            warn(problem.text);
            return false;
        }
        // A design that cannot run yet may still be kept, when the user says so.
        ui::MessageRequest r;
        r.title = QStringLiteral("Confirmação");
        r.text = problem.text + QStringLiteral("\nO relatório não poderá ser executado assim. Deseja salvar mesmo assim?");
        r.kind = ui::DialogKind::Confirmation;
        r.buttons = {ui::ModalResult::Yes, ui::ModalResult::No};
        r.defaultButton = ui::ModalResult::No;
        r.captions = questionCaptions();
        if (ui::current().message(r) != ui::ModalResult::Yes)
            return false;
    }
    try {
        // The template is written out and read back, so whatever the file reader would refuse is
        // caught before anything touches the disk. The parsed result is discarded.
        parseTemplate(serializeTemplate(t), m_fileName);
    } catch (const std::exception& e) {
        warn(QStringLiteral("O relatório não pode ser salvo assim:\n%1").arg(errorText(e)));
        return false;
    }
    return true;
}

bool DesignerWindow::writeTo(const QString& path)
{
    try {
        const QString folder = QFileInfo(path).path();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
        saveTemplate(m_model->reportTemplate(), path);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Não foi possível salvar o relatório em \"%1\".\n%2").arg(path, errorText(e)));
        return false;
    }
    // The file name and the saved state change only after a successful write. From then on
    // m_fileName holds the full path.
    m_fileName = path;
    m_model->setSaved();
    updateTitle();
    if (m_host.saved)
        m_host.saved(m_model->reportTemplate(), m_fileName);
    return true;
}

bool DesignerWindow::save()
{
    if (!checkTemplate())
        return false;
    // A blank name goes to saveAs, which runs checkTemplate itself.
    if (m_fileName.trimmed().isEmpty())
        return saveAs();
    return writeTo(resolvedPath(m_fileName.trimmed()));
}

bool DesignerWindow::saveAs()
{
    if (!checkTemplate())
        return false;
    ui::FileRequest r;
    r.title = QStringLiteral("Salvar relatório");
    r.folder = folderOf(m_host.saveFolder);
    r.fileName = QFileInfo(m_fileName).fileName();
    // For a design without a file, a save folder that is not a folder is taken as the proposed
    // file name.
    if (r.fileName.isEmpty() && !QFileInfo(m_host.saveFolder).isDir())
        r.fileName = QFileInfo(m_host.saveFolder).fileName();
    r.filters = {QStringLiteral("Relatório (*.%1)").arg(m_host.extension)};
    r.defaultSuffix = m_host.extension;
    r.confirmOverwrite = true;
    QString path = ui::current().saveFileName(r);
    if (path.trimmed().isEmpty())
        return false;
    // The extension is appended when missing, compared without case. For example "vendas" becomes
    // "vendas." followed by the extension.
    if (!path.endsWith(QLatin1Char('.') + m_host.extension, Qt::CaseInsensitive))
        path += QLatin1Char('.') + m_host.extension;
    // A relative answer is resolved against the folder that the request proposed.
    if (QFileInfo(path).isRelative())
        path = QDir(r.folder).filePath(path);
    return writeTo(path);
}

// A true result means the caller may go on. Yes proceeds only when the save succeeds. Cancel, or
// closing the question, stops the caller.
bool DesignerWindow::confirmDiscard()
{
    if (!m_model->isModified())
        return true;
    ui::MessageRequest r;
    r.title = QStringLiteral("Confirmação");
    r.text = QStringLiteral("O relatório foi alterado. Deseja salvar as alterações?");
    r.kind = ui::DialogKind::Confirmation;
    r.buttons = {ui::ModalResult::Yes, ui::ModalResult::No, ui::ModalResult::Cancel};
    r.defaultButton = ui::ModalResult::Yes;
    r.captions = questionCaptions();
    switch (ui::current().message(r)) {
    case ui::ModalResult::Yes: return save();
    case ui::ModalResult::No: return true;
    default: return false;
    }
}

void DesignerWindow::openReport()
{
    if (!confirmDiscard())
        return;
    ui::FileRequest r;
    r.title = QStringLiteral("Abrir relatório");
    r.folder = folderOf(m_host.openFolder);
    r.filters = {QStringLiteral("Relatório (*.%1)").arg(m_host.extension)};
    const QString path = ui::current().openFileName(r);
    if (path.trimmed().isEmpty())
        return;
    Template t;
    try {
        t = loadTemplate(path);
    } catch (const std::exception& e) {
        warn(errorText(e));
        return;
    }
    // The cached column lists are cleared before the new design replaces the old one, so no list
    // seen for the previous design is reused.
    m_queryFields.clear();
    m_model->reset(t);
    refreshData();
    m_fileName = path;
    updateTitle();
    if (m_host.saved)
        m_host.saved(t, m_fileName);
}

// QDialog routes Esc and the window's close button through reject, so every way of closing asks
// about unsaved changes.
void DesignerWindow::reject()
{
    if (!confirmDiscard())
        return;
    QDialog::reject();
}

// ------------------------------------------------------------------ commands

void DesignerWindow::preview()
{
    if (!m_host.preview)
        throw Exception(QStringLiteral("A visualização não está disponível."));
    if (!checkTemplate(true))
        return;
    // An unsaved design is previewed with an empty path. Otherwise the resolved file path is
    // passed.
    m_host.preview(m_model->reportTemplate(), m_fileName.trimmed().isEmpty() ? QString() : resolvedPath(m_fileName.trimmed()));
}

void DesignerWindow::protection()
{
    DesignerProtectionDialog dialog(m_model->reportTemplate().storage, this);
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return;
    m_model->setStorage(dialog.storage());
    updateTitle();
}

void DesignerWindow::pageSetup()
{
    DesignerPageSetup dialog(m_model->reportTemplate().page, this);
    if (ui::current().execModal(&dialog) == QDialog::Accepted)
        m_model->setPage(dialog.page());
}

void DesignerWindow::editQueries()
{
    QStringList reserved;
    for (ReportDataSet* ds : m_host.dataSets)
        reserved << ds->name();
    // The program's dataset names are reserved, so that no query of the template takes one of
    // them.
    DesignerQueryEditor dialog(m_model->reportTemplate().queries, m_host.connection, reserved, this);
    const int result = ui::current().execModal(&dialog);
    // Columns seen by a run are kept for the text editor's field list.
    if (dialog.currentQuery() >= 0 && !dialog.columnNames().isEmpty())
        m_queryFields.insert(dialog.queries().value(dialog.currentQuery()).sql.trimmed(), dialog.columnNames());
    if (result == QDialog::Accepted)
        m_model->setQueries(dialog.queries());
    refreshData(); // columns seen by a run now show in the data tree
}

QVector<DesignerDataSet> DesignerWindow::dataSetFields()
{
    QVector<DesignerDataSet> result;
    for (ReportDataSet* ds : m_host.dataSets) {
        DesignerDataSet d{ds->name(), {}};
        try {
            // A query of the program's own is not run for its field names; other datasets
            // (the screen's rows under their aliases) open at no cost.
            if (!dynamic_cast<SqlQueryReportData*>(ds))
                ds->open();
            d.fields = ds->fieldNames();
        } catch (const std::exception&) {
            // A dataset that cannot tell its fields is offered without them.
        }
        result.append(d);
    }
    QSqlDatabase db;
    // The connection is opened at most once per call, and only when a query lacks cached columns.
    // After one attempt, later queries reuse the same handle, which is invalid if opening failed.
    bool triedConnection = false;
    for (const QueryDef& q : m_model->reportTemplate().queries) {
        DesignerDataSet d{q.name, {}};
        const QString key = q.sql.trimmed();
        auto it = m_queryFields.constFind(key);
        if (it != m_queryFields.constEnd()) {
            d.fields = *it;
        } else if (!key.isEmpty()) {
            try {
                if (!triedConnection) {
                    triedConnection = true;
                    db = m_host.connection ? m_host.connection() : QSqlDatabase();
                }
                // With schemaOnly set, the query is first asked for its columns without fetching
                // rows.
                for (const QueryColumn& c : queryColumns(db, q.sql, true))
                    d.fields << c.first;
                // Only successes are cached, so a query that failed is tried again on the next
                // call.
                m_queryFields.insert(key, d.fields);
            } catch (const std::exception&) {
                // Without a connection, or with an SQL error, the query is offered without fields.
            }
        }
        result.append(d);
    }
    return result;
}

void DesignerWindow::editText()
{
    // The selection is kept because the dialog is modal. Afterwards the object is looked up again
    // at that position, and nothing is written if it no longer exists.
    const DesignerSelection sel = m_model->selection();
    const ReportObject* o = m_model->selectedObject();
    if (!o || o->kind != ObjectKind::Text)
        return;
    DesignerTextEditor dialog(o->text, dataSetFields(), m_host.scope, this);
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return;
    const ReportObject* now = m_model->object(sel.band, sel.object);
    if (!now)
        return;
    // A copy of the whole object with only its text changed is written back through the model,
    // with "Texto" as the undo caption.
    ReportObject x = *now;
    x.text = dialog.text();
    m_model->setObject(sel.band, sel.object, x, QStringLiteral("Texto"));
}

void DesignerWindow::loadPicture()
{
    const DesignerSelection sel = m_model->selection();
    const ReportObject* o = m_model->selectedObject();
    if (!o || o->kind != ObjectKind::Picture)
        return;
    ui::FileRequest r;
    r.title = QStringLiteral("Carregar imagem");
    r.folder = folderOf(m_host.openFolder);
    r.filters = {QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"), QStringLiteral("Todos os arquivos (*)")};
    const QString path = ui::current().openFileName(r);
    if (path.trimmed().isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("Não foi possível ler a imagem \"%1\".\n%2").arg(path, f.errorString()));
        return;
    }
    QByteArray data = f.readAll();
    const QImage img = QImage::fromData(data);
    if (img.isNull()) {
        warn(QStringLiteral("O arquivo \"%1\" não é uma imagem que o programa reconheça.").arg(path));
        return;
    }
    // Pictures are kept as PNG or JPEG; other formats are stored as PNG.
    const QByteArray format = QImageReader::imageFormat(path).toLower();
    if (format != "png" && format != "jpeg" && format != "jpg")
        data = pngBytes(img);
    ReportObject x = *o;
    x.imageData = data;
    m_model->setObject(sel.band, sel.object, x, QStringLiteral("Imagem"));
}

void DesignerWindow::addBand(BandType type)
{
    QString dataSet;
    if (type == BandType::MasterData) {
        // A report with queries of its own runs over them; the component's datasets otherwise.
        dataSet = offeredDataSetNames().value(0);
    }
    if (type == BandType::DetailData) {
        // Details run over another dataset than their master: the next query when there is one.
        const auto& queries = m_model->reportTemplate().queries;
        const Band* master = m_model->selectedBand();
        // Takes the first query whose name differs, ignoring case, from the selected band's
        // dataset. Example: queries A and B with the band on "a" give B. With no band selected,
        // the first query is used.
        for (const QueryDef& q : queries)
            if (dataSet.isEmpty() && master && q.name.compare(master->dataSet, Qt::CaseInsensitive) != 0)
                dataSet = q.name;
        if (dataSet.isEmpty() && !queries.isEmpty())
            dataSet = queries.first().name;
    }
    // A negative result means the model refused the band. Detail data gets its own message, and
    // any other refused type gets the header/footer message.
    if (m_model->addBand(type, dataSet) < 0) {
        warn(type == BandType::DetailData
                 ? QStringLiteral("Selecione a banda de dados mestre antes de inserir a banda de detalhe!")
                 : QStringLiteral("Selecione a banda de detalhe antes de inserir o seu cabeçalho ou rodapé!"));
        return;
    }
    m_canvas->setFocus();
}

void DesignerWindow::insertObject(ObjectKind kind)
{
    if (m_model->reportTemplate().bands.isEmpty()) {
        for (const char* n : insertActionNames)
            action(QString::fromLatin1(n))->setChecked(false);
        warn(QStringLiteral("Insira uma banda antes de inserir objetos!"));
        return;
    }
    // Checks only the action of the chosen kind. This relies on insertActionNames following the
    // order of ObjectKind.
    for (int i = 0; i < int(std::size(insertActionNames)); ++i)
        action(QString::fromLatin1(insertActionNames[i]))->setChecked(i == int(kind));
    m_canvas->setInsertKind(int(kind));
    m_canvas->setFocus();
}

QStringList DesignerWindow::offeredDataSetNames() const
{
    // The report's own queries first: a report that has them runs over them.
    QStringList names;
    // Program datasets follow the queries, but only those whose name no query already uses,
    // ignoring case.
    for (const QueryDef& q : m_model->reportTemplate().queries)
        names << q.name;
    for (ReportDataSet* ds : m_host.dataSets)
        if (!names.contains(ds->name(), Qt::CaseInsensitive))
            names << ds->name();
    return names;
}

void DesignerWindow::refreshData()
{
    m_shownQueries = m_model->reportTemplate().queries;
    m_properties->setDataSetNames(offeredDataSetNames());
    QVector<DesignerDataSet> sets = dataSetFields();
    // Queries first, as offered everywhere else.
    std::stable_sort(sets.begin(), sets.end(), [this](const DesignerDataSet& a, const DesignerDataSet& b) {
        const QStringList order = offeredDataSetNames();
        return order.indexOf(a.name) < order.indexOf(b.name);
    });
    m_dataTree->setDataSets(sets);
}

QString DesignerWindow::pickExpression()
{
    QVector<DesignerDataSet> sets = dataSetFields();
    DesignerFieldPicker picker(sets, DesignerFieldPicker::Field, proposedDataSet(), this);
    if (ui::current().execModal(&picker) != QDialog::Accepted)
        return QString();
    return picker.expression();
}

QString DesignerWindow::pickDataSet(const QString& current)
{
    DesignerFieldPicker picker(dataSetFields(), DesignerFieldPicker::DataSet,
                               current.trimmed().isEmpty() ? proposedDataSet() : current, this);
    if (ui::current().execModal(&picker) != QDialog::Accepted)
        return QString();
    return picker.dataSet();
}

QString DesignerWindow::proposedDataSet() const
{
    const QStringList names = offeredDataSetNames();
    // The data band above the selection (or the report's first), else the first offered.
    const Template& t = m_model->reportTemplate();
    // Starts at the selected band, clamped to the last one, and walks up to the nearest master
    // data band that has a dataset. With no band selected (-1), this loop does not run.
    for (int i = qMin(m_model->selection().band, int(t.bands.size()) - 1); i >= 0; --i)
        if (t.bands[i].type == BandType::MasterData && !t.bands[i].dataSet.trimmed().isEmpty())
            return t.bands[i].dataSet;
    for (const Band& b : t.bands)
        if (b.type == BandType::MasterData && !b.dataSet.trimmed().isEmpty())
            return b.dataSet;
    // Empty when the design offers no dataset at all.
    return names.value(0);
}

void DesignerWindow::copyObjects()
{
    const QByteArray data = m_model->copySelection();
    // Empty data means there was nothing to copy, and the clipboard is left as it was.
    if (data.isEmpty())
        return;
    // Through the system clipboard, so that another designer can paste them.
    auto* mime = new QMimeData;
    mime->setData(DesignerModel::clipboardMimeType(), data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void DesignerWindow::cutObjects()
{
    copyObjects();
    // Removes only when objects are selected, so cutting never deletes a band on its own.
    if (!m_model->selectedObjects().isEmpty())
        m_model->removeSelected();
}

void DesignerWindow::pasteObjects()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A clipboard without the designer's MIME type is ignored.
    if (!mime || !mime->hasFormat(DesignerModel::clipboardMimeType()))
        return;
    if (m_model->reportTemplate().bands.isEmpty()) {
        warn(QStringLiteral("Insira uma banda antes de inserir objetos!"));
        return;
    }
    m_model->paste(mime->data(DesignerModel::clipboardMimeType()));
    m_canvas->setFocus();
}

void DesignerWindow::moveBand(int delta)
{
    const DesignerSelection sel = m_model->selection();
    // Without a selected band nothing moves. The bounds of the move are left to the model.
    if (sel.band < 0)
        return;
    m_model->moveBand(sel.band, delta);
}

} // namespace platform::report
