#include "platform/report/designer/DesignerModel.h"

namespace platform::report {

namespace {

// Where a band type goes among the others: lower ranks above higher ones.
int bandRank(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::GroupHeader:
    case BandType::MasterData:
    case BandType::GroupFooter:
    case BandType::DetailHeader:
    case BandType::DetailData:
    case BandType::DetailFooter: return 2;
    case BandType::ReportSummary: return 3;
    case BandType::PageFooter: return 4;
    }
    return 2;
}

Length defaultBandHeight(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 200;
    case BandType::PageHeader: return 100;
    case BandType::GroupHeader: return 80;
    case BandType::MasterData: return 60;
    case BandType::GroupFooter: return 80;
    case BandType::PageFooter: return 100;
    case BandType::ReportSummary: return 100;
    case BandType::DetailHeader:
    case BandType::DetailFooter: return 60;
    case BandType::DetailData: return 50;
    }
    return 100;
}

QString bandPrefix(BandType t)
{
    QString n = bandTypeName(t);
    n[0] = n[0].toUpper();
    return n;
}

// The bands of the data sections, read as the engine reads them: group headers gather above
// a data band, and group footers below it belong to that data band's headers (by name, or
// innermost first).
struct Section {
    int master = -1;
    QVector<int> headers; // outermost first
    QVector<int> footers; // by header level, -1 when none
    int last = -1;        // the section's lowest band
};

QVector<Section> sectionsOf(const QVector<Band>& bands, QVector<int>* sectionOfBand = nullptr)
{
    QVector<Section> result;
    QVector<int> pending;
    int current = -1;
    if (sectionOfBand)
        sectionOfBand->fill(-1, bands.size());
    for (int i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        switch (b.type) {
        case BandType::GroupHeader:
            current = -1;
            pending.append(i);
            break;
        case BandType::MasterData: {
            Section s;
            s.master = i;
            s.headers = pending;
            s.footers = QVector<int>(pending.size(), -1);
            s.last = i;
            pending.clear();
            result.append(s);
            current = result.size() - 1;
            if (sectionOfBand) {
                for (int h : s.headers)
                    (*sectionOfBand)[h] = current;
                (*sectionOfBand)[i] = current;
            }
            break;
        }
        case BandType::GroupFooter: {
            if (current < 0)
                break;
            Section& s = result[current];
            int level = -1;
            if (!b.group.isEmpty()) {
                for (int k = 0; k < s.headers.size(); ++k)
                    if (bands[s.headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                        level = k;
            } else {
                for (int k = s.headers.size() - 1; k >= 0 && level < 0; --k)
                    if (s.footers[k] < 0)
                        level = k;
            }
            if (level >= 0 && s.footers[level] < 0) {
                s.footers[level] = i;
                s.last = i;
                if (sectionOfBand)
                    (*sectionOfBand)[i] = current;
            }
            break;
        }
        default: break;
        }
    }
    return result;
}

} // namespace

int DesignerModel::insertPosition(BandType type, int* pairedHeader) const
{
    const auto& bands = m_template.bands;
    const int rank = bandRank(type);
    *pairedHeader = -1;
    const int sel = m_selection.band;
    const Band* selected = selectedBand();
    if (rank == 2 && selected && bandRank(selected->type) == 2) {
        QVector<int> sectionOfBand;
        const QVector<Section> sections = sectionsOf(bands, &sectionOfBand);
        const Section* section = sectionOfBand[sel] >= 0 ? &sections[sectionOfBand[sel]] : nullptr;
        switch (type) {
        case BandType::GroupHeader:
            // Above the data band (the innermost group), or inside the selected group.
            if (selected->type == BandType::GroupHeader)
                return sel + 1;
            if (section)
                return section->master;
            return sel + 1;
        case BandType::MasterData: {
            // Under group headers that have no data band yet; else after the whole section.
            if (selected->type == BandType::GroupHeader && !section) {
                int pos = sel + 1;
                while (pos < bands.size() && bands[pos].type == BandType::GroupHeader)
                    ++pos;
                return pos;
            }
            return section ? section->last + 1 : sel + 1;
        }
        case BandType::GroupFooter: {
            if (!section)
                break;
            // The footer of the selected group header, else of the innermost group without one.
            int level = -1;
            if (selected->type == BandType::GroupHeader)
                level = section->headers.indexOf(sel);
            else
                for (int k = section->headers.size() - 1; k >= 0 && level < 0; --k)
                    if (section->footers[k] < 0)
                        level = k;
            if (level < 0 || section->footers[level] >= 0)
                return section->last + 1;
            *pairedHeader = section->headers[level];
            // Below the data band and below the footers of the groups inside this one.
            int pos = section->master + 1;
            for (int k = level + 1; k < section->footers.size(); ++k)
                pos = qMax(pos, section->footers[k] + 1);
            return pos;
        }
        default: break;
        }
    }
    int pos = 0;
    for (int i = 0; i < bands.size(); ++i)
        if (bandRank(bands[i].type) <= rank)
            pos = i + 1;
    if (type == BandType::GroupFooter) {
        // At the end of the data sections: the footer of the last section's innermost open group.
        const QVector<Section> sections = sectionsOf(bands);
        if (!sections.isEmpty() && sections.last().last == pos - 1) {
            const Section& s = sections.last();
            for (int k = s.headers.size() - 1; k >= 0 && *pairedHeader < 0; --k)
                if (s.footers[k] < 0)
                    *pairedHeader = s.headers[k];
        }
    }
    return pos;
}

int DesignerModel::addBand(BandType type, const QString& dataSet)
{
    Band b;
    b.type = type;
    b.name = uniqueName(bandPrefix(type));
    b.height = defaultBandHeight(type);
    if (type == BandType::MasterData)
        b.dataSet = dataSet;
    if (type == BandType::DetailData || type == BandType::DetailHeader || type == BandType::DetailFooter)
        return addDetailBand(b, dataSet);
    int header = -1;
    const int pos = insertPosition(type, &header);
    if (type == BandType::GroupFooter && header >= 0)
        b.group = m_template.bands[header].name;
    change(QStringLiteral("Inserir banda"), [&](Template& t) { t.bands.insert(pos, b); }, DesignerSelection{pos, -1});
    return pos;
}

// A detail band goes below the selected data band (its master); a detail header above, and
// a detail footer below, the selected detail band. -1 when the selection is not such a band.
int DesignerModel::addDetailBand(Band b, const QString& dataSet)
{
    const int sel = m_selection.band;
    const Band* selected = band(sel);
    if (!selected || selected->name.isEmpty())
        return -1;
    int pos = sel + 1;
    if (b.type == BandType::DetailData) {
        if (!isDataBand(selected->type))
            return -1;
        b.dataSet = dataSet;
    } else {
        if (selected->type != BandType::DetailData)
            return -1;
        if (b.type == BandType::DetailHeader)
            pos = sel;
    }
    b.master = selected->name;
    change(QStringLiteral("Inserir banda"), [&](Template& t) { t.bands.insert(pos, b); }, DesignerSelection{pos, -1});
    return pos;
}

bool DesignerModel::moveBand(int index, int delta)
{
    const int to = index + delta;
    if (!band(index) || to < 0 || to >= m_template.bands.size() || delta == 0)
        return false;
    DesignerSelection after = m_selection;
    if (after.band == index)
        after.band = to;
    else if (after.band >= qMin(index, to) && after.band <= qMax(index, to))
        after.band += delta > 0 ? -1 : 1;
    return change(QStringLiteral("Mover banda"), [&](Template& t) { t.bands.move(index, to); }, after);
}

bool DesignerModel::setBandHeight(int bandIndex, Length height)
{
    if (!band(bandIndex))
        return false;
    height = qMax<Length>(0, height);
    return change(QStringLiteral("Altura da banda"), [&](Template& t) { t.bands[bandIndex].height = height; },
                  DesignerSelection{bandIndex, -1});
}

bool DesignerModel::setBand(int bandIndex, const Band& value, const QString& label)
{
    const Band* old = band(bandIndex);
    if (!old)
        return false;
    const QString oldName = old->name;
    return change(
        label,
        [&](Template& t) {
            t.bands[bandIndex] = value;
            // A renamed group header keeps its footers.
            if (value.type == BandType::GroupHeader && !oldName.isEmpty() &&
                oldName.compare(value.name, Qt::CaseInsensitive) != 0)
                for (Band& b : t.bands)
                    if (b.type == BandType::GroupFooter && b.group.compare(oldName, Qt::CaseInsensitive) == 0)
                        b.group = value.name;
            // A renamed data band keeps its details, a renamed detail its header and footer.
            if (isDataBand(value.type) && !oldName.isEmpty() && oldName.compare(value.name, Qt::CaseInsensitive) != 0)
                for (int i = 0; i < t.bands.size(); ++i)
                    if (i != bandIndex && t.bands[i].master.compare(oldName, Qt::CaseInsensitive) == 0)
                        t.bands[i].master = value.name;
        },
        DesignerSelection{bandIndex, m_selection.band == bandIndex ? m_selection.object : -1});
}

} // namespace platform::report
