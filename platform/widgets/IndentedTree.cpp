#include "platform/widgets/IndentedTree.h"

#include "platform/core/Exception.h"

#include <QList>
#include <QTreeWidget>
#include <vector>

namespace platform::widgets {

void loadIndentedLines(QTreeWidget& tree, const QStringList& lines)
{
    tree.clear();
    // Nodes are built detached (no model work per line) and handed to the tree at the end,
    // also when a line is refused.
    QList<QTreeWidgetItem*> topLevel;
    std::vector<QTreeWidgetItem*> path; // path[k]: the last placed node's ancestor at depth k
    auto flush = [&] {
        if (!topLevel.isEmpty())
            tree.addTopLevelItems(topLevel);
    };
    for (const QString& line : lines) {
        qsizetype level = 0;
        while (level < line.size() && (line[level] == u' ' || line[level] == u'\t'))
            ++level;
        const QString text = line.mid(level);
        QTreeWidgetItem* parent = nullptr;
        if (!path.empty()) {
            const qsizetype depth = qsizetype(path.size()) - 1;
            if (level > depth + 1) {
                flush();
                throw Exception(QStringLiteral("Invalid level (%1) for item \"%2\"").arg(level).arg(text));
            }
            path.resize(size_t(level));
            parent = level > 0 ? path.back() : nullptr;
        }
        auto* node = new QTreeWidgetItem(QStringList{text});
        if (parent)
            parent->addChild(node);
        else
            topLevel.append(node);
        path.push_back(node);
    }
    flush();
}

} // namespace platform::widgets
