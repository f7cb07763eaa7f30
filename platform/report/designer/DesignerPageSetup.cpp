/*
 * Runs the page setup dialog: a paper list with width and height, two orientation buttons and four
 * margins, all edited in millimetres while PageSettings holds tenths of a millimetre. The
 * constructor fills the widgets from the given settings and only then connects the paper list and
 * the size boxes. After that, choosing a standard paper fills in its size, and typing a size
 * selects the paper that matches it or the last, custom entry. page() turns the widgets back into
 * tenths by multiplying by ten and rounding. accept() refuses a size or margins that leave too
 * little room.
 */
#include "platform/report/designer/DesignerPageSetup.h"

#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// A paper name with its portrait size. paperChosen indexes this table by the combo's index, so the
// combo must list the papers in this same order.
struct Paper {
    const char* name;
    Length width;
    Length height;
};

// Portrait sizes in tenths of a millimetre.
const Paper papers[] = {
    {"A4", 2100, 2970},   {"A3", 2970, 4200},    {"A5", 1480, 2100},   {"Carta", 2159, 2794},
    {"Ofício", 2159, 3556}, {"Ofício 2", 2159, 3302}, {"B5", 1760, 2500},
};

// Added as the combo's last item, and the code treats the last index as "not a standard paper".
const QString customPaper = QStringLiteral("Personalizado");

// One decimal in millimetres matches the tenth-of-a-millimetre step of Length. The minimum is
// always 0.
QDoubleSpinBox* mmBox(double maximum)
{
    auto* b = new QDoubleSpinBox;
    b->setDecimals(1);
    b->setRange(0, maximum);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

} // namespace

// Matches names case-insensitively, so "a4" finds A4. When the name is unknown, width and height
// are left untouched.
bool standardPaperSize(const QString& name, Length* width, Length* height)
{
    for (const Paper& p : papers)
        if (name.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0) {
            *width = p.width;
            *height = p.height;
            return true;
        }
    return false;
}

DesignerPageSetup::DesignerPageSetup(const PageSettings& page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DesignerPageSetup"));
    setWindowTitle(QStringLiteral("Configurar Página"));
    auto* layout = new QVBoxLayout(this);

    auto* paperBox = new QGroupBox(QStringLiteral("Papel"));
    auto* pf = new QFormLayout(paperBox);
    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const Paper& p : papers)
        m_paper->addItem(QString::fromUtf8(p.name));
    m_paper->addItem(customPaper);
    m_width = mmBox(5000);
    m_width->setObjectName(QStringLiteral("paperWidth"));
    m_height = mmBox(5000);
    m_height->setObjectName(QStringLiteral("paperHeight"));
    pf->addRow(QStringLiteral("Tamanho:"), m_paper);
    pf->addRow(QStringLiteral("Largura:"), m_width);
    pf->addRow(QStringLiteral("Altura:"), m_height);
    layout->addWidget(paperBox);

    auto* orientationBox = new QGroupBox(QStringLiteral("Orientação"));
    auto* of = new QHBoxLayout(orientationBox);
    m_portrait = new QRadioButton(QStringLiteral("Retrato"));
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("Paisagem"));
    m_landscape->setObjectName(QStringLiteral("landscape"));
    of->addWidget(m_portrait);
    of->addWidget(m_landscape);
    layout->addWidget(orientationBox);

    auto* marginBox = new QGroupBox(QStringLiteral("Margens"));
    auto* mf = new QFormLayout(marginBox);
    m_left = mmBox(1000);
    m_top = mmBox(1000);
    m_right = mmBox(1000);
    m_bottom = mmBox(1000);
    mf->addRow(QStringLiteral("Esquerda:"), m_left);
    mf->addRow(QStringLiteral("Superior:"), m_top);
    mf->addRow(QStringLiteral("Direita:"), m_right);
    mf->addRow(QStringLiteral("Inferior:"), m_bottom);
    layout->addWidget(marginBox);

    auto* buttons = new QDialogButtonBox;
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);

    m_loading = true;
    // A name the list lacks selects the custom entry. A non-empty unknown name is kept in
    // m_customName so that page() gives it back unchanged; for example "Envelope" shows as
    // "Personalizado" but is returned as "Envelope".
    int index = m_paper->findText(page.paper);
    m_customName = customPaper;
    if (index < 0) {
        index = m_paper->count() - 1;
        if (!page.paper.isEmpty())
            m_customName = page.paper;
    }
    m_paper->setCurrentIndex(index);
    // Tenths to millimetres: a height of 2970 shows as 297.0 mm.
    m_width->setValue(page.width / 10.0);
    m_height->setValue(page.height / 10.0);
    (page.orientation == Orientation::Portrait ? m_portrait : m_landscape)->setChecked(true);
    m_left->setValue(page.marginLeft / 10.0);
    m_top->setValue(page.marginTop / 10.0);
    m_right->setValue(page.marginRight / 10.0);
    m_bottom->setValue(page.marginBottom / 10.0);
    m_loading = false;

    // Connected after the initial values are set, so loading a page neither resizes it nor changes
    // the selected paper.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &DesignerPageSetup::paperChosen);
    connect(m_width, &QDoubleSpinBox::valueChanged, this, &DesignerPageSetup::sizeEdited);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, &DesignerPageSetup::sizeEdited);
}

void DesignerPageSetup::paperChosen(int index)
{
    // An index past the table is the custom entry, which keeps the typed size. m_loading stops
    // sizeEdited from reacting to the first of the two setValue calls, which would briefly not
    // match any paper and would move the combo to the custom entry.
    if (m_loading || index < 0 || index >= int(std::size(papers)))
        return;
    m_loading = true;
    m_width->setValue(papers[index].width / 10.0);
    m_height->setValue(papers[index].height / 10.0);
    m_loading = false;
}

void DesignerPageSetup::sizeEdited()
{
    if (m_loading)
        return;
    // A size typed by hand is the user's own paper unless it is a standard one.
    const Length w = Length(qRound(m_width->value() * 10));
    const Length h = Length(qRound(m_height->value() * 10));
    int found = m_paper->count() - 1;
    for (int i = 0; i < int(std::size(papers)); ++i)
        if (papers[i].width == w && papers[i].height == h)
            found = i;
    // Guarded so that selecting the paper does not run paperChosen and reset the size.
    m_loading = true;
    m_paper->setCurrentIndex(found);
    m_loading = false;
}

void DesignerPageSetup::setPaper(const QString& name)
{
    // Names missing from the list are ignored. A match goes through paperChosen, which fills in
    // the paper's size.
    const int i = m_paper->findText(name);
    if (i >= 0)
        m_paper->setCurrentIndex(i);
}

void DesignerPageSetup::setOrientation(Orientation o)
{
    (o == Orientation::Portrait ? m_portrait : m_landscape)->setChecked(true);
}

void DesignerPageSetup::setMargins(double left, double top, double right, double bottom)
{
    m_left->setValue(left);
    m_top->setValue(top);
    m_right->setValue(right);
    m_bottom->setValue(bottom);
}

PageSettings DesignerPageSetup::page() const
{
    PageSettings p;
    // The custom entry yields the kept name, which is "Personalizado" unless the loaded page had
    // its own name.
    p.paper = m_paper->currentIndex() == m_paper->count() - 1 ? m_customName : m_paper->currentText();
    p.width = Length(qRound(m_width->value() * 10));
    p.height = Length(qRound(m_height->value() * 10));
    p.orientation = m_landscape->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    p.marginLeft = Length(qRound(m_left->value() * 10));
    p.marginTop = Length(qRound(m_top->value() * 10));
    p.marginRight = Length(qRound(m_right->value() * 10));
    p.marginBottom = Length(qRound(m_bottom->value() * 10));
    return p;
}

void DesignerPageSetup::accept()
{
    // Width and height must be at least 100 tenths (10 mm), and each pair of margins must leave
    // more than 50 tenths (5 mm) of the page. For example, with a pageWidth() of 2100, side
    // margins of 1030 + 1030 = 2060 reach 2050 and are refused.
    const PageSettings p = page();
    if (p.width < 100 || p.height < 100 || p.marginLeft + p.marginRight >= p.pageWidth() - 50 ||
        p.marginTop + p.marginBottom >= p.pageHeight() - 50) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                      QStringLiteral("As margens não deixam espaço para o relatório nesse papel!"));
        // Returns without closing, so the user can correct the values.
        return;
    }
    QDialog::accept();
}

} // namespace platform::report
