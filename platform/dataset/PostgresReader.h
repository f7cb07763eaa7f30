#pragma once
#include "platform/dataset/Connection.h"
#include "platform/dataset/RowStore.h"

struct pg_conn;

namespace platform {
class Query;
}

namespace platform::detail {

// Reads the rows of a query's text straight from a PostgreSQL connection (libpq, one row at a
// time) into the column storage, with the column types of ColumnTypes.h. Errors raise
// platform::Exception (through the query); the connection stays usable. Each answer of the server
// renews the client-side limit of `busy`.
void readPostgresRows(Query& query, pg_conn* conn, RowStore& store, Connection::Busy& busy);

} // namespace platform::detail
