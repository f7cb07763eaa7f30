/*
 * Lays out report bands on prepared pages: it opens and closes pages with their title, header,
 * reprinted bands and footer, works out each band's texts and grown heights, and places its
 * objects either whole or split over page breaks. showBand evaluates a band into buffers chosen by
 * m_depth, then places it or hands it to placeSplit, which calls newPage between parts. When a
 * handler is set, finishPage either gives a closed page to it and reuses the page's text vector,
 * or packs the texts into bytes that unpack later rebuilds. Texts that wait for the page count are
 * noted in m_deferred and filled in by resolveDeferred.
 */
#include "platform/report/ReportPreparation.h"

#include <cstring>
#include <utility>

namespace platform::report::detail {

void Preparation::startPage()
{
    PreparedPage page;
    page.size = m_pageSize;
    // The spare vector is a text list taken from a page already handed over or packed; clearing it
    // keeps its capacity, and reserve grows that to the largest text count seen on a closed page.
    page.texts = std::move(m_spareTexts);
    page.texts.clear();
    page.texts.reserve(m_textsPerPage);
    m_out.pages.append(std::move(page));
    m_pageOpen = true;
    // Pages are numbered from 1: after the append, the count equals the new page's index plus one.
    m_ctx.page = m_out.pages.size();
    if (m_pageStart)
        m_pageStart(m_ctx.page);
    m_ctx.resetAggregates(ReportContext::pageReset);
    m_y = m_top;
    // The title goes only on the first page.
    if (m_out.pages.size() == 1 && m_title) {
        // A title taller than the first page goes on over the next ones, below their page headers.
        const double header = m_pageHeader ? toPoints(m_pageHeader->band->height) : 0;
        // The room compared is what lies between m_y and the footer, less the page header, so a
        // first page with a 40 pt header gives the title 40 pt less.
        if (measure(*m_title) > m_footerTop - m_y - header + fitTolerance) {
            if (m_pageHeader)
                showBand(*m_pageHeader, false);
            // m_contentTop is set before the title, so showBand does not find the page full of
            // content and start a new one; the title is split in place, and the reprinted bands
            // are skipped on this page.
            m_contentTop = m_y;
            showBand(*m_title);
            return;
        }
        // A title that fits goes above the page header.
        showBand(*m_title, false);
    }
    if (m_pageHeader)
        showBand(*m_pageHeader, false);
    // m_reprint holds indexes into m_bands of bands repeated under the header of each new page.
    for (int b : m_reprint)
        showBand(m_bands[b], false);
    // showBand and placeSplit compare m_y with m_contentTop to tell whether any band content is on
    // the page yet.
    m_contentTop = m_y;
}

void Preparation::finishPage()
{
    // Calling this with no open page does nothing.
    if (!m_pageOpen)
        return;
    if (m_pageFooter) {
        // The footer always sits at m_footerTop, however far the content went.
        m_y = m_footerTop;
        showBand(*m_pageFooter, false);
    }
    m_pageOpen = false;
    const int p = m_out.pages.size() - 1;
    // This count sets the reserve for the texts of later pages.
    m_textsPerPage = qMax(m_textsPerPage, int(m_out.pages[p].texts.size()));
    // Without a handler every page stays whole in m_out.
    if (!m_handler)
        return;
    // A page whose texts still wait on the page count, or one with an earlier page not yet handed
    // over, is packed; pages go to the handler only in order, each once its deferred texts are
    // resolved.
    const bool waits = m_deferredNext < m_deferred.size() && m_deferred.last().page == p;
    if (!waits && m_emitted == p)
        handOver(p);
    else
        pack(p);
}

// Passes page p to the handler, then empties it except for its size, keeping its text vector as
// spare storage for the next page; m_emitted becomes the next page to hand over.
void Preparation::handOver(int p)
{
    m_handler(m_out, p);
    PreparedPage& page = m_out.pages[p];
    m_spareTexts = std::move(page.texts);
    const QSizeF size = page.size;
    page = PreparedPage();
    page.size = size;
    m_emitted = p + 1;
}

// Writes the texts of page p to m_packed[p] as records: a rect of four floats, a style index and a
// length whose top bit marks Latin-1, the value when its type is not Text, and then the characters
// as one byte each or as UTF-16 units. Styles are shared across pages through m_styles and
// m_styleIndex, so the same font, colour and alignment are stored only once.
void Preparation::pack(int p)
{
    PreparedPage& page = m_out.pages[p];
    // The comma expression grows m_packed to p + 1 entries when it is shorter.
    QByteArray& out = m_packed.size() > p ? m_packed[p] : (m_packed.resize(p + 1), m_packed[p]);
    qsizetype bytes = 0;
    for (const TextItem& t : page.texts)
        bytes += 24 + 2 * t.text.size();
    out.reserve(bytes);
    for (const TextItem& t : page.texts) {
        const TextStyle style{t.font, t.color.rgba(), t.alignment, t.wordWrap, t.valueType, t.valueFormat};
        auto it = m_styleIndex.constFind(style);
        if (it == m_styleIndex.constEnd()) {
            // The new index is the current count, so it matches the style's position after the
            // append.
            it = m_styleIndex.insert(style, m_styles.size());
            m_styles.append(style);
        }
        const float rect[4] = {float(t.rect.x()), float(t.rect.y()), float(t.rect.width()), float(t.rect.height())};
        bool latin1 = true;
        // An empty text counts as Latin-1 and writes no characters.
        for (QChar ch : t.text)
            latin1 = latin1 && ch.unicode() < 0x100;
        // Bit 31 flags Latin-1, so unpack masks it off to get the length.
        const quint32 head[2] = {quint32(*it), quint32(t.text.size()) | (latin1 ? 0x80000000u : 0)};
        out.append(reinterpret_cast<const char*>(rect), sizeof rect);
        out.append(reinterpret_cast<const char*>(head), sizeof head);
        // The value type is part of the style key, so unpack reads these bytes under the same
        // condition.
        if (t.valueType != ValueType::Text)
            out.append(reinterpret_cast<const char*>(&t.value), sizeof t.value);
        if (latin1)
            out.append(t.text.toLatin1());
        else
            out.append(reinterpret_cast<const char*>(t.text.utf16()), 2 * t.text.size());
    }
    out.squeeze();
    // The text vector becomes spare storage, while the rects, lines and images stay on the page
    // with their extra capacity released.
    m_spareTexts = std::move(page.texts);
    page.texts = QVector<TextItem>();
    page.rects.squeeze();
    page.lines.squeeze();
    page.images.squeeze();
}

// Rebuilds the texts of page p from its packed bytes and the shared styles, replacing whatever
// page.texts held.
void Preparation::unpack(int p)
{
    // A page that was never packed, or that had no texts, leaves nothing to restore.
    if (p >= m_packed.size() || m_packed[p].isEmpty())
        return;
    // The slot is emptied, so a second call for the same page does nothing.
    const QByteArray data = std::exchange(m_packed[p], QByteArray());
    PreparedPage& page = m_out.pages[p];
    page.texts = std::move(m_spareTexts);
    page.texts.clear();
    const char* at = data.constData();
    const char* end = at + data.size();
    while (at < end) {
        float rect[4];
        quint32 head[2];
        // Records follow Latin-1 texts of any length, so they may start at odd offsets; memcpy
        // reads them without assuming alignment.
        std::memcpy(rect, at, sizeof rect);
        std::memcpy(head, at + sizeof rect, sizeof head);
        at += sizeof rect + sizeof head;
        const int length = int(head[1] & 0x7fffffffu);
        const TextStyle& style = m_styles[int(head[0])];
        TextItem t;
        t.rect = QRectF(rect[0], rect[1], rect[2], rect[3]);
        // The value is present exactly when pack wrote it, as both test the same style's type.
        if (style.valueType != ValueType::Text) {
            std::memcpy(&t.value, at, sizeof t.value);
            at += sizeof t.value;
        }
        if (head[1] & 0x80000000u) {
            t.text = QString::fromLatin1(at, length);
            at += length;
        } else {
            t.text = QString(reinterpret_cast<const QChar*>(at), length);
            at += 2 * length;
        }
        t.font = style.font;
        t.color = QColor::fromRgba(style.color);
        t.alignment = style.alignment;
        t.wordWrap = style.wordWrap;
        t.valueType = style.valueType;
        t.valueFormat = style.valueFormat;
        page.texts.append(std::move(t));
    }
}

// Builds the displayed text of a compiled object for a band; value, when given, is reset and is
// filled only for one-expression texts with a typed result. parts, when given, receives each
// piece's string, deferred pieces included as empty strings, so that resolveDeferred can find
// piece k's text at index k.
QString Preparation::objectText(const CompiledObject& c, const Band& band, QStringList* parts, TextValue* value)
{
    const ReportObject& o = *c.object;
    if (value)
        *value = TextValue();
    // A constant object shows its first literal, or nothing when it has no pieces.
    if (c.constant)
        return c.pieces.isEmpty() ? QString() : c.pieces.first().literal;
    // The one-expression path leaves out deferred objects, which need parts, and rich text, which
    // needs escaping.
    if (c.pieces.size() == 1 && !c.deferred && o.kind != ObjectKind::RichText) {
        if (!value)
            return displayText(evaluate(c.pieces.first().expression, band, &o), o.format);
        // A text that is one value keeps it (for spreadsheets).
        DisplayedValue shown = displayValue(evaluate(c.pieces.first().expression, band, &o), o.format);
        // The format is stored as an index from m_out.valueFormatIndex; plain text results leave
        // value as reset.
        if (shown.type != ValueType::Text)
            *value = TextValue{shown.type, m_out.valueFormatIndex(shown.format), shown.value};
        return std::move(shown.text);
    }
    QString text;
    for (const Piece& p : c.pieces) {
        QString s;
        if (!p.isExpression)
            s = p.literal;
        else if (!p.deferred)
            s = displayText(evaluate(p.expression, band, &o), o.format);
        // Only expression results are escaped in rich text, so that they show as text, while
        // literals keep their markup.
        if (p.isExpression && o.kind == ObjectKind::RichText)
            s = s.toHtmlEscaped();
        if (parts)
            parts->append(s);
        text += s;
    }
    return text;
}

// Evaluates the texts of a band and the heights of its objects; returns the band's height.
double Preparation::evaluateBand(const CompiledBand& cb, BandBuffers& buffers)
{
    QVector<QString>& texts = buffers.texts;
    QVector<TextValue>& values = buffers.values;
    QVector<double>& heights = buffers.heights;
    QVector<QStringList>& deferredParts = buffers.deferredParts;
    const Band& band = *cb.band;
    const int n = cb.objects.size();
    // The buffers are reused between calls at the same depth and resized to the object count.
    texts.resize(n);
    values.resize(n);
    heights.resize(n);
    buffers.tops.resize(n);
    // deferredParts is sized only when some object is deferred; otherwise it stays empty and
    // callers read it with value(i), which yields an empty list.
    deferredParts.clear();
    // The band's height starts at its design height and only grows.
    double height = toPoints(band.height);
    bool grown = false;
    for (int i = 0; i < n; ++i) {
        const CompiledObject& c = cb.objects[i];
        const ReportObject& o = *c.object;
        heights[i] = toPoints(o.height);
        buffers.tops[i] = toPoints(o.top);
        if (o.kind != ObjectKind::Text) {
            // Kinds after Picture in ObjectKind's order go to evaluateAdded, which fills the text
            // and height and reports growth; the other non-text kinds keep their design height.
            if (o.kind > ObjectKind::Picture) {
                QStringList* parts = nullptr;
                if (c.deferred) {
                    if (deferredParts.isEmpty())
                        deferredParts.resize(n);
                    parts = &deferredParts[i];
                }
                // evaluateAdded is written first in the or, so it runs even when an earlier object
                // grew.
                grown = evaluateAdded(c, band, texts[i], heights[i], height, parts) || grown;
            }
            continue;
        }
        if (c.deferred) {
            if (deferredParts.isEmpty())
                deferredParts.resize(n);
            texts[i] = objectText(c, band, &deferredParts[i], &values[i]);
        } else {
            texts[i] = objectText(c, band, nullptr, &values[i]);
        }
        if (o.growToFit) {
            const double width = toPoints(o.width);
            // A width of -1 lays the text out without wrapping.
            const auto& layout =
                m_cache.layout(texts[i], m_out.fonts[c.font], o.wordWrap ? width : -1.0, o.hAlign == HAlign::Justify);
            if (layout.height > heights[i]) {
                heights[i] = layout.height;
                // For example, a text at top 10 laid out 30 pt high in a 25 pt band makes the band
                // 40 pt.
                height = qMax(height, toPoints(o.top) + layout.height);
                grown = true;
            }
        }
    }
    // Only when something grew are the objects below moved by arrange, which needs the byTop
    // order.
    if (grown && !cb.byTop.isEmpty())
        height = qMax(height, arrange(cb, buffers));
    return height;
}

// Objects below a text that grew move down with its bottom (and with whatever moved what
// is above them); objects beside it whose bottom lines up with its bottom stretch with it.
// Returns the band's height down to the lowest object.
double Preparation::arrange(const CompiledBand& cb, BandBuffers& b)
{
    const int n = cb.objects.size();
    constexpr double tol = 0.05; // points: edges this close line up
    m_growth.resize(n);
    m_shift.resize(n);
    // Taking the min and max keeps top above bottom for objects with a negative height, such as
    // lines drawn upward.
    auto top = [&](int i) {
        const ReportObject& o = *cb.objects[i].object;
        return toPoints(qMin(o.top, o.top + o.height));
    };
    auto bottom = [&](int i) {
        const ReportObject& o = *cb.objects[i].object;
        return toPoints(qMax(o.top, o.top + o.height));
    };
    auto across = [&](int i, int j) { // horizontal extents overlap
        const ReportObject &a = *cb.objects[i].object, &c = *cb.objects[j].object;
        return a.left < c.left + c.width && c.left < a.left + a.width;
    };
    for (int i = 0; i < n; ++i) {
        // Growth starts as the evaluated height less the design height, so it is zero for objects
        // that did not grow.
        m_growth[i] = b.heights[i] - toPoints(cb.objects[i].object->height);
        m_shift[i] = 0;
    }
    // Stretching in the second loop changes growth, which the next pass's shifts then take in; two
    // passes reach that far and no further.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < n; ++k) {
            // Objects earlier in byTop are the ones that can lie above; i moves by the largest
            // shift plus growth among those ending above it that overlap it across. For example, a
            // text at 0 to 20 that grew by 15 moves an object at 25 below it down by 15.
            const int i = cb.byTop[k];
            double shift = 0;
            for (int m = 0; m < k; ++m) {
                const int j = cb.byTop[m];
                if (bottom(j) <= top(i) + tol && across(i, j))
                    shift = qMax(shift, m_shift[j] + m_growth[j]);
            }
            m_shift[i] = shift;
        }
        for (int i = 0; i < n; ++i) {
            const ReportObject& o = *cb.objects[i].object;
            // Objects that grow with their content, pictures and upward lines do not stretch.
            if (growsWithContent(o) || o.kind == ObjectKind::Picture ||
                (o.kind == ObjectKind::Line && o.height < 0))
                continue;
            for (int j = 0; j < n; ++j)
                if (j != i && m_growth[j] > 0 && qAbs(bottom(j) - bottom(i)) <= tol && top(j) < bottom(i) &&
                    top(i) < bottom(j))
                    m_growth[i] = qMax(m_growth[i], m_shift[j] + m_growth[j] - m_shift[i]);
        }
    }
    double height = 0;
    for (int i = 0; i < n; ++i) {
        b.tops[i] += m_shift[i];
        b.heights[i] = toPoints(cb.objects[i].object->height) + m_growth[i];
        // This is the lowest moved bottom; evaluateBand keeps the larger of it and the design
        // height.
        height = qMax(height, bottom(i) + m_shift[i] + m_growth[i]);
    }
    return height;
}

// The height a band would take here.
double Preparation::measure(const CompiledBand& cb)
{
    // measure does not raise m_depth, so its results stay in this slot only until the next band is
    // evaluated at the same depth.
    if (m_depth >= m_buffers.size())
        m_buffers.resize(m_depth + 1);
    return evaluateBand(cb, m_buffers[m_depth]);
}

void Preparation::showBand(const CompiledBand& cb, bool mayBreak)
{
    if (m_depth >= m_buffers.size())
        m_buffers.resize(m_depth + 1);
    // The slot is taken before the depth goes up, so bands shown from within this call, such as
    // the footer and header shown by newPage, use the next slot instead of overwriting these
    // buffers.
    BandBuffers& buffers = m_buffers[m_depth];
    // The guard puts m_depth back on each return, including the early one after a split.
    struct Depth {
        int& d;
        explicit Depth(int& d) : d(d) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);
    double height = evaluateBand(cb, buffers);
    if (mayBreak && m_y + height > m_footerTop + fitTolerance) {
        // A band that fits on a page of its own starts one; a taller one is split from here.
        const double pageRoom = m_footerTop - m_top - (m_pageHeader ? toPoints(m_pageHeader->band->height) : 0);
        // A new page is started only if the band fits on one and this page already holds content;
        // otherwise a fresh page would gain nothing, and the band is split from here.
        if (height <= pageRoom + fitTolerance && m_y > m_contentTop + fitTolerance) {
            newPage();
            // Again on the new page: texts may show the page number.
            height = evaluateBand(cb, buffers);
        }
        // A band still too tall is split, even on a new page.
        if (m_y + height > m_footerTop + fitTolerance) {
            noteOutline(cb);
            placeSplit(cb, buffers, height);
            return;
        }
    }
    noteOutline(cb);
    place(cb, buffers);
    // The next band starts below this one.
    m_y += height;
}

// Decides whether an object can be split over pages line by line, and gives each line's top and
// bottom in band positions (offset by top), with text start offsets for texts. Plain rectangles,
// texts and rich texts that are not deferred, and compiled cross-tabs can be split; any other
// object is moved whole.
Preparation::TextLines Preparation::textLines(const CompiledObject& c, const QString& text, double top, double height)
{
    TextLines out;
    const ReportObject& o = *c.object;
    out.split = (o.kind == ObjectKind::Rectangle && !o.gradient.isSet()) ||
                ((o.kind == ObjectKind::Text || o.kind == ObjectKind::RichText) && !c.deferred) ||
                (o.kind == ObjectKind::CrossTab && c.crossTab);
    if (o.kind == ObjectKind::CrossTab && out.split) {
        out.table = c.crossTabLines.get();
        const double h = out.table->rowHeight;
        // Cross-tab rows have a fixed height, so row k spans top + k*h to top + (k+1)*h; with h 12
        // and top 40, row 2 spans 64 to 76.
        for (int k = 0; k < out.table->lines.size(); ++k) {
            out.tops << top + k * h;
            out.bottoms << top + (k + 1) * h;
        }
        return out;
    }
    // Rectangles and empty texts split but have no lines, so only their frame is cut.
    if (!out.split || text.isEmpty())
        return out;
    if (o.kind == ObjectKind::RichText) {
        const RichTextLines rich = richTextLines(text, toPoints(o.width));
        for (int k = 0; k < rich.tops.size(); ++k) {
            // The first line is always kept, even when it lies below the object's height.
            if (k > 0 && rich.tops[k] > height + 0.5)
                break; // below the object: never drawn
            out.tops << top + rich.tops[k];
            out.bottoms << top + rich.bottoms[k];
            out.starts << rich.starts[k];
        }
        out.text = text;
        out.end = rich.end;
        return out;
    }
    out.text = text;
    // CRLF becomes LF before layout, so the line starts and lengths index into out.text, which
    // placePart later cuts with mid.
    out.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const auto& layout = m_cache.layout(out.text, m_out.fonts[c.font], o.wordWrap ? toPoints(o.width) : -1.0,
                                        o.hAlign == HAlign::Justify);
    for (int k = 0; k < layout.lines.size(); ++k) {
        const auto& line = layout.lines[k];
        if (k > 0 && line.top > height + 0.5)
            break; // below the object: never drawn
        // A line ends where the next one starts; the last one ends at the layout's height.
        const double bottom = k + 1 < layout.lines.size() ? layout.lines[k + 1].top : layout.height;
        out.tops << top + line.top;
        out.bottoms << top + bottom;
        out.starts << line.start;
        out.lengths << line.length;
    }
    return out;
}

// What moved down at a page break moves the objects below it that have not started yet
// (overlapping it across) as far.
void Preparation::pushBelow(const CompiledBand& cb, const BandBuffers& b, QVector<SplitState>& state, double cut)
{
    const int n = cb.objects.size();
    constexpr double tol = 0.05;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            // Objects that already start on this page stay where they are.
            if (b.tops[i] + state[i].delta < cut - fitTolerance)
                continue; // already begun on this page
            const ReportObject& a = *cb.objects[i].object;
            for (int j = 0; j < n; ++j) {
                const ReportObject& o = *cb.objects[j].object;
                // i takes the larger delta of an object j that ends above it and overlaps it
                // across; the two passes let this carry through chains of objects.
                if (j != i && state[j].delta > state[i].delta && b.tops[j] + b.heights[j] <= b.tops[i] + tol &&
                    a.left < o.left + o.width && o.left < a.left + a.width) {
                    state[i].delta = state[j].delta;
                    state[i].movedFrom = 0; // the whole of it
                }
            }
        }
}

// Places what of the band lies in [from, to) (effective positions), at m_y.
void Preparation::placePart(const CompiledBand& cb, const BandBuffers& b, const QVector<TextLines>& lines,
                            QVector<SplitState>& state, double from, double to, bool first, bool last)
{
    PreparedPage& page = m_out.pages.last();
    const int pageIndex = m_out.pages.size() - 1;
    // A page position is an effective band position plus shift.
    const double shift = m_y - from; // effective position to page position
    auto startsHere = [&](double top) {
        // The first part also takes objects above from, and the last part also takes those below
        // to.
        return (first || top >= from - fitTolerance) && (last || top < to - fitTolerance);
    };
    auto one = [&](int i) {
        const CompiledObject& c = cb.objects[i];
        const ReportObject& o = *c.object;
        SplitState& st = state[i];
        const double top = b.tops[i], bottom = top + b.heights[i] + st.delta;
        // An object that cannot be split is placed whole in the part where its moved top falls.
        if (!lines[i].split) {
            if (!startsHere(top + st.delta))
                return;
            const double savedY = m_y;
            // placeOne places tops relative to m_y, so m_y is set to give top + delta + shift.
            m_y = shift + st.delta; // placeOne puts band-relative positions below m_y
            placeOne(page, pageIndex, c, b.deferredParts.value(i), b.texts[i], b.values[i], b.tops[i], b.heights[i]);
            m_y = savedY;
            return;
        }
        const double x = m_left + toPoints(o.left), w = toPoints(o.width);
        const double objectTop = top + (st.next == 0 ? st.deltaOf(0) : 0);
        // Each part's frame is clipped to [from, to), except the last part's, which runs to the
        // object's bottom.
        const double partTop = qMax(objectTop, from), partBottom = last ? bottom : qMin(bottom, to);
        if (partBottom > partTop + fitTolerance && o.kind != ObjectKind::CrossTab)
            placeFrame(page, QRectF(x, partTop + shift, w, partBottom - partTop), o);
        // Rectangles and other kinds only draw their frame.
        if (o.kind != ObjectKind::Text && o.kind != ObjectKind::RichText && o.kind != ObjectKind::CrossTab)
            return;
        const TextLines& t = lines[i];
        const int firstLine = st.next;
        int lastLine = firstLine - 1;
        // Lines whose moved top is before to belong to this part; the last part takes all that
        // remain.
        while (lastLine + 1 < t.tops.size() &&
               (last || t.tops[lastLine + 1] + st.deltaOf(lastLine + 1) < to - fitTolerance))
            ++lastLine;
        if (lastLine < firstLine)
            return;
        // st.next records where the next part carries on.
        st.next = lastLine + 1;
        if (t.table) {
            const double h = t.table->rowHeight;
            // placeSplit requests a header repeat at a line; removeOne uses that request once.
            if (st.headersAt.removeOne(firstLine)) { // the column headers of its block again, just above
                const int blockStart = firstLine - t.table->lines[firstLine].row;
                // The repeated headers fill the room that placeSplit added to the delta right
                // above the line.
                const double headerTop = t.tops[firstLine] + st.deltaOf(firstLine) - t.table->headerRows * h;
                for (int k = 0; k < t.table->headerRows; ++k)
                    placeCrossTabLine(m_out, page, QPointF(x, headerTop + k * h + shift), o, *c.crossTab, *t.table,
                                      blockStart + k);
            }
            for (int k = firstLine; k <= lastLine; ++k)
                placeCrossTabLine(m_out, page, QPointF(x, t.tops[k] + st.deltaOf(k) + shift), o, *c.crossTab,
                                  *t.table, k);
            return;
        }
        // A text shown whole keeps its own text, alignment and typed value.
        const bool whole = firstLine == 0 && lastLine == t.tops.size() - 1;
        const double textTop = firstLine == 0 ? objectTop : t.tops[firstLine] + st.deltaOf(firstLine);
        const double textBottom = qMax(partBottom, t.bottoms[lastLine] + st.deltaOf(lastLine));
        if (o.kind == ObjectKind::RichText) {
            const QRectF rect(x, textTop + shift, w, textBottom - textTop);
            page.richTexts.append({rect, whole ? b.texts[i]
                                               : richTextPart(t.text, t.starts[firstLine],
                                                              lastLine + 1 < t.starts.size() ? t.starts[lastLine + 1]
                                                                                             : t.end)});
            return;
        }
        TextItem item;
        item.rect = QRectF(x, textTop + shift, w, textBottom - textTop);
        if (whole) {
            item.text = b.texts[i];
            item.alignment = c.alignment;
            item.valueType = b.values[i].type;
            item.valueFormat = b.values[i].format;
            item.value = b.values[i].value;
        } else {
            const int start = t.starts[firstLine];
            // The substring runs from the first line's start to the end of the last line, and it
            // is aligned to the top so the lines stay where they were measured.
            item.text = t.text.mid(start, t.starts[lastLine] + t.lengths[lastLine] - start);
            while (!item.text.isEmpty() && item.text.back().isSpace())
                item.text.chop(1);
            item.alignment = (c.alignment & ~int(Qt::AlignVertical_Mask)) | Qt::AlignTop;
        }
        item.font = c.font;
        item.color = o.font.color;
        item.wordWrap = o.wordWrap;
        page.texts.append(item);
    };
    // Order is recorded once a band that needs it reaches the page; from then on, every later
    // object on that page is recorded.
    if (cb.ordered && page.order.isEmpty())
        startOrder(page);
    const bool record = !page.order.isEmpty();
    for (int i = 0; i < cb.objects.size(); ++i) {
        const ItemCounts before = record ? ItemCounts(page) : ItemCounts();
        one(i);
        if (record)
            noteOrder(page, before, cb.objects[i].object->kind);
    }
}

// A band taller than the room left: each page takes what fits of it; a text line, picture
// or line that would be cut goes whole to the next page (with what follows it in its object).
void Preparation::placeSplit(const CompiledBand& cb, const BandBuffers& b, double height)
{
    const int n = cb.objects.size();
    QVector<TextLines> lines(n);
    // Line positions are worked out once for all parts.
    for (int i = 0; i < n; ++i)
        lines[i] = textLines(cb.objects[i], b.texts[i], b.tops[i], b.heights[i]);
    QVector<SplitState> state(n);
    auto used = [&] { // the bottom of the lowest object; empty room below it is not carried over
        double u = 0;
        for (int i = 0; i < n; ++i)
            u = qMax(u, b.tops[i] + b.heights[i] + state[i].delta);
        return u;
    };
    // from is the effective band position where this page's part begins.
    double from = 0;
    bool first = true;
    for (;;) {
        const double room = m_footerTop - m_y;
        // A page that starts with no room at all would follow with another such page, without end.
        if (room <= fitTolerance && m_y <= m_contentTop + fitTolerance)
            fail(QStringLiteral("A banda \"%1\" não cabe em nenhuma página: as margens e as bandas de cabeçalho e "
                                "rodapé da página ocupam toda a altura da página.")
                     .arg(cb.band->name));
        const double u = used();
        // When the rest fits, m_y moves down by the band's remaining height; if that passes the
        // footer, it is clamped to the footer or to the lowest object's bottom, whichever is
        // lower. For example, room 100, rest of objects 90 and rest of band 120 leave m_y at the
        // footer.
        if (u - from <= room + fitTolerance) {
            const double before = m_y;
            placePart(cb, b, lines, state, from, from + room, first, true);
            m_y += qMax(height, u) - from;
            if (m_y > m_footerTop)
                m_y = qMax(m_footerTop, before + u - from);
            return;
        }
        // With negative room, the cut is at from.
        const double cut = from + qMax(room, 0.0);
        for (int i = 0; i < n; ++i) {
            SplitState& st = state[i];
            st.before = st.delta;
            // The largest int here means nothing in the object moved at this cut.
            st.movedFrom = std::numeric_limits<int>::max();
            if (lines[i].split) {
                const TextLines& t = lines[i];
                // The first line that reaches past the cut decides the object's move.
                for (int k = st.next; k < t.tops.size(); ++k) {
                    const double lineTop = t.tops[k] + st.delta, lineBottom = t.bottoms[k] + st.delta;
                    if (lineBottom <= cut + fitTolerance)
                        continue;
                    // A cross-tab body line that starts after from and before the cut moves to the
                    // next page, and room is added for its repeated headers when those headers and
                    // one row fit on an empty page.
                    if (t.table && k > 0 && !t.table->isHeader(k) && lineTop > from + fitTolerance &&
                        lineTop < cut + fitTolerance) {
                        // A cross-tab goes on below its column headers, when they leave room for a line.
                        const double header = t.table->headerRows * t.table->rowHeight;
                        const bool again = header + t.table->rowHeight <= m_footerTop - emptyPageTop() + fitTolerance;
                        if (again)
                            st.headersAt << k;
                        // For example, a cut at 500, a line at 490 and 24 pt of headers add 10 +
                        // 24 = 34 to the delta.
                        st.delta += qMax(0.0, cut - lineTop) + (again ? header : 0);
                        st.movedFrom = k;
                    } else if (lineTop < cut - fitTolerance && lineTop > from + fitTolerance) {
                        // The line's top lands at the cut; later lines keep the same delta, so
                        // they follow it.
                        st.delta += cut - lineTop; // this line and the rest start on the next page
                        st.movedFrom = k;
                    }
                    break; // (a line taller than a whole page stays here, cut by the page end)
                }
            } else {
                // A whole object crossing the cut is moved to the next page unless it starts at
                // from, where moving it would gain nothing; in that case it is cut.
                const double top = b.tops[i] + st.delta, bottom = top + b.heights[i];
                if (top < cut - fitTolerance && bottom > cut + fitTolerance && top > from + fitTolerance)
                    st.delta += cut - top;
            }
        }
        // Objects below those that moved follow them before this part is placed.
        pushBelow(cb, b, state, cut);
        placePart(cb, b, lines, state, from, cut, first, false);
        from = cut;
        first = false;
        // The next pass takes its room from the new page's m_y.
        newPage();
    }
}

// Places every object of a band whole at m_y, noting each one's items in the page's paint order
// once the page records it.
void Preparation::place(const CompiledBand& cb, const BandBuffers& b)
{
    PreparedPage& page = m_out.pages.last();
    const int pageIndex = m_out.pages.size() - 1;
    if (cb.ordered && page.order.isEmpty())
        startOrder(page);
    const bool record = !page.order.isEmpty();
    for (int i = 0; i < cb.objects.size(); ++i) {
        const ItemCounts before = record ? ItemCounts(page) : ItemCounts();
        placeOne(page, pageIndex, cb.objects[i], b.deferredParts.value(i), b.texts[i], b.values[i], b.tops[i], b.heights[i]);
        if (record)
            noteOrder(page, before, cb.objects[i].object->kind);
    }
}

// From here on the page's items are painted in the order they are placed: what is on it
// already keeps the order by kind.
void Preparation::startOrder(PreparedPage& page)
{
    const ItemCounts now(page);
    // Items already on the page are summed into one run per kind, in paintOrderByKind order.
    for (ItemList list : paintOrderByKind)
        if (now.counts[int(list)] > 0)
            page.order.append({list, now.counts[int(list)]});
    // An empty page gets a zero-count entry, so the order is non-empty and recording starts.
    if (page.order.isEmpty())
        page.order.append({ItemList::Rects, 0});
}

// The items one object added, in the order its kind places them.
void Preparation::noteOrder(PreparedPage& page, const ItemCounts& before, ObjectKind kind)
{
    static constexpr ItemList textOrder[] = {ItemList::Gradients, ItemList::Rects, ItemList::Charts,
                                             ItemList::RichTexts, ItemList::Lines, ItemList::Texts,
                                             ItemList::Images};
    static constexpr ItemList pictureOrder[] = {ItemList::Images,    ItemList::Rects,  ItemList::Lines,
                                                ItemList::Texts,     ItemList::Gradients, ItemList::Charts,
                                                ItemList::RichTexts};
    // placeOne adds a picture's image before its frame, and other objects' frames before their
    // texts; these arrays follow that order.
    const ItemList* lists = kind == ObjectKind::Picture ? pictureOrder : textOrder;
    const ItemCounts after(page);
    for (int k = 0; k < itemListCount; ++k) {
        const int list = int(lists[k]);
        const int added = after.counts[list] - before.counts[list];
        if (added <= 0)
            continue;
        // Consecutive items of the same kind merge into one run.
        if (!page.order.isEmpty() && page.order.last().list == lists[k])
            page.order.last().count += added;
        else
            page.order.append({lists[k], added});
    }
}

// Whether painting by kind (rectangles, pictures, lines, texts) would put some part of a
// later object under an earlier one that it overlaps: then the band's pages keep the
// template's order. Ranks follow the kinds' order; a picture's frame comes after it.
bool Preparation::needsOrder(const Band& b)
{
    auto ranks = [](const ReportObject& o, int& low, int& high) {
        // A fill or all four sides make a rect item; some sides alone make separate lines.
        const bool box = o.fill.isValid() || (o.frame.left && o.frame.top && o.frame.right && o.frame.bottom);
        const bool sides = o.frame.any() && !box;
        switch (o.kind) {
        // Low is the rank of the first item an object adds and high that of the last; a later
        // overlapping object whose low rank is under an earlier one's high would be painted
        // beneath it.
        case ObjectKind::Text: low = box ? 0 : sides ? 2 : 3; high = 3; break;
        case ObjectKind::Rectangle: low = box || o.gradient.isSet() ? 0 : 2; high = sides ? 2 : 0; break;
        case ObjectKind::Line: low = high = 2; break;
        case ObjectKind::Picture: low = 1; high = sides ? 2 : 1; break;
        case ObjectKind::CheckBox: low = 0; high = 2; break;
        case ObjectKind::Barcode:
        case ObjectKind::CrossTab: low = 0; high = 3; break;
        case ObjectKind::RichText:
        case ObjectKind::Chart: low = box ? 0 : 1; high = sides ? 2 : 1; break;
        }
    };
    auto overlap = [](const ReportObject& a, const ReportObject& c) {
        // The min and max allow for negative sizes; strict comparisons mean touching edges do not
        // overlap.
        const int al = qMin(a.left, a.left + a.width), ar = qMax(a.left, a.left + a.width);
        const int at = qMin(a.top, a.top + a.height), ab = qMax(a.top, a.top + a.height);
        const int cl = qMin(c.left, c.left + c.width), cr = qMax(c.left, c.left + c.width);
        const int ct = qMin(c.top, c.top + c.height), cbm = qMax(c.top, c.top + c.height);
        return al < cr && cl < ar && at < cbm && ct < ab;
    };
    const QVector<ReportObject>& objects = b.objects;
    for (int i = 0; i < objects.size(); ++i) {
        const ReportObject& o = objects[i];
        // Its frame is a rect, ranked under its image.
        if (o.kind == ObjectKind::Picture && o.frame.left && o.frame.top && o.frame.right && o.frame.bottom)
            return true; // its frame would go under it
        int lowI = 0, highI = 0;
        ranks(o, lowI, highI);
        for (int j = i + 1; j < objects.size(); ++j) {
            int lowJ = 0, highJ = 0;
            ranks(objects[j], lowJ, highJ);
            if (lowJ < highI && overlap(o, objects[j]))
                return true;
        }
    }
    return false;
}

// One object of a band whose top is at m_y.
void Preparation::placeOne(PreparedPage& page, int pageIndex, const CompiledObject& c, const QStringList& deferredParts,
                           const QString& text, const TextValue& value, double top, double height)
{
    const ReportObject& o = *c.object;
    // top is relative to the band, whose top is at m_y.
    const QRectF r(m_left + toPoints(o.left), m_y + top, toPoints(o.width), height);
    switch (o.kind) {
    case ObjectKind::Text:
        placeFrame(page, r, o);
        // An empty text that is not deferred adds only its frame.
        if (!text.isEmpty() || c.deferred) {
            TextItem t;
            t.rect = r;
            t.text = text;
            t.font = c.font;
            t.color = o.font.color;
            t.alignment = c.alignment;
            t.wordWrap = o.wordWrap;
            t.valueType = value.type;
            t.valueFormat = value.format;
            t.value = value.value;
            if (c.deferred)
                m_deferred.append({pageIndex, int(page.texts.size()), &c, r, deferredParts, m_ctx.rows(), m_ctx.line});
            page.texts.append(t);
        }
        break;
    case ObjectKind::Rectangle:
        if (o.gradient.isSet()) {
            placeGradient(page, r, o.gradient);
            ReportObject outline = o; // the gradient takes the place of the fill
            outline.fill = QColor();
            placeFrame(page, r, outline);
        } else {
            placeFrame(page, r, o);
        }
        break;
    case ObjectKind::CheckBox:
    case ObjectKind::RichText:
    case ObjectKind::Barcode:
    case ObjectKind::Chart:
    case ObjectKind::CrossTab: placeAdded(page, pageIndex, c, deferredParts, text, r); break;
    case ObjectKind::Line: {
        LineItem l;
        l.from = QPointF(m_left + toPoints(o.left), m_y + top);
        // The line runs from the object's top-left corner to its bottom-right one; a negative
        // height draws it upward.
        l.to = QPointF(m_left + toPoints(o.left + o.width), m_y + top + height);
        l.width = toPoints(o.frame.width);
        l.color = o.frame.color;
        page.lines.append(l);
        break;
    }
    case ObjectKind::Picture:
        if (c.image >= 0) {
            QRectF target = r;
            // The image is scaled to fit and centred; a 200 by 200 image in a 100 by 50 rect
            // becomes 50 by 50, placed 25 pt in from the left.
            if (o.keepAspect) {
                QSizeF s = m_out.images[c.image].size();
                s.scale(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                                s.width(), s.height());
            }
            page.images.append({target, c.image});
        }
        // The frame is added after the image.
        placeFrame(page, r, o);
        break;
    }
}

void Preparation::placeFrame(PreparedPage& page, const QRectF& r, const ReportObject& o)
{
    const Frame& f = o.frame;
    const bool all = f.left && f.top && f.right && f.bottom;
    // A fill or a full frame becomes one rect item, which carries the frame colour only when all
    // four sides are set.
    if (o.fill.isValid() || all) {
        RectItem item;
        item.rect = r;
        item.fill = o.fill;
        item.frame = all ? f.color : QColor();
        item.frameWidth = toPoints(f.width);
        page.rects.append(item);
    }
    // Sides that are only partly set are drawn as separate lines.
    if (all || !f.any())
        return;
    const double w = toPoints(f.width);
    auto line = [&](QPointF a, QPointF b) { page.lines.append({a, b, w, f.color}); };
    if (f.left) line(r.topLeft(), r.bottomLeft());
    if (f.top) line(r.topLeft(), r.topRight());
    if (f.right) line(r.topRight(), r.bottomRight());
    if (f.bottom) line(r.bottomLeft(), r.bottomRight());
}

// The texts, rich texts and barcodes of a page that wait for the page count.
void Preparation::resolveDeferred(int page)
{
    // Entries are taken in order from m_deferredNext while they belong to this page, so pages must
    // be resolved in order.
    for (; m_deferredNext < m_deferred.size() && m_deferred[m_deferredNext].page == page; ++m_deferredNext) {
        const Deferred& d = m_deferred[m_deferredNext];
        // The context is put back as it was when the object was placed, with the page counted from
        // 1.
        m_ctx.page = d.page + 1;
        m_ctx.setRows(d.rows);
        m_ctx.line = d.line;
        const CompiledObject& c = *d.object;
        const Band& band = *c.band;
        const ObjectKind kind = c.object->kind;
        QString text;
        for (int k = 0; k < c.pieces.size(); ++k) {
            const Piece& p = c.pieces[k];
            if (!p.deferred) {
                // Pieces that were not deferred reuse the text saved when the object was placed.
                text += d.parts.value(k);
                continue;
            }
            const QString value = displayText(evaluate(p.expression, band, c.object), c.object->format);
            text += kind == ObjectKind::RichText ? value.toHtmlEscaped() : value;
        }
        PreparedPage& target = m_out.pages[d.page];
        if (kind == ObjectKind::RichText) {
            target.richTexts[d.text].html = text;
        } else if (kind == ObjectKind::Barcode) {
            const ItemCounts before(target);
            // Barcodes are placed only now; on a page that records order, they are noted at the
            // end and paint over what it holds.
            placeBarcode(m_out, target, d.rect, *c.object, text);
            if (!target.order.isEmpty()) // painted over what the page holds
                noteOrder(target, before, kind);
        } else {
            target.texts[d.text].text = text;
        }
    }
}

} // namespace platform::report::detail
