#include "platform/dataset/CommandTimeout.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

namespace platform {

namespace {

// The ODBC driver manager is Qt's ODBC driver's own library, already loaded when a statement
// of that driver exists; the program does not load it at every start.
using SetStmtAttr = SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER);

SetStmtAttr setStmtAttr()
{
    static const SetStmtAttr fn = [] {
        void* lib = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<SetStmtAttr>(dlsym(lib, "SQLSetStmtAttr")) : nullptr;
    }();
    return fn;
}

} // namespace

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
    const SetStmtAttr set = setStmtAttr();
    if (!set)
        return false;
    const SQLULEN value = static_cast<SQLULEN>(seconds > 0 ? seconds : 0);
    const SQLRETURN rc =
        set(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    return SQL_SUCCEEDED(rc);
}

} // namespace platform
