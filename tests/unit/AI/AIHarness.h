#pragma once

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "Foundation/Preferences.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeSecretStore.h"
#include "support/RecordingMirror.h"
#include "support/TestEnvironment.h"

#include <QFuture>

#include <memory>

namespace quillmark::test {

// An AIService with its own user defaults, an in-memory secret store and a network thread of its
// own. Its public endpoints all
// point at `endpointHost` ("http://127.0.0.1:<port>"), each under its own path, so one recording
// server can tell the providers apart.
class AIHarness {
public:
    explicit AIHarness(const QString& endpointHost = QStringLiteral("http://127.0.0.1:9"),
                       AIService::Timeouts timeouts = {});
    explicit AIHarness(AIEndpoints endpoints, AIService::Timeouts timeouts = {});

    // A new service over the same defaults and secrets, as after a restart.
    void restart();

    void setKey(AIProvider provider, const QString& key);

    UserDefaults& defaults() { return *m_defaults; }
    // Nothing of the AI settings is ever mirrored.
    const RecordingMirror& mirror() const { return m_mirror; }
    FakeSecretStore& secrets() { return m_secrets; }
    AIService& service() { return *m_service; }
    AIEndpoints endpoints() const { return m_endpoints; }

    static AIEndpoints endpointsAt(const QString& host);

private:
    std::unique_ptr<UserDefaults> m_defaults;
    RecordingMirror m_mirror;
    std::unique_ptr<Preferences> m_preferences;
    NetworkThreadTransport m_network;
    FakeSecretStore m_secrets;
    AIEndpoints m_endpoints;
    AIService::Timeouts m_timeouts;
    std::unique_ptr<AIService> m_service;
};

// Runs the event loop until the future is done (the result of a timed-out wait is a failure).
template <typename T>
T awaitResult(QFuture<T> future, int timeoutMs = 20000)
{
    waitUntil([&] { return future.isFinished(); }, timeoutMs);
    if (!future.isFinished() || future.resultCount() == 0)
        return T();
    return future.result();
}

} // namespace quillmark::test
