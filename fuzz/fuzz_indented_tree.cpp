// Indented text loaded into a tree: the levels of the lines place the nodes.
#include "FuzzSupport.h"

#include "platform/core/Exception.h"
#include "platform/widgets/IndentedTree.h"

#include <QTreeWidget>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::initQt(true);
    static QTreeWidget* tree = new QTreeWidget;
    const QStringList lines = QString::fromUtf8(fuzzsupport::bytes(data, size)).split(QLatin1Char('\n'));
    int placed = 0;
    try {
        platform::widgets::loadIndentedLines(*tree, lines);
        placed = int(lines.size());
    } catch (const platform::Exception&) {
        placed = -1;
    }
    // node i in tree order is the node of line i: count them
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++nodes;
    if (placed >= 0 && nodes != placed)
        fuzzsupport::fail("a line without its node", QString::number(nodes) + QLatin1Char('/') + QString::number(placed));
    if (nodes > lines.size())
        fuzzsupport::fail("more nodes than lines");
    return 0;
}
