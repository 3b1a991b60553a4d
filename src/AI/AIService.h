#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIError.h"
#include "AI/AIProvider.h"
#include "AI/AISettings.h"
#include "Foundation/Setting.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThreadPool;

namespace quillmark {

class HttpTransport;
class Preferences;
class SecretStore;
class UserDefaults;

// The client through which the application talks to a large-language-model provider: the provider
// choice and the settings that shape every request (kept in the user defaults), the API keys (kept
// in the secret store, one per provider), chat requests, model lists and the connection test.
//
// Threads: the object lives on the main thread. Every setter, refreshModels() and testConnection()
// are main-thread calls, and every change signal is emitted on the main thread. The getters,
// settingsSnapshot(), apiKey() and generate() may be called from any thread.
class AIService final : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        std::chrono::milliseconds chat{60000};
        std::chrono::milliseconds modelList{10000};
        std::chrono::milliseconds ollamaTags{5000};
    };

    struct Dependencies {
        Preferences& preferences;
        SecretStore& secrets;
        // Outlives the service: replies may still arrive while it is taken down.
        HttpTransport& network;
        // AIEndpoints::production() in the application.
        AIEndpoints endpoints{};
        Timeouts timeouts{};
    };

    // Reads the stored settings; touches neither the network nor the secret store.
    explicit AIService(Dependencies dependencies, QObject* parent = nullptr);
    ~AIService() override;

    // The application's instance, made by the composition root.
    static AIService& shared();

    // Stored settings. Every assignment writes the value under its key, also when it is unchanged;
    // observers are told only of real changes.
    AIProvider provider() const;
    // When the provider changes, in this order: the model becomes its default model, the custom
    // base address its default base address (kept when switching to custom), the model list its
    // built-in list, the Ollama detection none and the connection status unknown. providerChanged
    // is emitted after all of it.
    void setProvider(AIProvider provider);
    QString model() const;
    void setModel(const QString& model);
    QString customBaseURL() const;
    void setCustomBaseURL(const QString& url);
    QString anthropicEnterpriseBaseURL() const;
    void setAnthropicEnterpriseBaseURL(const QString& url);
    AnthropicEnterpriseAuthType anthropicEnterpriseAuthType() const;
    void setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType type);
    QString anthropicEnterpriseCustomHeader() const;
    void setAnthropicEnterpriseCustomHeader(const QString& name);
    AnthropicEnterpriseEndpointStyle anthropicEnterpriseEndpointStyle() const;
    void setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle style);
    QString anthropicEnterpriseCustomEndpoint() const;
    void setAnthropicEnterpriseCustomEndpoint(const QString& path);
    QString globalSystemPrompt() const;
    void setGlobalSystemPrompt(const QString& prompt);
    double temperature() const;
    void setTemperature(double temperature);
    qint64 maxTokens() const;
    void setMaxTokens(qint64 maxTokens);
    // Whether {ai:…} macros are sent to the provider.
    bool isEnabled() const;
    void setIsEnabled(bool enabled);
    qint64 ollamaPort() const;
    void setOllamaPort(qint64 port);

    // State of this run, not stored.
    QStringList availableModels() const;
    bool isFetchingModels() const;
    // None: not known yet; true: the local server listed models; false: it did not answer or
    // listed none.
    std::optional<bool> ollamaDetected() const;
    AIConnectionStatus connectionStatus() const;

    static QString baseSystemMessage();
    bool isAnthropicEnterprise() const;
    QString effectiveBaseURL() const;
    // All stored settings as one consistent copy.
    AISettings settingsSnapshot() const;
    const AIEndpoints& endpoints() const { return m_endpoints; }

    // The current provider's key, read from the secret store at every call (empty when there is
    // none or the store cannot be reached). It waits for the key saves started before it and for
    // the store, which may hang: main-thread code uses readApiKey instead.
    QString apiKey() const;
    // Reads the current provider's key on the key worker, after every save started before it.
    // `done` runs on the main thread with the provider the key belongs to, never once `context`
    // (an object of the main thread) is gone.
    void readApiKey(QObject* context, std::function<void(AIProvider provider, const QString& key)> done);
    // Stores a non-empty text unchanged as the current provider's key; the empty text deletes that
    // key. Main thread; returns at once: the key worker does the work, in call order, and
    // apiKeySaveFailed reports the outcome.
    void setApiKey(const QString& key);
    // True while the last storing or deleting of a key has failed (no Secret Service answered, or
    // it refused); false at start and once one succeeds.
    bool apiKeySaveFailed() const;
    static QString keychainService();
    static QString keychainAccount(AIProvider provider);

    // Answers one prompt with the current settings. Callable from any thread; never blocks the
    // caller: the secret store and the network are reached on worker threads. The settings are
    // taken once, as one snapshot, and the key read is that snapshot's provider's key, read after
    // every key save asked for before the call.
    QFuture<AIResult<QString>> generate(const QString& prompt);
    // The same, with `done` run on the main thread, never once `context` (an object of the main
    // thread) is gone.
    void generate(const QString& prompt, QObject* context,
                  std::function<void(const AIResult<QString>&)> done);

    // Fills availableModels from the provider (or its built-in list), records ollamaDetected and
    // moves model to a listed one when needed. Main thread; returns at once (the key is read on
    // the key worker) and the results arrive through the fields. At most one refresh fetches at a
    // time: a call made meanwhile joins it. A list whose provider, base address or key changed
    // while it was fetched is dropped; it is fetched again for the settings in place only when a
    // refresh was asked for meanwhile, never unasked, since an address may be half typed. The
    // future finishes once the list this call started or joined is settled.
    QFuture<void> refreshModels();
    // The provider's model list under the current settings, filtered and sorted, with the key
    // read after every key save asked for before the call. Any thread.
    QFuture<AIResult<QStringList>> fetchModels();
    // Sends the probe prompt and records the outcome in connectionStatus. Main thread; returns at
    // once; the returned future finishes when the outcome has been recorded (or dropped: a test
    // that ends after a provider change leaves the status alone).
    QFuture<void> testConnection();

signals:
    void providerChanged();
    void modelChanged();
    void customBaseURLChanged();
    void anthropicEnterpriseBaseURLChanged();
    void anthropicEnterpriseAuthTypeChanged();
    void anthropicEnterpriseCustomHeaderChanged();
    void anthropicEnterpriseEndpointStyleChanged();
    void anthropicEnterpriseCustomEndpointChanged();
    void globalSystemPromptChanged();
    void temperatureChanged();
    void maxTokensChanged();
    void isEnabledChanged();
    void ollamaPortChanged();
    void availableModelsChanged();
    void isFetchingModelsChanged();
    void ollamaDetectedChanged();
    void connectionStatusChanged();
    void apiKeySaveFailedChanged();

private:
    struct RefreshTarget {
        AIProvider provider;
        QString baseURL;
        quint64 keyGeneration;
        bool operator==(const RefreshTarget& other) const = default;
    };

    using RefreshWaiter = std::shared_ptr<QPromise<void>>;

    void load();
    QString readKey(AIProvider provider) const;
    RefreshTarget currentRefreshTarget() const;
    // `continuing`: the refresh that holds isFetchingModels goes on with another fetch.
    void startRefresh(bool continuing, RefreshWaiter waiter);
    void beginRefresh(bool continuing, RefreshWaiter waiter, quint64 keyGeneration, const QString& key);
    void finishRefresh(const RefreshTarget& target, const AIResult<QStringList>& result);
    void endRefresh();
    void setApiKeySaveFailed(bool failed);
    QFuture<AIResult<QStringList>> fetchModels(const AISettings& settings, const QString& key);

    void setAvailableModels(const QStringList& models);
    void setIsFetchingModels(bool fetching);
    void setOllamaDetected(std::optional<bool> detected);
    void setConnectionStatus(const AIConnectionStatus& status);

    template <typename T>
    void assign(T AISettings::*field, const T& value, const Setting<T>& setting, void (AIService::*changed)());

    Preferences& m_preferences;
    UserDefaults& m_defaults;
    SecretStore& m_secrets;
    const AIEndpoints m_endpoints;
    const Timeouts m_timeouts;
    HttpTransport& m_network;
    // One thread: the key saves and every read of a key, each request built with the key it
    // read, run one after another in the order they were asked for, so a read sees every save
    // asked for before it.
    std::unique_ptr<QThreadPool> m_keyWorker;

    mutable std::mutex m_mutex;
    AISettings m_settings;
    QStringList m_availableModels;
    bool m_isFetchingModels = false;
    std::optional<bool> m_ollamaDetected;
    AIConnectionStatus m_connectionStatus = AIConnectionStatus::unknown();

    std::atomic<quint64> m_keyGeneration{0};
    quint64 m_providerGeneration = 0; // main thread
    bool m_apiKeySaveFailed = false;   // main thread
    // Main thread: a refresh was asked for while one was fetching, and who waits for the list.
    bool m_refreshRequested = false;
    std::vector<RefreshWaiter> m_refreshWaiters;
};

} // namespace quillmark
