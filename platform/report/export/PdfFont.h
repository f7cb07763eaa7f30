#pragma once
#include <QByteArray>
#include <QRawFont>
#include <QVector>

#include <vector>

namespace platform::report {

// A TrueType face as a PDF writer embeds it: glyphs addressed by their own numbers (Identity-H),
// widths from the face's metrics, and at the end a font program holding only the outlines used.
class PdfFontFace {
public:
    explicit PdfFontFace(const QRawFont& raw);

    // False when the face has no TrueType outlines (the writer then draws its glyphs as paths).
    bool isValid() const { return m_valid; }
    const QRawFont& rawFont() const { return m_raw; }

    // The advance of a glyph in thousandths of the font size, as written in the widths array.
    double width(quint32 glyph) const;
    void use(quint32 glyph)
    {
        if (glyph < m_used.size())
            m_used[glyph] = 1;
    }

    // "ABCDEF+PostScriptName": the subset's tag follows from the glyphs used.
    QByteArray baseFont() const;
    // The font program with only the used glyphs' outlines (glyph numbers kept).
    QByteArray subset() const;
    // "/W [...]" entries of the used glyphs.
    QByteArray widths() const;
    // The ToUnicode map of the used glyphs (from the face's own character map).
    QByteArray toUnicode() const;
    // The font descriptor's entries (without the font file).
    QByteArray descriptor() const;

private:
    quint16 u16(const QByteArray& t, int at) const;
    quint32 u32(const QByteArray& t, int at) const;
    QVector<quint32> glyphUnicodes() const;

    QRawFont m_raw;
    bool m_valid = false;
    int m_unitsPerEm = 1000;
    int m_numGlyphs = 0;
    bool m_longLoca = false;
    QVector<double> m_widths; // per glyph
    std::vector<char> m_used; // by glyph
    QByteArray m_loca, m_glyf, m_cmap;
    QByteArray m_postScriptName;
    int m_bbox[4] = {0, 0, 1000, 1000};
    int m_ascent = 800, m_descent = -200, m_capHeight = 700;
    double m_italicAngle = 0;
};

} // namespace platform::report
