/*
 * Turns a data-link file into a connection target. readDataLinkFile decodes the file, skips blank
 * lines, ';' comment lines and the "[oledb]" header, and hands the one remaining line to
 * DataLinkProperties::parse, which splits it into case-blind Key=Value pairs. mapDataLink then
 * picks a database kind from the Provider value. For MSDASQL it uses instead the DRIVER inside
 * Extended Properties, which parseOdbc reads. One of the fill helpers then writes driver, host,
 * port, database, credentials and time-out options into a DataLinkTarget. Malformed or unsupported
 * input ends in a thrown Exception.
 */
#include "platform/dataset/DataLink.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

// ---------------------------------------------------------------- properties

DataLinkProperties DataLinkProperties::parse(const QString& text)
{
    DataLinkProperties props;
    const int n = text.size();
    int i = 0;
    int item = 0;
    // Captures i by reference, so every step of the loop advances the same cursor.
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        // Empty items are skipped without error, so "A=1;;B=2;" yields exactly two pairs.
        while (i < n && text.at(i) == QLatin1Char(';')) {
            ++i;
            skipBlanks();
        }
        if (i >= n)
            break;
        const int keyStart = i;
        // The key stops at the first '=' or ';'. If a ';' comes first, the item has no '=' and
        // fails the check below.
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed();
        // Items are counted from 1 so the error can name the bad one; "A=1;B" fails at item 2.
        ++item;
        // The text itself is not shown: it may hold the password.
        if (i >= n || text.at(i) != QLatin1Char('=') || key.isEmpty())
            throw Exception(QStringLiteral("Arquivo de conexão inválido: esperado \"Chave=Valor\" no item %1 da linha de conexão.")
                                .arg(item));
        ++i; // '='
        skipBlanks();
        QString value;
        // A quoted value ends at the same quote character that opened it, so the other quote kind
        // is kept as a literal. A doubled quote stands for one, so "a""b" gives a"b.
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar q = text.at(i++);
            bool closed = false;
            while (i < n) {
                if (text.at(i) == q) {
                    if (i + 1 < n && text.at(i + 1) == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text.at(i++);
            }
            if (!closed)
                throw Exception(QStringLiteral("Arquivo de conexão inválido: aspas sem fechamento no valor de \"%1\".").arg(key));
            skipBlanks();
            // Only blanks may follow the closing quote before ';' or the end, so "x" y throws.
            if (i < n && text.at(i) != QLatin1Char(';'))
                throw Exception(QStringLiteral("Arquivo de conexão inválido: texto após as aspas no valor de \"%1\".").arg(key));
        } else {
            // An unquoted value runs to the next ';' and is trimmed, so it cannot hold a ';'.
            // "A=;" stores an empty value.
            const int vs = i;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
            value = text.mid(vs, i - vs).trimmed();
        }
        // A repeated key overwrites the earlier value. Its first spelling and position in keys()
        // stay; see set.
        props.set(key, value);
    }
    return props;
}

QString DataLinkProperties::value(const QString& key) const
{
    // Keys are upper-cased on every lookup, so "provider" and "Provider" reach the same entry. A
    // missing key yields an empty QString.
    return m_values.value(key.toUpper());
}

bool DataLinkProperties::contains(const QString& key) const
{
    return m_values.contains(key.toUpper());
}

void DataLinkProperties::set(const QString& key, const QString& value)
{
    // m_keys grows only for a new upper-cased key and keeps the first spelling, while m_values
    // always takes the latest value. set("user id","a") then set("User ID","b") leaves keys {"user
    // id"} and value "b".
    const QString k = key.toUpper();
    if (!m_values.contains(k))
        m_keys.append(key);
    m_values.insert(k, value);
}

// ---------------------------------------------------------------- file

DataLinkProperties readDataLinkFile(const QString& path)
{
    QFile f(path);
    // Existence is tested before opening, so a missing file gets its own message rather than the
    // open error text.
    if (!f.exists())
        throw Exception(QStringLiteral("O arquivo de conexão \"%1\" não existe.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("O arquivo de conexão \"%1\" não pode ser lido: %2").arg(path, f.errorString()));
    const QString text = decodeText(f.readAll());
    QString initString;
    bool found = false;
    // CRLF is tried first, so "\r\n" counts as one break; every line-ending style is accepted.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Any bracketed line other than "[oledb]", compared case-blind, is rejected.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            if (line.compare(QLatin1String("[oledb]"), Qt::CaseInsensitive) != 0)
                throw Exception(QStringLiteral("Arquivo de conexão inválido: seção \"%1\" inesperada em \"%2\".").arg(line, path));
            continue;
        }
        // Only one content line is allowed: a second one throws here, and none throws after the
        // loop.
        if (found)
            throw Exception(QStringLiteral("Arquivo de conexão inválido: mais de uma linha de conexão em \"%1\".").arg(path));
        initString = line;
        found = true;
    }
    if (!found)
        throw Exception(QStringLiteral("Arquivo de conexão inválido: \"%1\" não contém a linha de conexão.").arg(path));
    return DataLinkProperties::parse(initString);
}

// ---------------------------------------------------------------- mapping

namespace {

// "host,port", "host:port", "tcp:host,port" or "host\instance".
void splitServer(QString server, QString* host, int* port, QString* instance)
{
    server = server.trimmed();
    // A "tcp:" prefix is dropped before the port and instance are looked for.
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    int sep = server.indexOf(QLatin1Char(','));
    // A colon acts as the port separator only when there is no comma, the text does not start with
    // '[', and it holds exactly one ':'. So a bare "::1" stays whole, while "db:5433" gives host
    // db, port 5433.
    if (sep < 0 && !server.startsWith(QLatin1Char('[')) && server.count(QLatin1Char(':')) == 1)
        sep = server.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        bool ok = false;
        const int p = server.mid(sep + 1).trimmed().toInt(&ok);
        // The port must parse as an integer from 1 to 65535; otherwise it throws. Without a
        // separator, *port is left as the caller set it.
        if (!ok || p <= 0 || p > 65535)
            throw Exception(QStringLiteral("Arquivo de conexão inválido: porta \"%1\" inválida.").arg(server.mid(sep + 1)));
        *port = p;
        server = server.left(sep).trimmed();
    }
    // The instance is split off after the port, so "srv\X,1500" gives host srv, instance X, port
    // 1500.
    const int bs = server.indexOf(QLatin1Char('\\'));
    if (bs >= 0) {
        *instance = server.mid(bs + 1);
        server = server.left(bs);
    }
    // "." and "(local)" both become the loopback address.
    if (server == QLatin1String(".") || server.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("127.0.0.1");
    *host = server;
}

// An ODBC "DRIVER={...};KEY=VALUE" text as properties (braces keep ';' inside a value).
DataLinkProperties parseOdbc(const QString& text)
{
    DataLinkProperties out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Separators and blanks between items are skipped.
        while (i < n && (text.at(i) == QLatin1Char(';') || text.at(i).isSpace()))
            ++i;
        if (i >= n)
            break;
        const int ks = i;
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(ks, i - ks).trimmed();
        if (i >= n || text.at(i) != QLatin1Char('='))
            throw Exception(QStringLiteral("Arquivo de conexão inválido: \"Extended Properties\" sem \"Chave=Valor\"."));
        ++i;
        QString value;
        // A braced value runs to the first '}' with no escape, so it may hold ';' and '='.
        // "DRIVER={A;B};PORT=5" gives DRIVER "A;B" and PORT "5". Text between '}' and the next ';'
        // is dropped.
        if (i < n && text.at(i) == QLatin1Char('{')) {
            const int close = text.indexOf(QLatin1Char('}'), i);
            if (close < 0)
                throw Exception(QStringLiteral("Arquivo de conexão inválido: chave \"{\" sem fechamento em \"Extended Properties\"."));
            value = text.mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
        } else {
            const int vs = i;
            while (i < n && text.at(i) != QLatin1Char(';'))
                ++i;
            value = text.mid(vs, i - vs).trimmed();
        }
        out.set(key, value);
    }
    return out;
}

QString firstOf(const DataLinkProperties& p, std::initializer_list<const char*> keys)
{
    // Aliases are tried in the given order. A key present with an empty value falls through to the
    // next alias; all empty gives an empty string.
    for (const char* k : keys) {
        const QString v = p.value(QLatin1String(k));
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

bool isSqlServerProvider(const QString& provider)
{
    // Matching is by upper-cased prefix, so suffixed names such as "SQLNCLI11" or "MSOLEDBSQL.1"
    // are accepted.
    const QString p = provider.toUpper();
    return p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI")) ||
           p.startsWith(QLatin1String("MSOLEDBSQL"));
}

bool isPostgresProvider(const QString& provider)
{
    const QString p = provider.toUpper();
    return p.startsWith(QLatin1String("POSTGRESQL")) || p.startsWith(QLatin1String("PGNP"));
}

bool isSqliteProvider(const QString& provider)
{
    return provider.toUpper().startsWith(QLatin1String("SQLITE"));
}

QString resolvePath(const QString& path, const QString& baseFolder)
{
    QString p = path;
    // Backslashes become '/' before the relative test. With base "/srv/cfg", "data\app.db"
    // resolves to "/srv/cfg/data/app.db"; cleanPath then folds "." and ".." parts.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(p).isRelative() && !baseFolder.isEmpty())
        p = QDir(baseFolder).filePath(p);
    return QDir::cleanPath(p);
}

void requireIntegratedOff(const DataLinkProperties& p, const QString& user)
{
    const QString integrated = firstOf(p, {"Integrated Security", "Trusted_Connection"});
    // Throws only when no user is given and the flag is set to anything but "false" or "no" (any
    // case). "Integrated Security=SSPI" without User ID throws; with a User ID it passes.
    if (user.isEmpty() && !integrated.isEmpty() && integrated.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
        integrated.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Arquivo de conexão: a autenticação integrada do Windows não é suportada; "
                                       "informe \"User ID\" e \"Password\"."));
}

// The ODBC driver of SQL Server reads no escape for a brace inside a braced value, so a value
// holding one could end it and add connection keywords of its own.
void requireNoBraces(const QString& value, const char* key)
{
    if (value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}')))
        throw Exception(QStringLiteral("Arquivo de conexão: o valor de \"%1\" não pode conter chaves (\"{\" ou \"}\") "
                                       "numa conexão ao SQL Server.")
                            .arg(QLatin1String(key)));
}

void fillSqlServer(DataLinkTarget* t, const QString& server, const QString& explicitPort, const QString& database,
                   const QString& user, const QString& password, int connectTimeout)
{
    if (server.trimmed().isEmpty())
        throw Exception(QStringLiteral("Arquivo de conexão: o servidor (\"Data Source\") não foi informado."));
    // All four values are checked before t is touched, so a rejected value leaves the fields this
    // helper sets unchanged.
    requireNoBraces(server, "Data Source");
    requireNoBraces(database, "Initial Catalog");
    requireNoBraces(user, "User ID");
    requireNoBraces(password, "Password");
    QString host, instance;
    int port = 0;
    splitServer(server, &host, &port, &instance);
    // An explicit port overrides one found in the server text.
    if (!explicitPort.isEmpty())
        port = explicitPort.toInt();
    // 1433 is applied only when no named instance is given. "srv" gets 1433, "srv\X" keeps 0, and
    // "srv\X,1500" gets 1500.
    if (port <= 0 && instance.isEmpty())
        port = 1433;
    t->kind = DatabaseKind::SqlServer;
    t->driver = QStringLiteral("QODBC");
    // The instance is joined back onto the host as host\instance.
    t->host = instance.isEmpty() ? host : host + QLatin1Char('\\') + instance;
    t->port = port;
    t->database = database;
    t->user = user;
    t->password = password;
    // The same seconds value goes to both ODBC attributes; 100 gives
    // "SQL_ATTR_LOGIN_TIMEOUT=100;SQL_ATTR_CONNECTION_TIMEOUT=100".
    t->connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(connectTimeout);
}

void fillPostgres(DataLinkTarget* t, const QString& server, const QString& explicitPort, const QString& database,
                  const QString& user, const QString& password, int connectTimeout, int commandTimeout)
{
    if (server.trimmed().isEmpty())
        throw Exception(QStringLiteral("Arquivo de conexão: o servidor do PostgreSQL não foi informado."));
    if (database.trimmed().isEmpty())
        throw Exception(QStringLiteral("Arquivo de conexão: o banco de dados do PostgreSQL não foi informado."));
    QString host, instance;
    int port = 0;
    // Any instance part is parsed off here and not used, so only the host name goes into t.
    splitServer(server, &host, &port, &instance);
    if (!explicitPort.isEmpty())
        port = explicitPort.toInt();
    t->kind = DatabaseKind::PostgreSQL;
    t->driver = QStringLiteral("QPSQL");
    t->host = host;
    // A missing or zero port becomes 5432.
    t->port = port > 0 ? port : 5432;
    t->database = database;
    t->user = user;
    t->password = password;
    // connect_timeout is in seconds and statement_timeout in milliseconds, so commandTimeout 100
    // gives statement_timeout=100000.
    t->connectOptions = QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                            .arg(connectTimeout)
                            .arg(commandTimeout * 1000);
}

void fillSqlite(DataLinkTarget* t, const QString& file, const QString& baseFolder, int connectTimeout)
{
    if (file.trimmed().isEmpty())
        throw Exception(QStringLiteral("Arquivo de conexão: o arquivo do banco SQLite (\"Data Source\") não foi informado."));
    t->kind = DatabaseKind::SQLite;
    t->driver = QStringLiteral("QSQLITE");
    // The trimmed file name is resolved against the data-link file's folder. Host, port, user and
    // password stay unset for SQLite.
    t->database = resolvePath(file.trimmed(), baseFolder);
    // The busy time-out is in milliseconds: 100 seconds gives 100000.
    t->connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(connectTimeout * 1000);
}

} // namespace

QString freeTdsConnectionString(const QString& server, int port, const QString& database, const QString& user,
                                const QString& password)
{
    // Braces are refused first, because brace() below relies on no value holding one.
    requireNoBraces(server, "Data Source");
    requireNoBraces(database, "Initial Catalog");
    requireNoBraces(user, "User ID");
    requireNoBraces(password, "Password");
    // Braces are added only when needed: "a;b" becomes "{a;b}" and " x" becomes "{ x}", while
    // "abc" stays as is.
    auto brace = [](const QString& v) {
        // Values with ';' or outer blanks go in braces (which they cannot hold).
        if (v.contains(QLatin1Char(';')) || v != v.trimmed())
            return QLatin1Char('{') + v + QLatin1Char('}');
        return v;
    };
    QString s = QStringLiteral("DRIVER={FreeTDS};SERVER=") + brace(server);
    // PORT is written only when positive, and DATABASE only when not empty.
    if (port > 0)
        s += QStringLiteral(";PORT=%1").arg(port);
    if (!database.isEmpty())
        s += QStringLiteral(";DATABASE=") + brace(database);
    // UID and PWD are always written, even when empty.
    s += QStringLiteral(";UID=") + brace(user) + QStringLiteral(";PWD=") + brace(password);
    s += QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    return s;
}

DataLinkTarget mapDataLink(const DataLinkProperties& p, const QString& baseFolder, int connectTimeout, int commandTimeout)
{
    DataLinkTarget t;
    // The provider is read before any check, so a later throw still leaves it on the local t.
    t.provider = p.value(QStringLiteral("Provider")).trimmed();
    const QString user = firstOf(p, {"User ID", "UID", "User"});
    const QString password = firstOf(p, {"Password", "PWD"});
    const QString dataSource = firstOf(p, {"Data Source", "Server", "Address", "Addr"});
    const QString catalog = firstOf(p, {"Initial Catalog", "Database", "Location"});

    // The checks after this run in order SQL Server, PostgreSQL, SQLite, then ODBC. The first
    // prefix that matches decides.
    if (t.provider.isEmpty())
        throw Exception(QStringLiteral("Arquivo de conexão: o provedor (\"Provider\") não foi informado."));

    if (isSqlServerProvider(t.provider)) {
        requireIntegratedOff(p, user);
        // An empty explicit port means the port comes only from the Data Source text.
        fillSqlServer(&t, dataSource, QString(), catalog, user, password, connectTimeout);
        return t;
    }
    if (isPostgresProvider(t.provider)) {
        // Extended Properties may carry PORT=... (the PostgreSQL OLE DB providers write it there).
        QString port = p.value(QStringLiteral("Port"));
        const QString ext = p.value(QStringLiteral("Extended Properties"));
        if (port.isEmpty() && !ext.isEmpty())
            port = parseOdbc(ext).value(QStringLiteral("PORT"));
        fillPostgres(&t, dataSource, port, catalog, user, password, connectTimeout, commandTimeout);
        return t;
    }
    if (isSqliteProvider(t.provider)) {
        // SQLite reads only Data Source or Database, not the Location alias used for catalog.
        fillSqlite(&t, firstOf(p, {"Data Source", "Database"}), baseFolder, connectTimeout);
        return t;
    }
    if (t.provider.toUpper().startsWith(QLatin1String("MSDASQL"))) {
        const QString ext = p.value(QStringLiteral("Extended Properties"));
        if (ext.trimmed().isEmpty())
            throw Exception(QStringLiteral("Arquivo de conexão: o provedor ODBC exige \"Extended Properties\" com o DRIVER."));
        const DataLinkProperties o = parseOdbc(ext);
        const QString driver = o.value(QStringLiteral("DRIVER"));
        const QString d = driver.toUpper();
        // UID and PWD inside the ODBC text win. The outer User ID and Password are only the
        // fallback.
        const QString oUser = firstOf(o, {"UID", "User", "Username"}).isEmpty() ? user : firstOf(o, {"UID", "User", "Username"});
        const QString oPwd = firstOf(o, {"PWD", "Password"}).isEmpty() ? password : firstOf(o, {"PWD", "Password"});
        // The driver is matched by substring of its upper-cased name, and PostgreSQL is tried
        // before SQLite and SQL Server.
        if (d.contains(QLatin1String("POSTGRES"))) {
            fillPostgres(&t, firstOf(o, {"SERVER", "Servername", "HOST"}), o.value(QStringLiteral("PORT")),
                         firstOf(o, {"DATABASE", "DBNAME"}), oUser, oPwd, connectTimeout, commandTimeout);
            return t;
        }
        if (d.contains(QLatin1String("SQLITE"))) {
            fillSqlite(&t, firstOf(o, {"DATABASE", "DBQ"}), baseFolder, connectTimeout);
            return t;
        }
        // A FreeTDS driver is also mapped to SQL Server. This ODBC path calls no
        // requireIntegratedOff.
        if (d.contains(QLatin1String("SQL SERVER")) || d.contains(QLatin1String("FREETDS")) ||
            d.contains(QLatin1String("SQL NATIVE CLIENT"))) {
            fillSqlServer(&t, firstOf(o, {"SERVER", "ADDRESS"}), o.value(QStringLiteral("PORT")),
                          firstOf(o, {"DATABASE"}), oUser, oPwd, connectTimeout);
            return t;
        }
        throw Exception(QStringLiteral("Arquivo de conexão: o driver ODBC \"%1\" não é suportado "
                                       "(use SQL Server, PostgreSQL ou SQLite).").arg(driver));
    }
    throw Exception(QStringLiteral("Arquivo de conexão: o provedor \"%1\" não é suportado "
                                   "(use SQLOLEDB, SQLNCLI, MSOLEDBSQL, PostgreSQL ou SQLite).").arg(t.provider));
}

QString DataLinkTarget::describe() const
{
    switch (kind) {
    case DatabaseKind::SQLite:
        return QStringLiteral("SQLite \"%1\"").arg(database);
    case DatabaseKind::PostgreSQL:
        return QStringLiteral("PostgreSQL %1:%2, banco \"%3\"").arg(host).arg(port).arg(database);
    case DatabaseKind::SqlServer:
        // Port 0, as a named instance gives, leaves ":port" out of the text.
        return port > 0 ? QStringLiteral("SQL Server %1:%2, banco \"%3\"").arg(host).arg(port).arg(database)
                        : QStringLiteral("SQL Server %1, banco \"%2\"").arg(host, database);
    }
    return QString();
}

} // namespace platform
