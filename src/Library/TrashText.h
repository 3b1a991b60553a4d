#pragma once

#include "Library/TrashSelection.h"

#include <QSet>
#include <QString>

namespace quillmark {

// The texts of "Recently Deleted" that count what is selected or what a category holds.
namespace TrashText {

struct Counts {
    qsizetype snippets = 0;
    qsizetype categories = 0;
};
Counts countsOf(const QSet<TrashSelection>& selection);

// "2 snippets and 1 category": the snippet part first, the parts that exist joined by " and ";
// empty for nothing.
QString summary(const Counts& counts);
// The list's confirmation: "Delete Permanently?" for a single item, else "Delete <summary>
// Permanently?".
QString listDeleteConfirmTitle(const Counts& counts);
// The bulk panel's confirmation, always counted.
QString bulkDeleteConfirmTitle(const Counts& counts);
// "<summary> selected".
QString bulkHeader(const Counts& counts);
// "3 snippets": how many of a category's snippets are in the trash.
QString snippetCount(qsizetype count);
// "3 snippets will be restored".
QString willBeRestored(qsizetype count);

QString cannotBeUndone();
QString emptyCategory();

} // namespace TrashText

} // namespace quillmark
