/*
 * Gathers small writes into a buffer of up to 64 KiB and passes them to QSaveFile's own writeData,
 * writing the rest of each short write again until the system reports an error. The first error
 * text is kept, and it makes every later write and the commit fail. writeFully applies the same
 * retry loop to any device.
 */
#include "platform/core/SaveFile.h"

namespace platform {

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

bool SaveFile::open(OpenMode mode)
{
    m_buffer.clear();
    m_error.clear();
    // Unbuffered leaves this class's buffer as the only one, so no bytes wait inside Qt at commit.
    return QSaveFile::open(mode | QIODevice::Unbuffered);
}

bool SaveFile::writeThrough(const char* data, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const qint64 n = QSaveFile::writeData(data + done, len - done);
        if (n <= 0) {
            if (m_error.isEmpty())
                m_error = QSaveFile::errorString();
            return false;
        }
        done += n;
    }
    return true;
}

bool SaveFile::drain()
{
    const bool ok = m_error.isEmpty() && writeThrough(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

qint64 SaveFile::writeData(const char* data, qint64 len)
{
    if (!m_error.isEmpty())
        return -1;
    if (m_buffer.size() + len > kChunk && !drain())
        return -1;
    // A write of a whole chunk or more bypasses the buffer once the buffer has been drained.
    if (len >= kChunk)
        return writeThrough(data, len) ? len : -1;
    m_buffer.append(data, len);
    return len;
}

bool SaveFile::commit()
{
    // drain also fails on any earlier error, so one failed write anywhere makes the commit fail.
    if (!drain()) {
        const QString error = m_error;
        QSaveFile::cancelWriting();
        QSaveFile::commit(); // removes the unfinished file
        m_error = error;
        return false;
    }
    return QSaveFile::commit();
}

QString SaveFile::errorString() const
{
    return m_error.isEmpty() ? QSaveFile::errorString() : m_error;
}

bool writeFully(QIODevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace platform
