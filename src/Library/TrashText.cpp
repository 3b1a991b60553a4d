#include "Library/TrashText.h"

#include "Foundation/TextHelpers.h"

namespace quillmark::TrashText {

Counts countsOf(const QSet<TrashSelection>& selection)
{
    Counts counts;
    for (const TrashSelection& item : selection) {
        if (item.kind == TrashSelection::Kind::snippet)
            ++counts.snippets;
        else
            ++counts.categories;
    }
    return counts;
}

QString summary(const Counts& counts)
{
    QStringList parts;
    if (counts.snippets >= 1)
        parts << TextHelpers::countWithNoun(counts.snippets, QStringLiteral("snippet"));
    if (counts.categories >= 1)
        parts << TextHelpers::countWithNoun(counts.categories, QStringLiteral("category"));
    return parts.join(QStringLiteral(" and "));
}

QString listDeleteConfirmTitle(const Counts& counts)
{
    if (counts.snippets + counts.categories == 1)
        return QStringLiteral("Delete Permanently?");
    return bulkDeleteConfirmTitle(counts);
}

QString bulkDeleteConfirmTitle(const Counts& counts)
{
    return QStringLiteral("Delete ") + summary(counts) + QStringLiteral(" Permanently?");
}

QString bulkHeader(const Counts& counts)
{
    return summary(counts) + QStringLiteral(" selected");
}

QString snippetCount(qsizetype count)
{
    return TextHelpers::countWithNoun(count, QStringLiteral("snippet"));
}

QString willBeRestored(qsizetype count)
{
    return snippetCount(count) + QStringLiteral(" will be restored");
}

QString cannotBeUndone()
{
    return QStringLiteral("This cannot be undone.");
}

QString emptyCategory()
{
    return QStringLiteral("This category contained no snippets.");
}

} // namespace quillmark::TrashText
