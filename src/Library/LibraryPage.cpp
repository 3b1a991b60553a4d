#include "Library/LibraryPage.h"

#include <QJsonArray>

namespace quillmark {

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kTrash = QStringLiteral("trash");
const QString kCategory = QStringLiteral("category");
const QString kSnippets = QStringLiteral("snippets");

std::optional<QUuid> uuidFrom(const QJsonValue& value)
{
    const QUuid id = QUuid::fromString(value.toString());
    return id.isNull() ? std::nullopt : std::optional(id);
}

} // namespace

QJsonObject LibraryPage::toJson() const
{
    QJsonObject json;
    if (settingsSection)
        json.insert(kSettings, rawValue(*settingsSection));
    json.insert(kTrash, showingTrash);
    if (category)
        json.insert(kCategory, category->toString(QUuid::WithoutBraces));
    QJsonArray snippets;
    for (const QUuid& id : selectedSnippets)
        snippets.append(id.toString(QUuid::WithoutBraces));
    json.insert(kSnippets, snippets);
    return json;
}

LibraryPage LibraryPage::fromJson(const QJsonObject& json)
{
    LibraryPage page;
    page.settingsSection = settingsSectionFromRawValue(json.value(kSettings).toString());
    page.showingTrash = json.value(kTrash).toBool();
    page.category = uuidFrom(json.value(kCategory));
    for (const QJsonValue& value : json.value(kSnippets).toArray()) {
        if (const std::optional<QUuid> id = uuidFrom(value))
            page.selectedSnippets.append(*id);
    }
    return page;
}

} // namespace quillmark
