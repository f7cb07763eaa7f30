#include "platform/dataset/CommandTimeout.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace platform {

bool setOdbcCommandTimeout(QSqlQuery& preparedQuery, int seconds)
{
    const QSqlResult* result = preparedQuery.result();
    const QSqlDriver* driver = preparedQuery.driver();
    if (!result || !driver || qstrcmp(driver->metaObject()->className(), "QODBCDriver") != 0)
        return false;
    QVariant handle = result->handle();
    // Qt's ODBC driver hands its statement handle out as a plain pointer.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "void*") != 0 && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return false;
    SQLHANDLE statement = *static_cast<SQLHANDLE*>(handle.data());
    if (!statement)
        return false;
    const SQLULEN value = static_cast<SQLULEN>(seconds > 0 ? seconds : 0);
    const SQLRETURN rc =
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    return SQL_SUCCEEDED(rc);
}

} // namespace platform
