#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// Data-link (.udl) files: reading them as Windows writes them and mapping them to a Qt SQL driver.
namespace platform {

enum class DatabaseKind { SQLite, PostgreSQL, SqlServer };

// The "Key=Value;..." pairs of a data-link file or connection string. Keys compare case-blind.
class DataLinkProperties {
public:
    // Parses an initstring: pairs separated by ';', values optionally in "..." or '...'
    // (a doubled quote inside stands for one). Throws platform::Exception on a malformed text.
    static DataLinkProperties parse(const QString& initString);
    QString value(const QString& key) const;   // "" when absent
    bool contains(const QString& key) const;
    QStringList keys() const { return m_keys; }
    void set(const QString& key, const QString& value);

private:
    QStringList m_keys;             // as written
    QMap<QString, QString> m_values; // by upper-cased key
};

// Where and how to connect; the password is kept here and never put in any text.
struct DataLinkTarget {
    DatabaseKind kind = DatabaseKind::SQLite;
    QString driver;        // Qt driver name: QSQLITE, QPSQL, QODBC
    QString provider;      // the provider as the file names it
    QString host;
    int port = 0;
    QString database;      // database name, SQLite file path, or the ODBC connection string
    QString user;
    QString password;
    QString connectOptions; // Qt connect options (time-outs)
    // Short description for messages: kind, server and database, never the password.
    QString describe() const;
};

// Reads a data-link file (UTF-16 with BOM, UTF-8 or Windows-1252; the "[oledb]" header and
// ";" comment lines are skipped) and returns its initstring properties.
// Throws platform::Exception when the file cannot be read or is malformed.
DataLinkProperties readDataLinkFile(const QString& path);

// Maps the properties to a target. Relative SQLite paths are taken from baseFolder
// (the folder of the data-link file). Throws platform::Exception for an unknown provider
// or a missing server / database.
DataLinkTarget mapDataLink(const DataLinkProperties& props, const QString& baseFolder, int connectionTimeoutSeconds = 100,
                           int commandTimeoutSeconds = 100);

// The ODBC connection string for SQL Server through FreeTDS. Throws platform::Exception for a
// value holding a brace, which the driver cannot read inside a braced value.
QString freeTdsConnectionString(const QString& server, int port, const QString& database, const QString& user,
                                const QString& password);

} // namespace platform
