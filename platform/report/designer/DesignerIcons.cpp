/*
 * Draws the designer's tool-bar icons with QPainter. Each action name maps to an optional theme
 * icon name and a drawing on a 32 by 32 grid. designerIcon looks the name up, renders the drawing
 * at 16, 24 and 32 pixels by scaling that grid, and returns the theme's icon when a theme name is
 * given, with the drawn one as its fallback. The page, arrow, curved and letter helpers draw
 * shapes that several drawings share.
 */
#include "platform/report/designer/DesignerIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace platform::report {

namespace {

using Draw = std::function<void(QPainter&)>;

// Drawings on a 32 x 32 grid, in the tool bar's text colour with one accent.
const QColor ink(60, 60, 60);
// The single accent colour, used beside ink for highlights such as arrows, lenses and bars.
const QColor accent(30, 110, 200);

// A sheet with its top-right corner cut off from (20,3) to (26,9), drawn under the preview and
// page-setup icons.
void page(QPainter& p)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(7, 3), QPoint(20, 3), QPoint(26, 9), QPoint(26, 29), QPoint(7, 29)}));
}

// A block arrow with a head from x 5 to 27 and a shaft 8 units wide (x 12 to 20). The down arrow
// is the up arrow mirrored about y = 16, so the tip at y 4 moves to y 28.
void arrow(QPainter& p, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    if (up)
        p.drawPolygon(QPolygon({QPoint(16, 4), QPoint(27, 16), QPoint(20, 16), QPoint(20, 28), QPoint(12, 28),
                                QPoint(12, 16), QPoint(5, 16)}));
    else
        p.drawPolygon(QPolygon({QPoint(16, 28), QPoint(27, 16), QPoint(20, 16), QPoint(20, 4), QPoint(12, 4),
                                QPoint(12, 16), QPoint(5, 16)}));
}

// A curve with a filled arrowhead at its start. back points left, for undo; the other branch is
// its mirror image about x = 16 (8 becomes 24, 3 becomes 29). The pen is removed before the head
// so the head has no outline.
void curved(QPainter& p, bool back)
{
    QPainterPath path;
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    if (back) {
        path.moveTo(8, 12);
        path.cubicTo(14, 4, 28, 8, 26, 22);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(13, 7), QPoint(8, 17)}));
    } else {
        path.moveTo(24, 12);
        path.cubicTo(18, 4, 4, 8, 6, 22);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPolygon(QPolygon({QPoint(29, 8), QPoint(19, 7), QPoint(24, 17)}));
    }
}

// Draws bold text centred on the whole grid at the given pixel size. It leaves the painter's font
// and pen changed for whatever the caller draws next.
void letter(QPainter& p, const QString& text, int size)
{
    QFont f = p.font();
    f.setPixelSize(size);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, text);
}

// Built once, on first use. An entry with nullptr as its theme name always uses its own drawing.
const QHash<QString, std::pair<const char*, Draw>>& drawings()
{
    static const QHash<QString, std::pair<const char*, Draw>> all = {
        {QStringLiteral("actOpen"), {"document-open", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(240, 200, 90));
             p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(12, 8), QPoint(15, 11), QPoint(29, 11), QPoint(29, 27),
                                     QPoint(3, 27)}));
         }}},
        {QStringLiteral("actSave"), {"document-save", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(accent);
             p.drawRect(4, 4, 24, 24);
             p.setBrush(Qt::white);
             p.drawRect(9, 4, 14, 9);
             p.drawRect(8, 18, 16, 10);
         }}},
        {QStringLiteral("actPreview"), {"document-print-preview", [](QPainter& p) {
             page(p);
             p.setPen(QPen(accent, 3));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPoint(15, 16), 6, 6);
             p.drawLine(19, 20, 27, 28);
         }}},
        {QStringLiteral("actUndo"), {"edit-undo", [](QPainter& p) { curved(p, true); }}},
        {QStringLiteral("actRedo"), {"edit-redo", [](QPainter& p) { curved(p, false); }}},
        {QStringLiteral("actCut"), {"edit-cut", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(Qt::NoBrush);
             p.drawLine(9, 4, 21, 22);
             p.drawLine(23, 4, 11, 22);
             p.setPen(QPen(accent, 2));
             p.drawEllipse(QPoint(9, 25), 4, 4);
             p.drawEllipse(QPoint(23, 25), 4, 4);
         }}},
        {QStringLiteral("actCopy"), {"edit-copy", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(Qt::white);
             p.drawRect(4, 4, 16, 19);
             p.setBrush(QColor(220, 232, 248));
             p.drawRect(12, 10, 16, 19);
         }}},
        {QStringLiteral("actPaste"), {"edit-paste", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(200, 160, 100));
             p.drawRect(5, 6, 20, 23);
             p.setBrush(Qt::white);
             p.drawRect(11, 3, 8, 6);
             p.drawRect(13, 13, 15, 16);
         }}},
        {QStringLiteral("actDelete"), {"edit-delete", [](QPainter& p) {
             p.setPen(QPen(QColor(200, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(8, 8, 24, 24);
             p.drawLine(24, 8, 8, 24);
         }}},
        {QStringLiteral("actAddMasterData"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(220, 232, 248));
             p.drawRect(3, 9, 26, 14);
             p.setPen(QPen(accent, 3));
             p.drawLine(16, 1, 16, 8);
             p.drawLine(12, 5, 20, 5);
         }}},
        {QStringLiteral("actBandUp"), {"go-up", [](QPainter& p) { arrow(p, true); }}},
        {QStringLiteral("actBandDown"), {"go-down", [](QPainter& p) { arrow(p, false); }}},
        {QStringLiteral("actInsertText"), {nullptr, [](QPainter& p) { letter(p, QStringLiteral("A"), 24); }}},
        {QStringLiteral("actInsertLine"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(5, 27, 27, 5);
         }}},
        {QStringLiteral("actInsertRectangle"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(220, 232, 248));
             p.drawRect(4, 8, 24, 16);
         }}},
        {QStringLiteral("actInsertPicture"), {"insert-image", [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(210, 235, 255));
             p.drawRect(3, 5, 26, 22);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(60, 150, 60));
             p.drawPolygon(QPolygon({QPoint(4, 26), QPoint(13, 13), QPoint(20, 22), QPoint(24, 17), QPoint(28, 26)}));
             p.setBrush(QColor(240, 190, 40));
             p.drawEllipse(QPoint(22, 11), 3, 3);
         }}},
        {QStringLiteral("actInsertCheckBox"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(Qt::white);
             p.drawRect(5, 5, 22, 22);
             p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
             p.drawPolyline(QPolygon({QPoint(9, 16), QPoint(14, 22), QPoint(23, 9)}));
         }}},
        {QStringLiteral("actInsertRichText"), {nullptr, [](QPainter& p) {
             letter(p, QStringLiteral("R"), 20);
             p.setPen(QPen(accent, 3));
             p.drawLine(6, 28, 26, 28);
         }}},
        {QStringLiteral("actInsertBarcode"), {nullptr, [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             int x = 4;
             // Each bar is followed by a one-unit gap. The ten widths sum to 18, so the bars run
             // from x 4 to x 31, just inside the grid.
             for (int w : {2, 1, 3, 1, 2, 2, 1, 3, 1, 2}) {
                 p.drawRect(x, 6, w, 20);
                 x += w + 1;
             }
         }}},
        {QStringLiteral("actInsertChart"), {nullptr, [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(accent);
             p.drawRect(5, 16, 5, 12);
             p.drawRect(13, 8, 5, 20);
             p.drawRect(21, 12, 5, 16);
             p.setPen(QPen(ink, 2));
             p.drawLine(3, 29, 29, 29);
         }}},
        {QStringLiteral("actInsertCrossTab"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(Qt::white);
             p.drawRect(3, 5, 26, 22);
             p.drawLine(3, 12, 29, 12);
             p.drawLine(3, 19, 29, 19);
             p.drawLine(12, 5, 12, 27);
             p.drawLine(20, 5, 20, 27);
         }}},
        {QStringLiteral("actQueries"), {nullptr, [](QPainter& p) {
             p.setPen(QPen(ink, 2));
             p.setBrush(QColor(220, 232, 248));
             // The body covers the lower half of the top ellipse, and the bottom ellipse is drawn
             // over the body, which gives a drum.
             p.drawEllipse(6, 3, 20, 8);
             p.drawRect(6, 7, 20, 18);
             p.drawEllipse(6, 21, 20, 8);
         }}},
        {QStringLiteral("actAddDialogPage"), {nullptr, [](QPainter& p) {
             // a window with its title bar, a field and an OK button
             p.setPen(QPen(ink, 2));
             p.setBrush(Qt::white);
             p.drawRect(4, 5, 24, 22);
             p.setBrush(accent);
             p.drawRect(4, 5, 24, 5);
             // A thinner pen for the field and the button, so they read as smaller than the window
             // frame.
             p.setPen(QPen(ink, 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawRect(8, 13, 16, 4);
             p.setBrush(QColor(200, 200, 200));
             p.drawRect(16, 20, 8, 4);
         }}},
        {QStringLiteral("actPageSetup"), {"document-properties", [](QPainter& p) {
             page(p);
             p.setPen(QPen(accent, 2));
             // Three lines of text on the page, at y 12, 17 and 22.
             for (int y : {12, 17, 22})
                 p.drawLine(11, y, 22, y);
         }}},
    };
    return all;
}

QPixmap drawn(const Draw& draw, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid onto the pixmap: at 16 pixels each unit is half a pixel, and at 24
    // pixels three quarters.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pixmap;
}

} // namespace

QIcon designerIcon(const QString& actionName)
{
    const auto it = drawings().constFind(actionName);
    if (it == drawings().constEnd())
        return QIcon();
    QIcon own;
    // One pixmap for each common tool-bar size, so Qt can pick a sharp one instead of scaling a
    // single one.
    for (int size : {16, 24, 32})
        own.addPixmap(drawn(it->second, size));
    // QIcon::fromTheme returns the drawn icon when the theme has no icon of that name.
    return it->first ? QIcon::fromTheme(QString::fromLatin1(it->first), own) : own;
}

} // namespace platform::report
