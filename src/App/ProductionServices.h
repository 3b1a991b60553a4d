#pragma once

#include "App/BrightloomApp.h"
#include "App/ShellServices.h"

#include <QPointer>

#include <memory>

namespace quillmark {

class ContentView;
class PersistenceController;
class SoundService;
class TextExpansionService;

// The shared engine as the shell sees it.
class TextExpansionEngine final : public ExpansionEngine {
    Q_OBJECT
public:
    explicit TextExpansionEngine(TextExpansionService& service, QObject* parent = nullptr);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool accessibilityGranted() const override;
    void setAccessibilityGranted(bool granted) override;
    bool isAccessibilityTrusted() override;
    bool hasEventTap() const override;
    void startEventTap() override;
    void updateSnippets(std::vector<SnippetRecord> records) override;
    void setOnExpansion(std::function<void()> callback) override;
    void start() override;

private:
    TextExpansionService& m_service;
};

// The shared store as the shell sees it: only saves of the view context count as saves.
class PersistentSnippetStore final : public SnippetStore {
    Q_OBJECT
public:
    explicit PersistentSnippetStore(PersistenceController& controller, QObject* parent = nullptr);

    void purgeExpiredTrash() override;
    std::vector<StoredSnippet> fetchActiveSnippets() override;
    int storedSnippetCount() override;

private:
    PersistenceController& m_controller;
};

// The production wiring of the shell: the shared services, created in the delegate's order
// (engine, sound, store), and the library's window content with its quit guard.
class ProductionServices final {
public:
    ProductionServices();
    ~ProductionServices();

    BrightloomApp::Services services();
    // Lets the library window ask about unsaved edits before the application quits.
    void installQuitGuard(BrightloomApp& app);

private:
    TextExpansionService& m_expansion;
    SoundService& m_sound;
    PersistenceController& m_persistence;
    std::unique_ptr<TextExpansionEngine> m_engine;
    std::unique_ptr<PersistentSnippetStore> m_store;
    QPointer<ContentView> m_content;
};

} // namespace quillmark
