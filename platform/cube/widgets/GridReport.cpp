#include "platform/cube/widgets/GridReport.h"

#include "platform/cube/widgets/PivotGrid.h"

#include <QFont>
#include <QFontMetrics>

namespace platform::cube {

// Rows of texts handed to the report engine.
class GridReport::Data : public report::ReportDataSet {
public:
    QStringList names;
    std::vector<QStringList> rows;
    int fieldCount() const override { return names.size(); }
    QString fieldName(int index) const override { return names.value(index); }
    int rowCount() const override { return static_cast<int>(rows.size()); }
    script::Value value(int row, int field) const override { return script::Value(rows[row].value(field)); }
};

namespace {
report::Length fromPixels(int px) { return static_cast<report::Length>(px * 254.0 / 96.0 + 0.5); }
} // namespace

GridReport::GridReport(PivotGrid* grid, QObject* parent)
    : QObject(parent), m_grid(grid), m_report(std::make_unique<report::Report>()), m_rows(std::make_unique<Data>()),
      m_title(std::make_unique<Data>())
{
    m_rows->setName(QStringLiteral("Grade"));
    m_title->setName(QStringLiteral("Titulo"));
    m_report->addDataSet(m_rows.get());
    m_report->addDataSet(m_title.get());
}

GridReport::~GridReport() = default;

bool GridReport::prepare()
{
    const PivotTable& table = m_grid->model()->table();
    const bool active = m_grid->cube()->active();
    const int nRows = active ? table.rowCount() : 0;
    const int nCols = active ? table.columnCount() : 0;
    m_rows->names.clear();
    m_rows->rows.clear();
    for (int c = 0; c < nCols; ++c)
        m_rows->names << QStringLiteral("C%1").arg(c);
    m_rows->rows.reserve(nRows);
    for (int r = 0; r < nRows; ++r) {
        QStringList line;
        for (int c = 0; c < nCols; ++c)
            line << table.text(r, c);
        m_rows->rows.push_back(line);
    }
    m_title->names = QStringList{QStringLiteral("CAPTION")};
    m_title->rows = {QStringList{m_grid->cube()->caption()}};

    report::Font font;
    font.family = QStringLiteral("Arial");
    font.size = 8;
    QFont qf(font.family);
    qf.setPointSizeF(font.size);
    const QFontMetrics fm(qf);
    m_widths.clear();
    for (int c = 0; c < nCols; ++c) {
        int w = defaultColumnWidth;
        if (autoColumnWidth) {
            w = 8;
            for (int r = 0; r < nRows; ++r)
                w = std::max(w, fm.horizontalAdvance(m_rows->rows[r][c]) + 8);
            w = std::min(w, maxColumnWidth);
        }
        m_widths << w;
    }

    report::Template t;
    t.settings.title = m_grid->cube()->caption();
    t.settings.printIfEmpty = true;
    t.page.marginLeft = marginLeft * 10;
    t.page.marginTop = marginTop * 10;
    t.page.marginRight = marginRight * 10;
    t.page.marginBottom = marginBottom * 10;
    report::Length total = 0;
    for (int w : m_widths)
        total += fromPixels(w);
    const report::Length portrait = t.page.width - t.page.marginLeft - t.page.marginRight;
    const report::Length landscape = t.page.height - t.page.marginLeft - t.page.marginRight;
    if (total > portrait)
        t.page.orientation = report::Orientation::Landscape;
    const report::Length avail = total > portrait ? landscape : portrait;
    const double scale = total > avail ? static_cast<double>(avail) / total : 1.0;

    report::Band title;
    title.type = report::BandType::ReportTitle;
    title.name = QStringLiteral("Titulo");
    title.height = 80;
    report::ReportObject cap;
    cap.name = QStringLiteral("Caption");
    cap.text = QStringLiteral("[<Titulo.\"CAPTION\">]");
    cap.width = avail;
    cap.height = 60;
    cap.font = font;
    cap.font.size = 12;
    cap.font.bold = true;
    title.objects << cap;
    t.bands << title;

    report::Band data;
    data.type = report::BandType::MasterData;
    data.name = QStringLiteral("Linhas");
    data.dataSet = m_rows->name();
    data.height = fromPixels(rowHeight);
    report::Length x = 0;
    for (int c = 0; c < nCols; ++c) {
        report::ReportObject o;
        o.name = QStringLiteral("Celula%1").arg(c);
        o.left = x;
        o.width = static_cast<report::Length>(fromPixels(m_widths[c]) * scale);
        o.height = data.height;
        o.text = QStringLiteral("[<Grade.\"C%1\">]").arg(c);
        o.font = font;
        o.vAlign = report::VAlign::Center;
        o.hAlign = c < table.headerColumns() ? report::HAlign::Left : report::HAlign::Right;
        o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
        o.frame.color = QColor(0x90, 0x90, 0x90);
        data.objects << o;
        x += o.width;
    }
    t.bands << data;
    m_report->clear();
    m_report->reportTemplate() = t;
    m_report->showProgress = false;
    return m_report->prepare();
}

void GridReport::showReport(QWidget* parent)
{
    if (prepare())
        m_report->showPreparedReport(parent);
    m_report->clear();
}

} // namespace platform::cube
