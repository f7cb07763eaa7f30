#pragma once
#include "platform/core/SharedLibrary.h"

#include <libpq-fe.h>

// PostgreSQL's client library, loaded with the first PostgreSQL connection (Qt's driver has
// loaded it by then): the functions the program calls on the driver's connection.
#define GR_LIBPQ_FUNCTIONS(X)                                                                                          \
    X(PQclear) X(PQerrorMessage) X(PQexec) X(PQfmod) X(PQfname) X(PQfreemem) X(PQftype) X(PQgetResult)                 \
    X(PQgetisnull) X(PQgetlength) X(PQgetvalue) X(PQnfields) X(PQntuples) X(PQparameterStatus)                         \
    X(PQresultErrorMessage) X(PQresultStatus) X(PQsendQuery) X(PQsetSingleRowMode) X(PQsocket) X(PQstatus)             \
    X(PQunescapeBytea)
GR_SHARED_LIBRARY(LibPq, libpq, "libpq.so.5", GR_LIBPQ_FUNCTIONS)
