#pragma once
#include <QByteArray>
#include <QSaveFile>

namespace platform {

// A QSaveFile that never commits a short file and names the system's error. Qt passes a short
// write of the system (the disk filling up in the middle of a block) back as a short count with
// the text "Unknown error", and a failure while its buffer is flushed at commit() goes unnoticed:
// the file is committed cut short. Here the writes are buffered by this class, the rest of a
// short write is written again so that the system names its fault (no space left on the device,
// the disk quota exceeded), and commit() fails when anything failed. Use it through this type:
// commit() and errorString() are this class's own.
class SaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    bool open(OpenMode mode) override;
    bool commit();
    QString errorString() const;

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool writeThrough(const char* data, qint64 len);
    bool drain();
    QByteArray m_buffer;
    QString m_error;
};

// Writes the whole buffer to any device, writing the rest again after a short write so that the
// device reports the system's error; false (with the device's error text) when it cannot.
bool writeFully(QIODevice& device, const QByteArray& bytes);

} // namespace platform
