#pragma once
#include <QPlainTextEdit>

class QLabel;

namespace platform::querybuilder {

class SqlHighlighter;

// The SQL text editor: fixed-pitch font, colouring of keywords, strings, numbers and comments,
// line numbers in a gutter on the left and the cursor's line and column in a footer.
class SqlTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SqlTextEditor(QWidget* parent = nullptr);

    QString sqlText() const { return toPlainText(); }
    void setSqlText(const QString& text) { setPlainText(text); }

    SqlHighlighter* highlighter() const { return m_highlighter; }
    QString footerText() const; // "Linha L, Coluna C"
    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SqlEditorGutter;
    void paintGutter(QPaintEvent* event);
    void updateMargins();
    void updateGutter(const QRect& rect, int dy);
    void updateFooter();

    SqlHighlighter* m_highlighter;
    QWidget* m_gutter;
    QLabel* m_footer;
};

} // namespace platform::querybuilder
