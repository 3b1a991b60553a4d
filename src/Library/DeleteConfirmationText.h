#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// The texts of the library window's delete confirmations, composed exactly as shown.
namespace DeleteConfirmationText {

// What these deletes do is move things to Recently Deleted, so the confirmation says they can come
// back; only the deletes from Recently Deleted itself are final.
QString restorableFromTrash();

// One selected snippet is named by its display title; any other number is counted.
QString deleteSnippetsTitle(qsizetype selectedCount, const QString& singleDisplayTitle);

// `name` is the pending category's name (absent: "Unnamed"); without a pending category the name
// part is empty.
QString deleteCategoryTitle(bool hasCategory, const std::optional<QString>& name);

// `liveSnippetCount` counts the category's snippets not in the trash; none without a category.
QString deleteCategoryMessage(std::optional<qsizetype> liveSnippetCount);

QString categoryDisplayName(const std::optional<QString>& name);

} // namespace DeleteConfirmationText

} // namespace quillmark
