/*
 * Places, removes, moves, aligns, resizes, distributes and restacks report objects inside the
 * design's bands. Most steps pass a lambda over the Template, a label and the selection to show
 * afterwards to change(). reorderSelected and addFieldText instead build a complete new Template
 * and hand it to pushChange. Steps on several objects go through editSelectedObjects, which runs
 * the edit on the m_objects list and then pulls every touched object back to a non-negative
 * position and a minimal size before calling fitBand. Names come from uniqueName with a prefix per
 * kind, except field texts, which look for the lowest free MemoN.
 */
#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerModelDetail.h"

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

using detail::fitBand;

// Gives the uniqueName prefix for a new object; any kind outside the listed cases gets "Object".
QString objectPrefix(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Rectangle: return QStringLiteral("Shape");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::CheckBox: return QStringLiteral("CheckBox");
    case ObjectKind::RichText: return QStringLiteral("Rich");
    case ObjectKind::Barcode: return QStringLiteral("Barcode");
    case ObjectKind::Chart: return QStringLiteral("Chart");
    case ObjectKind::CrossTab: return QStringLiteral("Cross");
    }
    return QStringLiteral("Object");
}

// Every nudge passes this same key to change(), unlike the other object steps here, which pass
// none.
enum MergeKeys { MergeNudge = 1 };

} // namespace

// Only width and height are used. A line's height of 0 makes it a horizontal rule 500 long; a kind
// outside the listed cases gets 200 by 100.
LengthRect defaultObjectSize(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return {0, 0, 400, 50};
    case ObjectKind::Line: return {0, 0, 500, 0};
    case ObjectKind::Rectangle: return {0, 0, 400, 200};
    case ObjectKind::Picture: return {0, 0, 300, 300};
    case ObjectKind::CheckBox: return {0, 0, 50, 50};
    case ObjectKind::RichText: return {0, 0, 600, 200};
    case ObjectKind::Barcode: return {0, 0, 500, 200};
    case ObjectKind::Chart: return {0, 0, 800, 500};
    case ObjectKind::CrossTab: return {0, 0, 800, 200};
    }
    return {0, 0, 200, 100};
}

int DesignerModel::addObject(int bandIndex, ObjectKind kind, const LengthRect& place)
{
    const Band* b = band(bandIndex);
    if (!b)
        return -1;
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(objectPrefix(kind));
    const LengthRect def = defaultObjectSize(kind);
    // Left and top are raised to 0. A zero width takes the default. A line keeps the height it was
    // given even when that is 0, while other kinds take the default height when given none.
    o.left = qMax<Length>(0, place.left);
    o.top = qMax<Length>(0, place.top);
    o.width = place.width > 0 ? place.width : def.width;
    o.height = place.height > 0 || kind == ObjectKind::Line ? place.height : def.height;
    if (kind == ObjectKind::Line && place.width == 0 && place.height == 0)
        o.width = def.width;
    o.font = m_newFont;
    // A new rectangle is framed on all four sides, and a new line gets frame width 3. All other
    // frame settings keep their defaults.
    if (kind == ObjectKind::Rectangle)
        o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    if (kind == ObjectKind::Line)
        o.frame.width = 3;
    // Read before the append, so it is the new object's index, and the selection passed with the
    // change points at it.
    const int index = b->objects.size();
    change(QStringLiteral("Inserir objeto"),
           [&](Template& t) {
               t.bands[bandIndex].objects.append(o);
               fitBand(t.bands[bandIndex], o);
           },
           DesignerSelection{bandIndex, index});
    return index;
}

bool DesignerModel::removeSelected()
{
    const DesignerSelection s = m_selection;
    // Several objects are removed in descending band and then object order, so that each removeAt
    // leaves the indices still waiting unshifted. A selection of (0,1) and (0,3) removes 3 before
    // 1. Afterwards the band stays selected with no object.
    if (m_objects.size() > 1) {
        QVector<DesignerSelection> gone = m_objects;
        std::sort(gone.begin(), gone.end(), [](const DesignerSelection& a, const DesignerSelection& b) {
            return a.band != b.band ? a.band > b.band : a.object > b.object;
        });
        return change(
            QStringLiteral("Excluir objetos"),
            [&](Template& t) {
                for (const DesignerSelection& g : gone)
                    t.bands[g.band].objects.removeAt(g.object);
            },
            DesignerSelection{s.band, -1});
    }
    if (s.isObject()) {
        // Counts the objects left after the removal and selects the one now at the same index, or
        // the new last one. Deleting index 3 of 4 selects index 2; deleting the only object
        // selects the band.
        const int remaining = m_template.bands[s.band].objects.size() - 1;
        return change(QStringLiteral("Excluir objeto"),
                      [&](Template& t) { t.bands[s.band].objects.removeAt(s.object); },
                      DesignerSelection{s.band, remaining > 0 ? qMin(s.object, remaining - 1) : -1});
    }
    if (s.isBand()) {
        // Name and type are copied before the lambda, because the band is gone by the time the
        // group footers are searched. Afterwards the band at the same index, or the new last band,
        // is selected, or nothing when no band is left.
        const QString name = m_template.bands[s.band].name;
        const BandType type = m_template.bands[s.band].type;
        const int remaining = m_template.bands.size() - 1;
        return change(
            QStringLiteral("Excluir banda"),
            [&](Template& t) {
                t.bands.removeAt(s.band);
                // Footers of a removed group header fall back to pairing by nesting.
                if (type == BandType::GroupHeader && !name.isEmpty())
                    for (Band& b : t.bands)
                        if (b.type == BandType::GroupFooter && b.group.compare(name, Qt::CaseInsensitive) == 0)
                            b.group.clear();
            },
            remaining > 0 ? DesignerSelection{qMin(s.band, remaining - 1), -1} : DesignerSelection());
    }
    return false;
}

bool DesignerModel::setObjectGeometry(int bandIndex, int objectIndex, const LengthRect& place, int toBand)
{
    const ReportObject* o = object(bandIndex, objectIndex);
    if (!o)
        return false;
    // A negative or invalid target keeps the object in its own band.
    if (toBand < 0 || !band(toBand))
        toBand = bandIndex;
    LengthRect r = place;
    // The lower bound on size depends on kind, and position is raised to 0, before either branch
    // applies the rectangle.
    const Length least = o->kind == ObjectKind::Line ? 0 : 1; // a line runs right and down
    r.width = qMax<Length>(least, r.width);
    r.height = qMax<Length>(least, r.height);
    r.left = qMax<Length>(0, r.left);
    r.top = qMax<Length>(0, r.top);
    if (toBand == bandIndex) {
        return change(
            QStringLiteral("Mover objeto"),
            [&](Template& t) {
                ReportObject& x = t.bands[bandIndex].objects[objectIndex];
                x.left = r.left;
                x.top = r.top;
                x.width = r.width;
                x.height = r.height;
                fitBand(t.bands[bandIndex], x);
            },
            DesignerSelection{bandIndex, objectIndex});
    }
    // The copy is taken before the change, while o still points into the current template. Because
    // the target is another band, its size read now is the index the appended copy will have.
    ReportObject moved = *o;
    moved.left = r.left;
    moved.top = r.top;
    moved.width = r.width;
    moved.height = r.height;
    const int newIndex = m_template.bands[toBand].objects.size();
    return change(
        QStringLiteral("Mover objeto"),
        [&](Template& t) {
            t.bands[bandIndex].objects.removeAt(objectIndex);
            t.bands[toBand].objects.append(moved);
            fitBand(t.bands[toBand], moved);
        },
        DesignerSelection{toBand, newIndex});
}

bool DesignerModel::editSelectedObjects(const QString& label,
                                        const std::function<void(QVector<ReportObject*>&)>& edit, int mergeKey)
{
    // Returns false with nothing recorded when no object is selected.
    if (m_objects.isEmpty())
        return false;
    const QVector<DesignerSelection> objs = m_objects;
    return change(
        label,
        [&](Template& t) {
            // The edit receives pointers into the template being changed, in m_objects order, and
            // changes fields in place. The bounds in the loop below then hold whatever the edit
            // did.
            QVector<ReportObject*> list;
            for (const DesignerSelection& s : objs)
                list.append(&t.bands[s.band].objects[s.object]);
            edit(list);
            for (const DesignerSelection& s : objs) {
                ReportObject& x = t.bands[s.band].objects[s.object];
                const Length least = x.kind == ObjectKind::Line ? 0 : 1;
                x.left = qMax<Length>(0, x.left);
                x.top = qMax<Length>(0, x.top);
                x.width = qMax(least, x.width);
                x.height = qMax(least, x.height);
                fitBand(t.bands[s.band], x);
            }
        },
        objs, mergeKey);
}

// With resize, width and height change, and the top-left corner stays put. Without resize, the
// objects move. Either way each value is bounded on its own, so a nudge can stop some objects at
// the edge while others still move.
bool DesignerModel::nudgeSelected(Length dx, Length dy, bool resize)
{
    return editSelectedObjects(
        resize ? QStringLiteral("Redimensionar objeto") : QStringLiteral("Mover objeto"),
        [&](QVector<ReportObject*>& list) {
            for (ReportObject* x : list) {
                if (resize) {
                    const Length least = x->kind == ObjectKind::Line ? 0 : 1;
                    x->width = qMax<Length>(least, x->width + dx);
                    x->height = qMax<Length>(least, x->height + dy);
                } else {
                    x->left = qMax<Length>(0, x->left + dx);
                    x->top = qMax<Length>(0, x->top + dy);
                }
            }
        },
        MergeNudge);
}

bool DesignerModel::moveSelected(Length dx, Length dy)
{
    // The group moves as a whole: no object goes past the band's left or top edge.
    for (const DesignerSelection& s : m_objects) {
        const ReportObject* o = object(s.band, s.object);
        dx = qMax(dx, -o->left);
        dy = qMax(dy, -o->top);
    }
    return editSelectedObjects(QStringLiteral("Mover objetos"), [&](QVector<ReportObject*>& list) {
        for (ReportObject* x : list) {
            x->left += dx;
            x->top += dy;
        }
    });
}

// Fewer than two selected objects gives false. The first in the list is the anchor, and its copy
// is taken before the loop so that the anchor's own update does not shift the rest.
bool DesignerModel::alignSelected(Align how)
{
    if (m_objects.size() < 2)
        return false;
    return editSelectedObjects(QStringLiteral("Alinhar"), [how](QVector<ReportObject*>& list) {
        const ReportObject a = *list.first();
        for (ReportObject* x : list) {
            switch (how) {
            case Align::Left: x->left = a.left; break;
            // Right and bottom alignment match far edges. Centring halves the size difference.
            // With the anchor at left 100 and width 50, an object of width 20 gets left 130 for
            // Right and 115 for HorizontalCenter.
            case Align::Right: x->left = a.left + a.width - x->width; break;
            case Align::Top: x->top = a.top; break;
            case Align::Bottom: x->top = a.top + a.height - x->height; break;
            case Align::HorizontalCenter: x->left = a.left + (a.width - x->width) / 2; break;
            case Align::VerticalCenter: x->top = a.top + (a.height - x->height) / 2; break;
            }
        }
    });
}

bool DesignerModel::sameSizeSelected(SameSize what)
{
    if (m_objects.size() < 2)
        return false;
    return editSelectedObjects(what == SameSize::Width ? QStringLiteral("Mesma largura") : QStringLiteral("Mesma altura"),
                               [what](QVector<ReportObject*>& list) {
                                   // Every selected object takes the width or the height of the
                                   // first in the list; the other dimension stays.
                                   const ReportObject a = *list.first();
                                   for (ReportObject* x : list) {
                                       if (what == SameSize::Width)
                                           x->width = a.width;
                                       else
                                           x->height = a.height;
                                   }
                               });
}

bool DesignerModel::distributeSelected(Qt::Orientation direction)
{
    // Needs at least three objects, because the first and the last stay put and only the ones
    // between move.
    if (m_objects.size() < 3)
        return false;
    const bool horizontal = direction == Qt::Horizontal;
    return editSelectedObjects(QStringLiteral("Distribuir"), [horizontal](QVector<ReportObject*>& list) {
        auto start = [horizontal](const ReportObject* o) { return horizontal ? o->left : o->top; };
        auto size = [horizontal](const ReportObject* o) { return horizontal ? o->width : o->height; };
        QVector<ReportObject*> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const ReportObject* a, const ReportObject* b) { return start(a) < start(b); });
        // Equal gaps between neighbours, the first and the last staying where they are.
        const ReportObject* first = sorted.first();
        const ReportObject* last = sorted.last();
        Length total = 0;
        for (const ReportObject* o : sorted)
            total += size(o);
        const Length span = start(last) + size(last) - start(first);
        // The gap comes from the free space in the span. For objects at left 0, 30 and 100 with
        // widths 10, 10 and 20: total is 40, span is 120, so the gap is 40 and the middle object
        // moves to left 50.
        const double gap = double(span - total) / (sorted.size() - 1);
        double pos = start(first);
        for (int i = 0; i < sorted.size(); ++i) {
            ReportObject* o = sorted[i];
            // Only inner objects are written, rounded to a whole Length. pos still advances past
            // the first object, so the inner ones line up after it.
            if (i > 0 && i < sorted.size() - 1)
                (horizontal ? o->left : o->top) = Length(std::lround(pos));
            pos += size(o) + gap;
        }
    });
}

bool DesignerModel::bringSelectedToFront()
{
    return reorderSelected(true);
}

bool DesignerModel::sendSelectedToBack()
{
    return reorderSelected(false);
}

// Builds the new template whole and pushes it, rather than editing it through change(), because
// selection indices must be remapped to the new order.
bool DesignerModel::reorderSelected(bool toFront)
{
    if (m_objects.isEmpty())
        return false;
    QVector<DesignerSelection> after;
    Template next = m_template;
    QVector<int> bandsTouched;
    for (const DesignerSelection& s : m_objects)
        if (!bandsTouched.contains(s.band))
            bandsTouched.append(s.band);
    // Selected objects keep their order among themselves; each band is rebuilt.
    QVector<QPair<DesignerSelection, int>> moved; // old selection -> new index
    for (int b : bandsTouched) {
        const QVector<ReportObject>& old = m_template.bands[b].objects;
        QVector<int> chosen, others;
        for (int k = 0; k < old.size(); ++k)
            (m_objects.contains(DesignerSelection{b, k}) ? chosen : others).append(k);
        // Every band is rebuilt from its unselected objects and its selected ones, each group in
        // its old order. With objects A, B, C, D and B and D selected, bringing them to the front
        // gives A, C, B, D. B's index moves from 1 to 2, and D stays at 3.
        const QVector<int> order = toFront ? others + chosen : chosen + others;
        QVector<ReportObject> rebuilt;
        for (int k = 0; k < order.size(); ++k) {
            rebuilt.append(old[order[k]]);
            if (chosen.contains(order[k]))
                moved.append({DesignerSelection{b, order[k]}, k});
        }
        next.bands[b].objects = rebuilt;
    }
    // The new selection keeps the order of m_objects. The current object follows its move, or
    // falls back to the first moved one.
    for (const DesignerSelection& s : m_objects)
        for (const auto& m : moved)
            if (m.first == s)
                after.append(DesignerSelection{s.band, m.second});
    const DesignerSelection current = [&] {
        for (const auto& m : moved)
            if (m.first == m_selection)
                return DesignerSelection{m_selection.band, m.second};
        return after.first();
    }();
    return pushChange(toFront ? QStringLiteral("Trazer para a frente") : QStringLiteral("Enviar para trás"), next,
                      current, after, 0);
}

bool DesignerModel::addFieldText(int bandIndex, Length x, Length y, const QString& dataSet, const QString& field,
                                 bool withTitle)
{
    // Returns false on an invalid band or an empty field name.
    if (!band(bandIndex) || field.isEmpty())
        return false;
    const LengthRect size = defaultObjectSize(ObjectKind::Text);
    Template next = m_template;
    QStringList taken;
    // Gives the lowest MemoN whose name, ignoring case, matches no object, no band and no name
    // already handed out in this call. The taken list keeps the field and its title from getting
    // the same name.
    auto freeName = [&] {
        for (int n = 1;; ++n) {
            const QString name = QStringLiteral("Memo") + QString::number(n);
            bool used = taken.contains(name, Qt::CaseInsensitive);
            for (const Band& b : next.bands)
                for (const ReportObject& o : b.objects)
                    used = used || o.name.compare(name, Qt::CaseInsensitive) == 0;
            used = used || next.findBand(name);
            if (!used) {
                taken << name;
                return name;
            }
        }
    };
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = freeName();
    o.left = qMax<Length>(0, x);
    o.top = qMax<Length>(0, y);
    o.width = size.width;
    o.height = size.height;
    o.font = m_newFont;
    // With no data set the text is [field]. Otherwise the field is quoted after the data set, so
    // data set Clientes and field Nome give [Clientes."Nome"].
    o.text = dataSet.isEmpty() ? QStringLiteral("[%1]").arg(field) : QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    next.bands[bandIndex].objects.append(o);
    fitBand(next.bands[bandIndex], o);
    const DesignerSelection placed{bandIndex, int(next.bands[bandIndex].objects.size() - 1)};
    // The bold title goes into the band just above, placed so that its bottom meets that band's
    // bottom edge. A 100-high band and a 50-high title give top 50, and a band lower than the
    // title gives top 0. Band 0 never gets a title. Only the field is selected afterwards.
    if (withTitle && bandIndex > 0) {
        Band& above = next.bands[bandIndex - 1];
        ReportObject title = o;
        title.name = freeName();
        title.text = field;
        title.font.bold = true;
        title.top = qMax<Length>(0, above.height - title.height);
        above.objects.append(title);
        fitBand(above, title);
    }
    return pushChange(QStringLiteral("Inserir campo"), next, placed, {placed}, 0);
}

bool DesignerModel::setObject(int bandIndex, int objectIndex, const ReportObject& value, const QString& label)
{
    // Stores value exactly as given, with no bound on position or size and no fitBand, and keeps
    // that object selected.
    if (!object(bandIndex, objectIndex))
        return false;
    return change(label, [&](Template& t) { t.bands[bandIndex].objects[objectIndex] = value; },
                  DesignerSelection{bandIndex, objectIndex});
}

} // namespace platform::report
