#include "AIHarness.h"

namespace quillmark::test {

AIEndpoints AIHarness::endpointsAt(const QString& host)
{
    return AIEndpoints{host + QStringLiteral("/openai/v1"), host + QStringLiteral("/anthropic/v1"),
                       host + QStringLiteral("/grok/v1"), QStringLiteral("127.0.0.1")};
}

AIHarness::AIHarness(const QString& endpointHost, AIService::Timeouts timeouts)
    : AIHarness(endpointsAt(endpointHost), timeouts)
{
}

AIHarness::AIHarness(AIEndpoints endpoints, AIService::Timeouts timeouts)
    : m_defaults(std::make_unique<UserDefaults>(testHome() + QStringLiteral("/preferences.json"))),
      m_preferences(std::make_unique<Preferences>(*m_defaults, m_mirror)),
      m_endpoints(std::move(endpoints)),
      m_timeouts(timeouts)
{
    restart();
}

void AIHarness::restart()
{
    m_service.reset();
    m_service = std::make_unique<AIService>(AIService::Dependencies{
        .preferences = *m_preferences,
        .secrets = m_secrets,
        .network = m_network,
        .endpoints = m_endpoints,
        .timeouts = m_timeouts,
    });
}

void AIHarness::setKey(AIProvider provider, const QString& key)
{
    m_secrets.plant(AIService::keychainService(), AIService::keychainAccount(provider), key.toUtf8());
}

} // namespace quillmark::test
