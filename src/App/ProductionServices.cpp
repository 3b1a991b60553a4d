#include "App/ProductionServices.h"

#include "Expansion/Panels/FillInPanel.h"
#include "Expansion/SoundService.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Store/PersistenceController.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"

#include <QDesktopServices>
#include <QSystemTrayIcon>

namespace quillmark {

TextExpansionEngine::TextExpansionEngine(TextExpansionService& service, QObject* parent)
    : ExpansionEngine(parent), m_service(service)
{
    connect(&m_service, &TextExpansionService::isEnabledChanged, this, &ExpansionEngine::stateChanged);
    connect(&m_service, &TextExpansionService::accessibilityGrantedChanged, this, &ExpansionEngine::stateChanged);
}

bool TextExpansionEngine::isEnabled() const { return m_service.isEnabled(); }
void TextExpansionEngine::setEnabled(bool enabled) { m_service.setEnabled(enabled); }
bool TextExpansionEngine::accessibilityGranted() const { return m_service.accessibilityGranted(); }
void TextExpansionEngine::setAccessibilityGranted(bool granted) { m_service.setAccessibilityGranted(granted); }
bool TextExpansionEngine::isAccessibilityTrusted() { return m_service.isAccessibilityTrusted(); }
bool TextExpansionEngine::hasEventTap() const { return m_service.hasEventTap(); }
void TextExpansionEngine::startEventTap() { m_service.startEventTap(); }
void TextExpansionEngine::updateSnippets(std::vector<SnippetRecord> records) { m_service.updateSnippets(std::move(records)); }
void TextExpansionEngine::setOnExpansion(std::function<void()> callback) { m_service.setOnExpansion(std::move(callback)); }
void TextExpansionEngine::start() { m_service.start(); }

PersistentSnippetStore::PersistentSnippetStore(PersistenceController& controller, QObject* parent)
    : SnippetStore(parent), m_controller(controller)
{
    ViewContext& context = m_controller.viewContext();
    connect(&context, &ViewContext::didSave, this, &SnippetStore::viewContextDidSave);
    connect(&context, &ViewContext::objectsDidChange, this, &SnippetStore::contentsChanged);
}

void PersistentSnippetStore::purgeExpiredTrash() { m_controller.purgeExpiredTrash(); }

std::vector<StoredSnippet> PersistentSnippetStore::fetchActiveSnippets()
{
    std::vector<StoredSnippet> snippets;
    for (const SnippetEntity* entity : m_controller.fetchActiveSnippets())
        snippets.push_back({entity->abbreviation(), entity->expandedText(), entity->isRichText(), entity->expandedTextRTF()});
    return snippets;
}

int PersistentSnippetStore::storedSnippetCount()
{
    return static_cast<int>(m_controller.fetchAllSnippets().size());
}

ProductionServices::ProductionServices()
    : m_expansion(TextExpansionService::shared()),
      m_sound(SoundService::shared()),
      m_persistence(PersistenceController::shared()),
      m_engine(std::make_unique<TextExpansionEngine>(m_expansion)),
      m_store(std::make_unique<PersistentSnippetStore>(m_persistence))
{
    FillInPanel::install(m_expansion);
}

ProductionServices::~ProductionServices() = default;

BrightloomApp::Services ProductionServices::services()
{
    BrightloomApp::Services services;
    services.engine = m_engine.get();
    services.store = m_store.get();
    services.defaults = &UserDefaults::standard();
    services.scheduler = &Scheduler::main();
    services.center = &NotificationCenter::defaultCenter();
    services.playExpansionSound = [this] { m_sound.playExpansionSound(); };
    // The preference mirror's start arrives with the sync work; until then this step calls nothing.
    services.startSettingsSync = {};
    services.makeMainContent = [this]() -> QWidget* {
        auto* content = new ContentView(nullptr, ContentView::Dependencies::production());
        m_content = content;
        return content;
    };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return services;
}

void ProductionServices::installQuitGuard(BrightloomApp& app)
{
    app.setQuitGuard([this](std::function<void()> proceed) {
        // Before the window's first opening there are no edits to lose.
        if (m_content)
            m_content->requestQuit(std::move(proceed));
        else
            proceed();
    });
}

} // namespace quillmark
