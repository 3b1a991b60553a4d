#pragma once

#include "App/ShellServices.h"

#include <QStringList>

namespace quillmark::test {

// Every fake writes what it is asked to do into one shared log, so a test can check the order of
// calls across services.
struct CallLog {
    QStringList entries;
    void add(const QString& entry) { entries << entry; }
    int count(const QString& entry) const { return entries.count(entry); }
};

class FakeExpansionEngine final : public ExpansionEngine {
    Q_OBJECT
public:
    explicit FakeExpansionEngine(CallLog& log) : m_log(log) {}

    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override;
    bool accessibilityGranted() const override { return granted; }
    void setAccessibilityGranted(bool value) override;
    bool isAccessibilityTrusted() override;
    bool hasEventTap() const override { return tapRunning; }
    void startEventTap() override;
    void updateSnippets(std::vector<SnippetRecord> records) override;
    void setOnExpansion(std::function<void()> callback) override;
    void start() override;

    // Tests change the state as the engine would, with the change signal.
    void changeState(bool accessibility, bool expansion, bool tap = true);

    bool enabled = true;
    bool granted = true;
    bool trusted = true;
    bool tapRunning = false;
    std::vector<SnippetRecord> records;
    std::function<void()> onExpansion;

private:
    CallLog& m_log;
};

class FakeSnippetStore final : public SnippetStore {
    Q_OBJECT
public:
    explicit FakeSnippetStore(CallLog& log) : m_log(log) {}

    void purgeExpiredTrash() override;
    std::vector<StoredSnippet> fetchActiveSnippets() override;
    int storedSnippetCount() override { return storedCount; }
    bool isLibraryOpen() override { return libraryOpen; }

    // Emits the did-save signal the way a real save of the view context does.
    void saveViewContext() { emit viewContextDidSave(); }
    // A library opened in place of one that could not be.
    void openLibrary()
    {
        libraryOpen = true;
        emit libraryOpened();
    }

    std::vector<StoredSnippet> active;
    int storedCount = 0;
    bool libraryOpen = true;
    // The purge saves, as the real one does.
    bool purgeSaves = true;

private:
    CallLog& m_log;
};

} // namespace quillmark::test
