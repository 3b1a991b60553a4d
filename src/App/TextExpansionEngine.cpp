#include "App/TextExpansionEngine.h"

#include "Expansion/TextExpansionService.h"

namespace quillmark {

TextExpansionEngine::TextExpansionEngine(TextExpansionService& service, QObject* parent)
    : ExpansionEngine(parent), m_service(service)
{
    connect(&m_service, &TextExpansionService::isEnabledChanged, this, &ExpansionEngine::stateChanged);
    connect(&m_service, &TextExpansionService::accessibilityGrantedChanged, this, &ExpansionEngine::stateChanged);
    connect(&m_service, &TextExpansionService::hasEventTapChanged, this, &ExpansionEngine::stateChanged);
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

} // namespace quillmark
