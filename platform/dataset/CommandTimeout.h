#pragma once

class QSqlQuery;

namespace platform {

// The command time-out of one prepared statement of Qt's ODBC driver (SQL Server through FreeTDS):
// the statement attribute SQL_ATTR_QUERY_TIMEOUT, set on the driver's own statement handle, which
// exists once the statement is prepared. Seconds; 0 means no limit. Returns false when the query
// has no ODBC statement handle or the driver refuses the attribute.
bool setOdbcCommandTimeout(QSqlQuery& preparedQuery, int seconds);

} // namespace platform
