#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::report {

// The zip container of the office document exports, built in memory.
// Entries keep the order they are added in; `stored` ones are not compressed
// (an OpenDocument file's "mimetype" must come first, stored).
class ZipPackage {
public:
    void add(const QString& name, const QByteArray& bytes, bool stored = false);
    void add(const QString& name, const QString& xml) { add(name, xml.toUtf8()); }
    // The zip file's bytes. Throws platform::Exception when the container cannot be made.
    QByteArray finish() const;

private:
    struct Entry {
        QString name;
        QByteArray bytes;
        bool stored;
    };
    QList<Entry> m_entries;
};

} // namespace platform::report
