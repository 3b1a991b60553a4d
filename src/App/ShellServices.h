#pragma once

#include "Expansion/SnippetRecord.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillmark {

// The expansion engine as the shell uses it: the switch, the keyboard-access flag, the records and
// the start-up calls. The production adapter forwards to the shared engine; tests use a fake.
class ExpansionEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    // Stores and mirrors the switch, also when the value is unchanged.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool accessibilityGranted() const = 0;
    virtual void setAccessibilityGranted(bool granted) = 0;
    // The keyboard-access probe, asked again without any prompt.
    virtual bool isAccessibilityTrusted() = 0;
    virtual bool hasEventTap() const = 0;
    virtual void startEventTap() = 0;
    virtual void updateSnippets(std::vector<SnippetRecord> records) = 0;
    virtual void setOnExpansion(std::function<void()> callback) = 0;
    virtual void start() = 0;

signals:
    // isEnabled, accessibilityGranted or hasEventTap changed.
    void stateChanged();
};

// One stored snippet as far as building engine records is concerned.
struct StoredSnippet {
    std::optional<QString> abbreviation;
    std::optional<QString> expandedText;
    bool isRichText = false;
    std::optional<QByteArray> expandedTextRTF;
};

// The store as the shell uses it.
class SnippetStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void purgeExpiredTrash() = 0;
    // Snippets not in the trash, newest first; empty when the fetch fails.
    virtual std::vector<StoredSnippet> fetchActiveSnippets() = 0;
    // Every stored snippet, those in the trash included.
    virtual int storedSnippetCount() = 0;
    // False while the library file could not be opened: nothing is stored or read then.
    virtual bool isLibraryOpen() = 0;

signals:
    // A save of the view context (saves of other contexts do not count), from any thread.
    void viewContextDidSave();
    // The stored objects changed in any way (saves, merges, deletions).
    void contentsChanged();
    // Stored snippets changed without a save of the view context: what another writer of the
    // store (the sync folder's imports) brought, or a refresh from the store file.
    void snippetsChangedUnderneath();
    // A library that could not be opened has been replaced by one that is open.
    void libraryOpened();
};

} // namespace quillmark
