/*
 * Copies the selected objects to clipboard bytes, cuts them, and pastes such bytes back. Copy
 * builds a throwaway template with one holder band per source band and serializes it in the
 * template file format. Paste parses the bytes, gathers the objects of every band, shifts them
 * when they sit exactly over existing objects, renames clashing names, and commits one undo step
 * that selects them.
 */
#include "platform/report/designer/DesignerModel.h"
#include "platform/report/designer/DesignerModelDetail.h"

#include "platform/report/TemplateFile.h"

#include <algorithm>

namespace platform::report {

namespace {

using detail::fitBand;

// The name prefix of a copied object ("Memo12" -> "Memo").
QString namePrefix(const QString& name)
{
    // Trailing digits are stripped: "Memo12" gives "Memo"; an empty or all-digit name gives
    // "Object".
    int end = name.size();
    while (end > 0 && name[end - 1].isDigit())
        --end;
    return end > 0 ? name.left(end) : QStringLiteral("Object");
}

} // namespace

QString DesignerModel::clipboardMimeType()
{
    return QStringLiteral("application/x-gerador-relatorios-objetos");
}

QByteArray DesignerModel::copySelection() const
{
    if (m_objects.isEmpty())
        return QByteArray();
    // A template of one band per source band, in the file format (new object kinds come along).
    Template clip;
    clip.page = m_template.page;
    // Holds the source band index of each clip band, so objects from one source band share a clip
    // band, in the order they were chosen.
    QVector<int> bandOf;
    for (const DesignerSelection& s : m_objects) {
        int index = bandOf.indexOf(s.band);
        if (index < 0) {
            bandOf.append(s.band);
            Band b;
            // The band type only makes it a holder; paste reads back the objects of every band
            // whatever its type.
            b.type = BandType::PageHeader;
            b.name = QStringLiteral("Copia%1").arg(bandOf.size());
            b.height = m_template.bands[s.band].height;
            clip.bands.append(b);
            index = bandOf.size() - 1;
        }
        clip.bands[index].objects.append(m_template.bands[s.band].objects[s.object]);
    }
    return serializeTemplate(clip);
}

QByteArray DesignerModel::cutSelection()
{
    const QByteArray data = copySelection();
    if (data.isEmpty())
        return data;
    // A failed removal returns empty bytes, so a cut never reports objects that are still in
    // place.
    if (!removeSelected())
        return QByteArray();
    return data;
}

bool DesignerModel::paste(const QByteArray& data, int bandIndex)
{
    // The band comes from the argument, then the current band, then the first band; with no bands,
    // paste fails.
    if (bandIndex < 0)
        bandIndex = m_selection.band;
    if (bandIndex < 0 && !m_template.bands.isEmpty())
        bandIndex = 0;
    if (!band(bandIndex) || data.isEmpty())
        return false;
    Template clip;
    try {
        // Bytes that do not parse as a template throw, and paste then returns false.
        clip = parseTemplate(data, QStringLiteral("clipboard"));
    } catch (const std::exception&) {
        return false;
    }
    QVector<ReportObject> objects;
    for (const Band& b : clip.bands)
        objects += b.objects;
    if (objects.isEmpty())
        return false;
    // Pasted over their own originals they shift by a grid step, so that they are seen.
    const Band& onto = m_template.bands[bandIndex];
    // The shift applies only when every pasted object matches some object's exact rectangle: with
    // a grid of 20, (100,50) becomes (120,70).
    const bool overOriginals = std::all_of(objects.begin(), objects.end(), [&](const ReportObject& o) {
        return std::any_of(onto.objects.begin(), onto.objects.end(), [&](const ReportObject& x) {
            return x.left == o.left && x.top == o.top && x.width == o.width && x.height == o.height;
        });
    });
    if (overOriginals)
        for (ReportObject& o : objects) {
            o.left += m_grid;
            o.top += m_grid;
        }
    Template next = m_template;
    Band& target = next.bands[bandIndex];
    QVector<DesignerSelection> after;
    QStringList taken;
    // Counts names given earlier in this paste as taken, besides band and object names.
    auto used = [&](const QString& name) {
        if (taken.contains(name, Qt::CaseInsensitive))
            return true;
        for (const Band& b : next.bands) {
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
            for (const ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    };
    for (ReportObject o : objects) {
        if (o.name.isEmpty() || used(o.name)) {
            const QString prefix = namePrefix(o.name);
            // With "Memo12" taken, this tries Memo1, Memo2, and so on until a free name.
            for (int n = 1;; ++n)
                if (!used(prefix + QString::number(n))) {
                    o.name = prefix + QString::number(n);
                    break;
                }
        }
        taken << o.name;
        target.objects.append(o);
        fitBand(target, o);
        after.append(DesignerSelection{bandIndex, int(target.objects.size() - 1)});
    }
    // `after` is never empty here, because an empty object list returned false earlier.
    return pushChange(QStringLiteral("Colar"), next, after.first(), after, 0);
}

} // namespace platform::report
