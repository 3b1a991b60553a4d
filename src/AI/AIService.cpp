#include "AI/AIService.h"

#include "AI/AIKeys.h"
#include "AI/ChatProtocol.h"
#include "AI/HttpTransport.h"
#include "AI/ModelListProtocol.h"
#include "Foundation/Preferences.h"
#include "Foundation/SharedInstance.h"
#include "Foundation/UserDefaults.h"
#include "Platform/SecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#include <future>

namespace quillmark {

namespace {

const QString kProbePrompt = QStringLiteral("Reply with only the single word: ready");

// A stored key is text; bytes that are not UTF-8 read as no key at all.
QString decodeSecret(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return {};
    return text;
}

std::optional<qint64> storedInteger(const UserDefaults& defaults, const QString& key)
{
    if (defaults.typeOf(key) == UserDefaults::Type::Integer)
        return defaults.integerValue(key);
    return std::nullopt;
}

template <typename T>
QFuture<T> finished(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace

AIService::AIService(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_preferences(dependencies.preferences),
      m_defaults(dependencies.preferences.defaults()),
      m_secrets(dependencies.secrets),
      m_endpoints(std::move(dependencies.endpoints)),
      m_timeouts(dependencies.timeouts),
      m_network(dependencies.network),
      m_keyWorker(std::make_unique<QThreadPool>())
{
    m_keyWorker->setMaxThreadCount(1);
    load();
}

AIService::~AIService()
{
    // Work already queued may still read the secret store and hand requests to the network; let it
    // end before the collaborators go. What it posted back to this object is dropped with it.
    m_keyWorker->waitForDone();
}

AIService& AIService::shared()
{
    return SharedInstance<AIService>::get();
}

void AIService::load()
{
    // The provider first: the defaults of the model and of the base address follow it.
    AISettings s;
    s.provider = aiProviderFromRawValue(m_defaults.stringForKey(AIKeys::provider.key).value_or(QString()))
                     .value_or(AIKeys::provider.defaultValue);
    s.model = m_defaults.stringForKey(AIKeys::model.key).value_or(quillmark::defaultModel(s.provider));
    s.customBaseURL = m_defaults.stringForKey(AIKeys::customBaseURL.key).value_or(m_endpoints.defaultBaseURL(s.provider));
    s.anthropicEnterpriseBaseURL = m_defaults.stringForKey(AIKeys::anthropicEnterpriseBaseURL.key).value_or(QString());
    const QString auth = m_defaults.stringForKey(AIKeys::anthropicEnterpriseAuthType.key).value_or(QString());
    s.anthropicEnterpriseAuthType = auth == QLatin1String("api_key") ? AnthropicEnterpriseAuthType::apiKey
                                    : auth == QLatin1String("custom") ? AnthropicEnterpriseAuthType::custom
                                                                      : AIKeys::anthropicEnterpriseAuthType.defaultValue;
    s.anthropicEnterpriseCustomHeader = m_defaults.stringForKey(AIKeys::anthropicEnterpriseCustomHeader.key).value_or(QString());
    s.anthropicEnterpriseEndpointStyle =
        anthropicEnterpriseEndpointStyleFromRawValue(
            m_defaults.stringForKey(AIKeys::anthropicEnterpriseEndpointStyle.key).value_or(QString()))
            .value_or(AIKeys::anthropicEnterpriseEndpointStyle.defaultValue);
    s.anthropicEnterpriseCustomEndpoint =
        m_defaults.stringForKey(AIKeys::anthropicEnterpriseCustomEndpoint.key).value_or(QString());
    s.globalSystemPrompt = m_defaults.stringForKey(AIKeys::globalSystemPrompt.key).value_or(QString());
    switch (m_defaults.typeOf(AIKeys::temperature.key).value_or(UserDefaults::Type::Bool)) {
    case UserDefaults::Type::Double:
        s.temperature = *m_defaults.doubleValue(AIKeys::temperature.key);
        break;
    case UserDefaults::Type::Integer:
        s.temperature = static_cast<double>(*m_defaults.integerValue(AIKeys::temperature.key));
        break;
    default:
        s.temperature = AIKeys::temperature.defaultValue;
    }
    s.maxTokens = storedInteger(m_defaults, AIKeys::maxTokens.key).value_or(AIKeys::maxTokens.defaultValue);
    s.isEnabled = m_defaults.boolForKey(AIKeys::isEnabled.key);
    s.ollamaPort = storedInteger(m_defaults, AIKeys::ollamaPort.key).value_or(AIKeys::ollamaPort.defaultValue);

    std::lock_guard lock(m_mutex);
    m_settings = s;
    m_availableModels = builtInModels(s.provider);
}

// ---- stored settings

template <typename T>
void AIService::assign(T AISettings::*field, const T& value, const Setting<T>& setting, void (AIService::*changed)())
{
    bool didChange = false;
    {
        std::lock_guard lock(m_mutex);
        didChange = !(m_settings.*field == value);
        m_settings.*field = value;
    }
    m_preferences.write(setting, value);
    if (didChange)
        emit(this->*changed)();
}

AIProvider AIService::provider() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.provider;
}

void AIService::setProvider(AIProvider provider)
{
    AISettings before;
    AISettings after;
    bool statusChanged = false;
    bool detectionChanged = false;
    bool modelsChanged = false;
    {
        // The whole switch is applied under one lock so that a request's snapshot never sees the new
        // provider with the old one's model or address.
        std::lock_guard lock(m_mutex);
        before = m_settings;
        m_settings.provider = provider;
        if (provider != before.provider) {
            m_settings.model = quillmark::defaultModel(provider);
            if (provider != AIProvider::custom)
                m_settings.customBaseURL = m_endpoints.defaultBaseURL(provider);
            const QStringList models = builtInModels(provider);
            modelsChanged = models != m_availableModels;
            m_availableModels = models;
            detectionChanged = m_ollamaDetected.has_value();
            m_ollamaDetected.reset();
            statusChanged = !(m_connectionStatus == AIConnectionStatus::unknown());
            m_connectionStatus = AIConnectionStatus::unknown();
        }
        after = m_settings;
    }
    m_preferences.write(AIKeys::provider, provider);
    if (provider == before.provider)
        return;
    ++m_providerGeneration;
    m_preferences.write(AIKeys::model, after.model);
    if (provider != AIProvider::custom)
        m_preferences.write(AIKeys::customBaseURL, after.customBaseURL);

    if (after.model != before.model)
        emit modelChanged();
    if (after.customBaseURL != before.customBaseURL)
        emit customBaseURLChanged();
    if (modelsChanged)
        emit availableModelsChanged();
    if (detectionChanged)
        emit ollamaDetectedChanged();
    if (statusChanged)
        emit connectionStatusChanged();
    emit providerChanged();
}

QString AIService::model() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.model;
}

void AIService::setModel(const QString& model)
{
    assign(&AISettings::model, model, AIKeys::model, &AIService::modelChanged);
}

QString AIService::customBaseURL() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.customBaseURL;
}

void AIService::setCustomBaseURL(const QString& url)
{
    assign(&AISettings::customBaseURL, url, AIKeys::customBaseURL, &AIService::customBaseURLChanged);
}

QString AIService::anthropicEnterpriseBaseURL() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.anthropicEnterpriseBaseURL;
}

void AIService::setAnthropicEnterpriseBaseURL(const QString& url)
{
    assign(&AISettings::anthropicEnterpriseBaseURL, url, AIKeys::anthropicEnterpriseBaseURL,
           &AIService::anthropicEnterpriseBaseURLChanged);
}

AnthropicEnterpriseAuthType AIService::anthropicEnterpriseAuthType() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.anthropicEnterpriseAuthType;
}

void AIService::setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType type)
{
    assign(&AISettings::anthropicEnterpriseAuthType, type, AIKeys::anthropicEnterpriseAuthType,
           &AIService::anthropicEnterpriseAuthTypeChanged);
}

QString AIService::anthropicEnterpriseCustomHeader() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.anthropicEnterpriseCustomHeader;
}

void AIService::setAnthropicEnterpriseCustomHeader(const QString& name)
{
    assign(&AISettings::anthropicEnterpriseCustomHeader, name, AIKeys::anthropicEnterpriseCustomHeader,
           &AIService::anthropicEnterpriseCustomHeaderChanged);
}

AnthropicEnterpriseEndpointStyle AIService::anthropicEnterpriseEndpointStyle() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.anthropicEnterpriseEndpointStyle;
}

void AIService::setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle style)
{
    assign(&AISettings::anthropicEnterpriseEndpointStyle, style, AIKeys::anthropicEnterpriseEndpointStyle,
           &AIService::anthropicEnterpriseEndpointStyleChanged);
}

QString AIService::anthropicEnterpriseCustomEndpoint() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.anthropicEnterpriseCustomEndpoint;
}

void AIService::setAnthropicEnterpriseCustomEndpoint(const QString& path)
{
    assign(&AISettings::anthropicEnterpriseCustomEndpoint, path, AIKeys::anthropicEnterpriseCustomEndpoint,
           &AIService::anthropicEnterpriseCustomEndpointChanged);
}

QString AIService::globalSystemPrompt() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.globalSystemPrompt;
}

void AIService::setGlobalSystemPrompt(const QString& prompt)
{
    assign(&AISettings::globalSystemPrompt, prompt, AIKeys::globalSystemPrompt, &AIService::globalSystemPromptChanged);
}

double AIService::temperature() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.temperature;
}

void AIService::setTemperature(double temperature)
{
    assign(&AISettings::temperature, temperature, AIKeys::temperature, &AIService::temperatureChanged);
}

qint64 AIService::maxTokens() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.maxTokens;
}

void AIService::setMaxTokens(qint64 maxTokens)
{
    assign(&AISettings::maxTokens, maxTokens, AIKeys::maxTokens, &AIService::maxTokensChanged);
}

bool AIService::isEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.isEnabled;
}

void AIService::setIsEnabled(bool enabled)
{
    assign(&AISettings::isEnabled, enabled, AIKeys::isEnabled, &AIService::isEnabledChanged);
}

qint64 AIService::ollamaPort() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.ollamaPort;
}

void AIService::setOllamaPort(qint64 port)
{
    assign(&AISettings::ollamaPort, port, AIKeys::ollamaPort, &AIService::ollamaPortChanged);
}

// ---- state of this run

QStringList AIService::availableModels() const
{
    std::lock_guard lock(m_mutex);
    return m_availableModels;
}

bool AIService::isFetchingModels() const
{
    std::lock_guard lock(m_mutex);
    return m_isFetchingModels;
}

std::optional<bool> AIService::ollamaDetected() const
{
    std::lock_guard lock(m_mutex);
    return m_ollamaDetected;
}

AIConnectionStatus AIService::connectionStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionStatus;
}

void AIService::setAvailableModels(const QStringList& models)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_availableModels == models)
            return;
        m_availableModels = models;
    }
    emit availableModelsChanged();
}

void AIService::setIsFetchingModels(bool fetching)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isFetchingModels == fetching)
            return;
        m_isFetchingModels = fetching;
    }
    emit isFetchingModelsChanged();
}

void AIService::setOllamaDetected(std::optional<bool> detected)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ollamaDetected == detected)
            return;
        m_ollamaDetected = detected;
    }
    emit ollamaDetectedChanged();
}

void AIService::setConnectionStatus(const AIConnectionStatus& status)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_connectionStatus == status)
            return;
        m_connectionStatus = status;
    }
    emit connectionStatusChanged();
}

QString AIService::baseSystemMessage()
{
    return quillmark::baseSystemMessage();
}

bool AIService::isAnthropicEnterprise() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.isAnthropicEnterprise();
}

QString AIService::effectiveBaseURL() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.effectiveBaseURL(m_endpoints);
}

AISettings AIService::settingsSnapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// ---- keys

QString AIService::keychainService()
{
    return QStringLiteral("com.fennelstudio.quillmark.ai");
}

QString AIService::keychainAccount(AIProvider provider)
{
    return QStringLiteral("ai_api_key_") + rawValue(provider);
}

QString AIService::readKey(AIProvider provider) const
{
    return decodeSecret(m_secrets.read(keychainService(), keychainAccount(provider)));
}

QString AIService::apiKey() const
{
    // Behind the saves already queued, so a read right after an assignment sees it.
    const AIProvider current = provider();
    auto read = std::make_shared<std::promise<QString>>();
    std::future<QString> key = read->get_future();
    m_keyWorker->start([this, current, read] { read->set_value(readKey(current)); });
    return key.get();
}

void AIService::readApiKey(QObject* context, std::function<void(AIProvider, const QString&)> done)
{
    // The guard and the callback are touched on the main thread only; the worker just carries them.
    struct Reply {
        QPointer<QObject> context;
        std::function<void(AIProvider, const QString&)> done;
    };
    auto reply = std::make_shared<Reply>(Reply{context, std::move(done)});
    const AIProvider current = provider();
    m_keyWorker->start([this, current, reply] {
        const QString key = readKey(current);
        QMetaObject::invokeMethod(
            this,
            [reply, current, key] {
                if (reply->context)
                    reply->done(current, key);
            },
            Qt::QueuedConnection);
    });
}

void AIService::setApiKey(const QString& key)
{
    const QString account = keychainAccount(provider());
    ++m_keyGeneration;
    m_keyWorker->start([this, account, key] {
        // One replacing save rather than a delete followed by an add: a save that fails then leaves
        // the earlier key in place instead of losing it.
        const bool done = key.isEmpty() ? m_secrets.remove(keychainService(), account)
                                        : m_secrets.save(keychainService(), account, key.toUtf8());
        QMetaObject::invokeMethod(this, [this, done] { setApiKeySaveFailed(!done); }, Qt::QueuedConnection);
    });
}

bool AIService::apiKeySaveFailed() const
{
    return m_apiKeySaveFailed;
}

void AIService::setApiKeySaveFailed(bool failed)
{
    if (m_apiKeySaveFailed == failed)
        return;
    m_apiKeySaveFailed = failed;
    emit apiKeySaveFailedChanged();
}

// ---- requests

QFuture<AIResult<QString>> AIService::generate(const QString& prompt)
{
    const AISettings settings = settingsSnapshot();
    auto promise = std::make_shared<QPromise<AIResult<QString>>>();
    promise->start();
    QFuture<AIResult<QString>> future = promise->future();

    auto finish = [promise](AIResult<QString> result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    // On the key worker, behind the saves already asked for: a key typed just before is the one
    // sent. The key read belongs to the snapshot's provider, never to whatever is selected by now.
    m_keyWorker->start([this, settings, prompt, finish, endpoints = m_endpoints, network = &m_network,
                        timeout = m_timeouts.chat] {
        const QString key = readKey(settings.provider);
        if (settings.provider != AIProvider::ollama && key.isEmpty()) {
            finish(AIError::noAPIKey());
            return;
        }
        std::variant<HttpRequest, AIFailure> request =
            ChatProtocol::buildRequest(settings, endpoints, prompt, key, timeout);
        if (const auto* failure = std::get_if<AIFailure>(&request)) {
            finish(*failure);
            return;
        }
        network->send(std::get<HttpRequest>(std::move(request)), [settings, finish](HttpResult reply) {
            finish(ChatProtocol::parseReply(settings, reply));
        });
    });
    return future;
}

void AIService::generate(const QString& prompt, QObject* context,
                         std::function<void(const AIResult<QString>&)> done)
{
    // The guard and the callback are touched on the main thread only: the thread that finishes the
    // request just carries them to a queued call on the application object, which outlives both
    // the caller and this client.
    struct Reply {
        QPointer<QObject> context;
        std::function<void(const AIResult<QString>&)> done;
    };
    auto reply = std::make_shared<Reply>(Reply{context, std::move(done)});
    generate(prompt).then([reply](const AIResult<QString>& result) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [reply, result] {
                if (reply->context)
                    reply->done(result);
            },
            Qt::QueuedConnection);
    });
}

QFuture<AIResult<QStringList>> AIService::fetchModels(const AISettings& settings, const QString& key)
{
    std::variant<HttpRequest, AIFailure> request =
        ModelListProtocol::buildRequest(settings, m_endpoints, key, settings.provider == AIProvider::ollama
                                                                        ? m_timeouts.ollamaTags
                                                                        : m_timeouts.modelList);
    if (const auto* failure = std::get_if<AIFailure>(&request))
        return finished(AIResult<QStringList>(*failure));

    auto promise = std::make_shared<QPromise<AIResult<QStringList>>>();
    promise->start();
    QFuture<AIResult<QStringList>> future = promise->future();
    m_network.send(std::get<HttpRequest>(std::move(request)), [settings, promise](HttpResult reply) {
        promise->addResult(ModelListProtocol::parseReply(settings, reply));
        promise->finish();
    });
    return future;
}

QFuture<AIResult<QStringList>> AIService::fetchModels()
{
    const AISettings settings = settingsSnapshot();
    auto promise = std::make_shared<QPromise<AIResult<QStringList>>>();
    promise->start();
    QFuture<AIResult<QStringList>> future = promise->future();
    // Behind the key saves already asked for, as every key read.
    m_keyWorker->start([this, settings, promise] {
        const QString key = readKey(settings.provider);
        fetchModels(settings, key).then([promise](const AIResult<QStringList>& result) {
            promise->addResult(result);
            promise->finish();
        });
    });
    return future;
}

AIService::RefreshTarget AIService::currentRefreshTarget() const
{
    std::lock_guard lock(m_mutex);
    return RefreshTarget{m_settings.provider, m_settings.effectiveBaseURL(m_endpoints), m_keyGeneration.load()};
}

QFuture<void> AIService::refreshModels()
{
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    QFuture<void> settled = waiter->future();
    startRefresh(false, std::move(waiter));
    return settled;
}

void AIService::startRefresh(bool continuing, RefreshWaiter waiter)
{
    // The key is read on the key worker, behind the saves already asked for; the rest goes on here.
    const quint64 keyGeneration = m_keyGeneration;
    readApiKey(this, [this, continuing, waiter, keyGeneration](AIProvider readFor, const QString& key) {
        if (readFor != provider()) {
            // The provider changed while its key was read: read the current one's.
            startRefresh(continuing, waiter);
            return;
        }
        beginRefresh(continuing, waiter, keyGeneration, key);
    });
}

void AIService::beginRefresh(bool continuing, RefreshWaiter waiter, quint64 keyGeneration, const QString& key)
{
    const AISettings settings = settingsSnapshot();
    if (settings.provider != AIProvider::ollama && key.isEmpty()) {
        setAvailableModels(builtInModels(settings.provider));
        if (waiter)
            waiter->finish();
        if (continuing)
            endRefresh();
        return;
    }
    if (waiter)
        m_refreshWaiters.push_back(std::move(waiter));
    if (!continuing) {
        if (isFetchingModels()) {
            // Joins the fetch under way, which looks again when its list turns out stale.
            m_refreshRequested = true;
            return;
        }
        setIsFetchingModels(true);
    }
    m_refreshRequested = false;
    const RefreshTarget target{settings.provider, settings.effectiveBaseURL(m_endpoints), keyGeneration};
    fetchModels(settings, key).then(this, [this, target](const AIResult<QStringList>& result) {
        finishRefresh(target, result);
    });
}

void AIService::finishRefresh(const RefreshTarget& target, const AIResult<QStringList>& result)
{
    if (!(currentRefreshTarget() == target)) {
        // The list belongs to settings that are gone. Fetching again unasked could send the key to
        // an address still being typed, so only a refresh asked for meanwhile runs now.
        if (m_refreshRequested)
            startRefresh(true, {});
        else
            endRefresh();
        return;
    }
    const AIProvider current = provider();
    if (result.ok()) {
        const QStringList& models = result.value();
        setAvailableModels(models);
        if (current == AIProvider::ollama)
            setOllamaDetected(!models.isEmpty());
        if (!models.isEmpty() && !models.contains(model())) {
            const QString preferred = quillmark::defaultModel(current);
            setModel(models.contains(preferred) ? preferred : models.first());
        }
    } else {
        const AIError* error = result.failure().aiError();
        if (error && error->kind() == AIError::Kind::ollamaNotRunning) {
            setOllamaDetected(false);
            setAvailableModels({});
        } else if ((current == AIProvider::openAI || current == AIProvider::anthropic
                    || current == AIProvider::grok)
                   && availableModels().isEmpty()) {
            setAvailableModels(builtInModels(current));
        }
    }
    endRefresh();
}

void AIService::endRefresh()
{
    m_refreshRequested = false;
    setIsFetchingModels(false);
    std::vector<RefreshWaiter> waiters;
    waiters.swap(m_refreshWaiters);
    for (const RefreshWaiter& waiter : waiters) {
        if (waiter)
            waiter->finish();
    }
}

QFuture<void> AIService::testConnection()
{
    setConnectionStatus(AIConnectionStatus::testing());
    const quint64 generation = m_providerGeneration;
    return generate(kProbePrompt).then(this, [this, generation](const AIResult<QString>& result) {
        // A provider change reset the status; this answer speaks of the provider that is gone.
        if (generation != m_providerGeneration)
            return;
        setConnectionStatus(result.ok() ? AIConnectionStatus::ok(result.value())
                                        : AIConnectionStatus::error(result.failure().description()));
    });
}

} // namespace quillmark
