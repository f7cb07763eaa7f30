#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>

namespace platform::report {

// XML written straight as UTF-8 bytes: literal pieces, escaped texts and whole numbers appended
// without building strings on the way (the large parts of the office documents).
class XmlBytes {
public:
    explicit XmlBytes(QByteArray& out) : m_out(out) {}

    template <std::size_t N>
    XmlBytes& operator<<(const char (&literal)[N])
    {
        put(literal, qsizetype(N - 1));
        return *this;
    }
    XmlBytes& operator<<(const QByteArray& bytes)
    {
        put(bytes.constData(), bytes.size());
        return *this;
    }
    // In decimal, as QString::number writes it.
    XmlBytes& operator<<(qint64 number);
    XmlBytes& operator<<(int number) { return *this << qint64(number); }
    // A piece of markup ending at its '\0' (a name chosen at run time).
    XmlBytes& raw(const char* markup)
    {
        put(markup, qsizetype(std::strlen(markup)));
        return *this;
    }
    // The text escaped as xmlEscaped() escapes it.
    XmlBytes& text(QStringView text);

    QByteArray& bytes() { return m_out; }
    // Appends `n` bytes from `s` (without `s`: makes room for them), growing the room by
    // doubling it.
    void put(const char* s, qsizetype n)
    {
        const qsizetype size = m_out.size();
        if (m_out.capacity() - size < n)
            m_out.reserve(qMax(size + n, 2 * m_out.capacity()));
        m_out.resize(size + n);
        if (s)
            std::memcpy(m_out.data() + size, s, std::size_t(n));
    }
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }

private:
    QByteArray& m_out;
};

} // namespace platform::report
