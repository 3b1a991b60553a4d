#include "FakeShellServices.h"

namespace quillmark::test {

void FakeExpansionEngine::setEnabled(bool value)
{
    m_log.add(QStringLiteral("engine.setEnabled(%1)").arg(value ? "true" : "false"));
    enabled = value;
    emit stateChanged();
}

void FakeExpansionEngine::setAccessibilityGranted(bool value)
{
    m_log.add(QStringLiteral("engine.setAccessibilityGranted(%1)").arg(value ? "true" : "false"));
    granted = value;
    emit stateChanged();
}

bool FakeExpansionEngine::isAccessibilityTrusted()
{
    m_log.add(QStringLiteral("engine.isAccessibilityTrusted"));
    return trusted;
}

void FakeExpansionEngine::startEventTap()
{
    m_log.add(QStringLiteral("engine.startEventTap"));
    tapRunning = true;
    emit stateChanged();
}

void FakeExpansionEngine::updateSnippets(std::vector<SnippetRecord> newRecords)
{
    m_log.add(QStringLiteral("engine.updateSnippets(%1)").arg(newRecords.size()));
    records = std::move(newRecords);
}

void FakeExpansionEngine::setOnExpansion(std::function<void()> callback)
{
    m_log.add(QStringLiteral("engine.setOnExpansion"));
    onExpansion = std::move(callback);
}

void FakeExpansionEngine::start()
{
    m_log.add(QStringLiteral("engine.start"));
}

void FakeExpansionEngine::changeState(bool accessibility, bool expansion, bool tap)
{
    granted = accessibility;
    enabled = expansion;
    tapRunning = tap;
    emit stateChanged();
}

void FakeSnippetStore::purgeExpiredTrash()
{
    m_log.add(QStringLiteral("store.purgeExpiredTrash"));
    if (purgeSaves)
        emit viewContextDidSave();
}

std::vector<StoredSnippet> FakeSnippetStore::fetchActiveSnippets()
{
    m_log.add(QStringLiteral("store.fetchActiveSnippets"));
    return active;
}

} // namespace quillmark::test
