#pragma once
#include "platform/report/Template.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

class QUndoStack;

// The document that the report designer edits: a template, the selection and the
// undo history. Every change goes through one undoable step.
namespace platform::report {

// What is selected: nothing, a band, or an object of a band.
struct DesignerSelection {
    int band = -1;
    int object = -1; // -1: the band itself
    bool isEmpty() const { return band < 0; }
    bool isBand() const { return band >= 0 && object < 0; }
    bool isObject() const { return band >= 0 && object >= 0; }
    bool operator==(const DesignerSelection& o) const { return band == o.band && object == o.object; }
    bool operator!=(const DesignerSelection& o) const { return !(*this == o); }
};

// A rectangle in template lengths (tenths of a millimetre).
struct LengthRect {
    Length left = 0;
    Length top = 0;
    Length width = 0;
    Length height = 0;
    bool operator==(const LengthRect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
    bool operator!=(const LengthRect& o) const { return !(*this == o); }
};

class DesignerModel : public QObject {
    Q_OBJECT
public:
    explicit DesignerModel(QObject* parent = nullptr);
    ~DesignerModel() override;

    // The template of a new design: A4 portrait, margins of 10 mm, no bands.
    static Template newTemplate();
    // The font of new text objects: Arial, 13 pixels high (10 points), window-text colour.
    static Font defaultFont();
    // Caption of a band type ("Dados", "Cabeçalho de página", ...).
    static QString bandCaption(BandType type);

    const Template& reportTemplate() const { return m_template; }
    // Starts over on a template: empty history, nothing selected, not modified.
    void reset(const Template& t);

    QUndoStack* undoStack() const { return m_undo; }
    bool isModified() const;
    void setSaved(); // the current state is the one on disk

    // Selection: the current item (a band or an object) and, when objects are selected,
    // every selected object in the order they were chosen (the current one among them).
    DesignerSelection selection() const { return m_selection; }
    void select(const DesignerSelection& s);
    void clearSelection() { select(DesignerSelection()); }
    QVector<DesignerSelection> selectedObjects() const { return m_objects; }
    bool isObjectSelected(const DesignerSelection& s) const { return m_objects.contains(s); }
    // Adds an object to the selection, or takes it out when it is in already (Shift/Ctrl click).
    void toggleObject(const DesignerSelection& s);
    // Selects these objects (a rubber band); the first becomes the current one.
    void selectObjects(const QVector<DesignerSelection>& objects);
    const Band* selectedBand() const;
    const ReportObject* selectedObject() const;
    const Band* band(int index) const;
    const ReportObject* object(int band, int object) const;

    // The font of the text objects added from now on.
    void setNewObjectFont(const Font& font) { m_newFont = font; }
    Font newObjectFont() const { return m_newFont; }

    // Snap grid.
    Length gridSize() const { return m_grid; }
    void setGridSize(Length size) { m_grid = qMax<Length>(1, size); }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    Length snap(Length value) const; // to the nearest grid line when snapping is on
    // The move of an arrow key (a grid step, 1 mm without snapping, a tenth of a millimetre with
    // Ctrl); false for any other key.
    bool arrowStep(int key, Qt::KeyboardModifiers modifiers, Length* dx, Length* dy) const;

    // Operations. Each is one undo step and changes nothing when it cannot apply.
    // A new band of a type, placed where the type belongs (title first, data sections in
    // the middle, after the selected data band, page footer last); selected. Returns its index.
    // Detail bands need the band they belong to selected (-1 otherwise).
    int addBand(BandType type, const QString& dataSet = QString());
    // A new object on a band at a place (its size the kind's default when width/height are 0); selected.
    int addObject(int band, ObjectKind kind, const LengthRect& place);
    // Removes the selected objects, or the selected band with its objects.
    bool removeSelected();
    // Moves a band up (delta < 0) or down among the bands; the selection follows it.
    bool moveBand(int index, int delta);
    // Places an object (kept inside its band's width and height where it fits), possibly on another band.
    bool setObjectGeometry(int band, int object, const LengthRect& place, int toBand = -1);
    // Moves or resizes the selected objects by a delta (keys); repeated steps merge into one.
    bool nudgeSelected(Length dx, Length dy, bool resize);
    // Moves every selected object by a delta (a mouse drag of several), each on its own band.
    bool moveSelected(Length dx, Length dy);

    // Arrangement of the selected objects, one undo step each. Alignment and sizes follow the
    // first object chosen; distribution needs three objects and keeps the outer two in place.
    enum class Align { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
    bool alignSelected(Align how);
    enum class SameSize { Width, Height };
    bool sameSizeSelected(SameSize what);
    bool distributeSelected(Qt::Orientation direction);
    // Drawing order inside each band: front is drawn last.
    bool bringSelectedToFront();
    bool sendSelectedToBack();

    // The selected objects as clipboard bytes (empty when none is selected).
    QByteArray copySelection() const;
    // Removes the selected objects after copying them; empty when nothing was cut.
    QByteArray cutSelection();
    // Adds the objects of clipboard bytes to a band (the current band when -1) at their own
    // places, renamed where a name is taken, and selects them. False when the bytes hold none.
    bool paste(const QByteArray& data, int band = -1);
    static QString clipboardMimeType();

    // A text bound to a dataset's field dropped on a band; with a title, the field's name also
    // goes into the band above, over it. One undo step; the field's text is selected.
    bool addFieldText(int band, Length x, Length y, const QString& dataSet, const QString& field, bool withTitle);
    bool setBandHeight(int band, Length height);
    bool setObject(int band, int object, const ReportObject& value, const QString& label);
    bool setBand(int band, const Band& value, const QString& label);
    bool setPage(const PageSettings& page);
    bool setQueries(const QVector<QueryDef>& queries);
    bool setSettings(const ReportSettings& settings);
    // How the file is stored (compression, password): not a step of the history, but a change
    // that the next save writes.
    void setStorage(const TemplateStorage& storage);

    // A general step: `edit` changes a copy of the template; `after` is the selection afterwards.
    // mergeKey > 0 lets consecutive steps of the same key and selection merge into one.
    bool change(const QString& label, const std::function<void(Template&)>& edit, const DesignerSelection& after,
                int mergeKey = 0);
    // The same with several objects selected afterwards (the first is the current one).
    bool change(const QString& label, const std::function<void(Template&)>& edit,
                const QVector<DesignerSelection>& afterObjects, int mergeKey = 0);

    // A name not used by any band, object, dialog page or control: prefix and the first free number.
    QString uniqueName(const QString& prefix) const;

    // --- dialog pages (DesignerModelDialogs.cpp) ---
    // The dialog page shown (-1: the report's page) and its selected control (-1: the page).
    int currentDialog() const { return m_dialog; }
    int currentControl() const { return m_dialogControl; }
    void setCurrentDialog(int page);
    void selectControl(int control);
    const DialogPage* dialogPage(int page) const;
    const DialogControl* dialogControl(int page, int control) const;
    // Caption of a control kind ("Caixa de edição", ...).
    static QString controlCaption(DialogControlKind kind);
    // A new page (with OK and Cancel buttons) after the others; it becomes the current one.
    int addDialogPage();
    bool removeDialogPage(int page);
    // A new control on a page at a place (its size the kind's default when width/height are 0),
    // named after its kind; selected.
    int addDialogControl(int page, DialogControlKind kind, const LengthRect& place);
    bool setDialogControl(int page, int control, const DialogControl& value, const QString& label, int mergeKey = 0);
    bool removeDialogControl(int page, int control);
    // Name, caption and size of a page (its controls stay).
    bool setDialogPage(int page, const DialogPage& value, const QString& label);

    // Used by the undo steps.
    void restore(const Template& t, const DesignerSelection& s, const QVector<DesignerSelection>& objects = {});

signals:
    void templateChanged();
    void selectionChanged();
    void dialogSelectionChanged(); // the page shown or its selected control

private:
    int addDetailBand(Band b, const QString& dataSet);
    int insertPosition(BandType type, int* pairedHeader) const;
    DesignerSelection valid(const DesignerSelection& s) const;
    QVector<DesignerSelection> validObjects(const QVector<DesignerSelection>& objects) const;
    void setSelectionState(const DesignerSelection& current, const QVector<DesignerSelection>& objects);
    bool pushChange(const QString& label, const Template& next, const DesignerSelection& after,
                    const QVector<DesignerSelection>& afterObjects, int mergeKey);
    bool reorderSelected(bool toFront);
    bool editSelectedObjects(const QString& label, const std::function<void(QVector<ReportObject*>&)>& edit,
                             int mergeKey = 0);

    Template m_template;
    DesignerSelection m_selection;
    QVector<DesignerSelection> m_objects; // every selected object; empty unless the current item is an object
    QUndoStack* m_undo;
    Font m_newFont = defaultFont();
    bool m_storageChanged = false;
    int m_dialog = -1;
    int m_dialogControl = -1;
    void clampDialogSelection();
    Length m_grid = 20;
    bool m_snap = true;
};

// Default size of a new object of a kind.
LengthRect defaultObjectSize(ObjectKind kind);
// Default size of a new dialog control of a kind.
LengthRect defaultControlSize(DialogControlKind kind);

} // namespace platform::report
