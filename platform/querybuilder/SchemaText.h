#pragma once
#include "platform/querybuilder/QueryDesign.h"

#include <QString>

// The design of a query as text, stored beside its SQL text. One record a line, fields
// separated by tabs; "\\", "\t", "\n" and "\r" escape those characters inside a value.
//
//   GR-QUERY-DESIGN 1
//   DISTINCT <0|1>
//   TABLE <schema> <name> <alias> <x> <y>
//   LINK <from table> <from column> <to table> <to column> <INNER|LEFT|RIGHT>
//   FIELD <table> <column> <visible 0|1> <alias> <NONE|SUM|COUNT|AVG|MIN|MAX> <criterion> <NONE|ASC|DESC>
//
// Tables are numbered from 0 in their order. A text written by writeSchemaText reads back to
// the same design, and that design writes the same bytes.
namespace platform::querybuilder {

inline constexpr int kSchemaVersion = 1;

QString writeSchemaText(const QueryDesign& design);

// Reads a design; throws platform::Exception naming the line and the fault for a text it
// cannot read (another format, a newer version, a damaged line, an index out of range).
QueryDesign readSchemaText(const QString& text);

} // namespace platform::querybuilder
