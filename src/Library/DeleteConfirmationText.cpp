#include "Library/DeleteConfirmationText.h"

namespace quillmark::DeleteConfirmationText {

QString restorableFromTrash()
{
    return QStringLiteral("Deleted items stay in Recently Deleted for 30 days and can be restored from there.");
}

QString deleteSnippetsTitle(qsizetype selectedCount, const QString& singleDisplayTitle)
{
    if (selectedCount == 1)
        return QStringLiteral("Delete \"%1\"?").arg(singleDisplayTitle);
    return QStringLiteral("Delete %1 snippets?").arg(selectedCount);
}

QString categoryDisplayName(const std::optional<QString>& name)
{
    return name ? *name : QStringLiteral("Unnamed");
}

QString deleteCategoryTitle(bool hasCategory, const std::optional<QString>& name)
{
    const QString shown = hasCategory ? categoryDisplayName(name) : QString();
    return QStringLiteral("Delete \"") + shown + QStringLiteral("\"?");
}

QString deleteCategoryMessage(std::optional<qsizetype> liveSnippetCount)
{
    if (!liveSnippetCount || *liveSnippetCount < 1)
        return QStringLiteral("This category is empty. ") + restorableFromTrash();
    const qsizetype count = *liveSnippetCount;
    return QStringLiteral("This will also delete ") + QString::number(count) + QStringLiteral(" snippet")
           + (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in this category. ")
           + restorableFromTrash();
}

} // namespace quillmark::DeleteConfirmationText
