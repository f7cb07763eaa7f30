#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace platform::report {

// The zip container of the office document exports, built in memory.
// Entries keep the order they are added in; `stored` ones are not compressed
// (an OpenDocument file's "mimetype" must come first, stored). Parts are compressed as they
// are given and only their compressed bytes kept; a large one can be written piece by piece
// as it is made.
class ZipPackage {
public:
    ZipPackage();
    ~ZipPackage();
    void add(const QString& name, const QByteArray& bytes, bool stored = false);
    void add(const QString& name, const QString& xml) { add(name, xml.toUtf8()); }

    // A compressed part written with write(); it takes its place among the entries now.
    int begin(const QString& name);
    void write(int part, const QByteArray& bytes);
    void write(int part, const QString& xml) { write(part, xml.toUtf8()); }

    // The zip file's bytes (the parts begun are ended). Throws platform::Exception when the
    // container cannot be made.
    QByteArray finish();

    struct Entry;

private:
    QList<std::shared_ptr<Entry>> m_entries;
};

} // namespace platform::report
