#include "Library/DeleteConfirmationText.h"

namespace quillmark::DeleteConfirmationText {

QString cannotBeUndone()
{
    return QStringLiteral("This action cannot be undone.");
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
        return QStringLiteral("This category is empty. ") + cannotBeUndone();
    const qsizetype count = *liveSnippetCount;
    return QStringLiteral("This will also delete ") + QString::number(count) + QStringLiteral(" snippet")
           + (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in this category. ")
           + cannotBeUndone();
}

} // namespace quillmark::DeleteConfirmationText
