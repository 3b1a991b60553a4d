#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

// The records of a backup file, field for field as the file holds them. An optional field that
// has no value is left out of the file; ids are upper-case UUID text.

// One snippet, live or trashed.
struct SnippetBackup {
    QString id;
    std::optional<QString> title;
    std::optional<QString> abbreviation;
    std::optional<QString> expandedText;
    std::optional<QString> expandedTextRTFBase64;
    bool isRichText = false;
    bool isCodeSnippet = false;
    std::optional<QString> codeLanguage;
    std::optional<QString> categoryName;
    std::optional<QString> categoryColorHex;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> trashedAt;

    friend bool operator==(const SnippetBackup&, const SnippetBackup&) = default;
};

// One category in the trash. Live categories travel only as their snippets' categoryName.
struct CategoryBackup {
    QString id;
    std::optional<QString> name;
    std::optional<QString> colorHex;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> trashedAt;

    friend bool operator==(const CategoryBackup&, const CategoryBackup&) = default;
};

// The four live settings. As read from a file they are untrusted: the volume may lie outside
// 0...1 and the sound may name anything.
struct AppSettingsBackup {
    bool expansionEnabled = true;
    bool soundEnabled = true;
    float soundVolume = 0.8f;
    QString selectedSound;

    friend bool operator==(const AppSettingsBackup&, const AppSettingsBackup&) = default;
};

// The root of a backup file.
struct BackupFile {
    QDateTime exportedAt;
    QString appVersion;
    std::vector<SnippetBackup> snippets;
    // Always written; may be missing from a file.
    std::optional<std::vector<CategoryBackup>> trashedCategories;
    std::optional<AppSettingsBackup> settings;

    friend bool operator==(const BackupFile&, const BackupFile&) = default;
};

// What a restore did.
struct RestoreResult {
    int snippetsAdded = 0;
    // Records whose id the store already held, or whose abbreviation, title, body and category
    // equal a snippet's already there (a file restored a second time).
    int snippetsSkipped = 0;
    // The file carried settings, which are being applied.
    bool settingsRestored = false;
    // Of the skipped ones, those whose snippet in the store is only in Recently Deleted.
    int skippedInRecentlyDeleted = 0;
    // Records left out because their abbreviation could never be typed.
    int snippetsRefused = 0;
    // Added snippets whose body was larger than a snippet can carry, and was shortened.
    int bodiesShortened = 0;
};

} // namespace quillmark
