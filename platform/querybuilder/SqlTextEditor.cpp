/*
 * Builds the SQL editor from a QPlainTextEdit plus two child widgets: a gutter on the left with
 * line numbers and a label along the bottom showing the cursor's line and column. Viewport margins
 * reserve room for both, and resizeEvent places them in that room. Editor signals drive the rest:
 * a change in block count resizes the gutter, update requests scroll or repaint it, and cursor
 * moves refresh the footer. The gutter draws nothing itself and hands its paint events to
 * paintGutter.
 */
#include "platform/querybuilder/SqlTextEditor.h"

#include "platform/querybuilder/SqlHighlighter.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace platform::querybuilder {

class SqlEditorGutter : public QWidget {
public:
    explicit SqlEditorGutter(SqlTextEditor* editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->gutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintGutter(event); }

private:
    SqlTextEditor* m_editor;
};

SqlTextEditor::SqlTextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("SqlTextEditor"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    // The highlighter is created with the document as its Qt parent, so the document owns it.
    m_highlighter = new SqlHighlighter(document());
    m_gutter = new SqlEditorGutter(this);
    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setObjectName(QStringLiteral("SqlTextEditorFooter"));
    m_footer->setContentsMargins(4, 1, 4, 1);
    m_footer->setAutoFillBackground(true);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMargins(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) { updateGutter(r, dy); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateFooter(); });
    // Called once here so that margins and footer are right before any signal fires.
    updateMargins();
    updateFooter();
}

// Leaves room for the digits of the highest line number, never fewer than three, plus 8 pixels.
// Example: 1234 lines loop through 1234, 123 and 12 to give 4 digits.
int SqlTextEditor::gutterWidth() const
{
    int digits = 1;
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

QString SqlTextEditor::footerText() const
{
    const QTextCursor c = textCursor();
    return QStringLiteral("Linha %1, Coluna %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1);
}

void SqlTextEditor::updateMargins()
{
    setViewportMargins(gutterWidth(), 0, 0, m_footer->sizeHint().height());
}

void SqlTextEditor::updateGutter(const QRect& rect, int dy)
{
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    // An update covering the whole viewport also recomputes the margins.
    if (rect.contains(viewport()->rect()))
        updateMargins();
}

void SqlTextEditor::updateFooter()
{
    m_footer->setText(footerText());
}

void SqlTextEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    const int footer = m_footer->sizeHint().height();
    // The gutter stops above the footer. The footer starts at bottom minus height plus 1 because
    // QRect::bottom is inclusive.
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height() - footer));
    m_footer->setGeometry(QRect(cr.left(), cr.bottom() - footer + 1, cr.width(), footer));
}

void SqlTextEditor::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; translating by contentOffset moves it into
    // viewport coordinates, so the numbers line up with the text.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    // Walks from the first visible block and stops once past the area being repainted. Blocks
    // above that area are not drawn but still advance top.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

} // namespace platform::querybuilder
