#pragma once
#include "platform/dataset/RowStore.h"

struct sqlite3;

namespace platform {
class Query;
}

namespace platform::detail {

// Reads the rows of a query's text straight from a SQLite handle into the column storage,
// with the column types and values the Qt SQLite driver would give, texts coded through each
// column's dictionary as they arrive. Errors raise platform::Exception (through the query).
void readSqliteRows(Query& query, sqlite3* db, RowStore& store);

} // namespace platform::detail
