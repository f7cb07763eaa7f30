#pragma once
#include <QString>
#include <QStringList>

class QTreeWidget;

namespace platform::widgets {

// Loads lines of indented text into a tree, replacing its nodes. A line's level is its number of
// leading blanks or tabs; the node's text is the rest of the line. The first line becomes a
// top-level node whatever its level; each later line is placed against the node of the line before
// it (P, at depth d): level d makes it P's next sibling, d + 1 P's last child, a smaller level the
// next sibling of P's ancestor at that depth. A level of d + 2 or more throws platform::Exception
// "Invalid level (N) for item "TEXT"", keeping the nodes placed so far.
// Node i in tree order is the node of line i.
void loadIndentedLines(QTreeWidget& tree, const QStringList& lines);

} // namespace platform::widgets
