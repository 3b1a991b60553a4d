#pragma once

#include "Settings/SettingsSection.h"

#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

namespace quillmark {

// Where the library window is, named so that it outlasts the process: the settings page shown
// over the library (none: no settings), "Recently Deleted" or the category under it (none: all
// snippets), and the snippets selected in the list, by their stored ids.
struct LibraryPage {
    std::optional<SettingsSection> settingsSection;
    bool showingTrash = false;
    std::optional<QUuid> category;
    QList<QUuid> selectedSnippets;

    bool operator==(const LibraryPage&) const = default;

    QJsonObject toJson() const;
    // What cannot be read is left at its default: a page from elsewhere never fails to open.
    static LibraryPage fromJson(const QJsonObject& json);
};

} // namespace quillmark
