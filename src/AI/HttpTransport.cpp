#include "AI/HttpTransport.h"

#include "Foundation/Logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <map>
#include <utility>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcHttp, "quillmark.ai.http")

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString TransportError::localizedDescription() const
{
    switch (kind) {
    case Kind::timedOut: return QStringLiteral("The request timed out.");
    case Kind::unsupportedURL: return QStringLiteral("unsupported URL");
    case Kind::cannotConnect: return QStringLiteral("Could not connect to the server.");
    case Kind::hostNotFound: return QStringLiteral("A server with the specified hostname could not be found.");
    case Kind::connectionLost: return QStringLiteral("The network connection was lost.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.");
    case Kind::cancelled: return QStringLiteral("cancelled");
    case Kind::responseTooLarge: return QStringLiteral("The server\u2019s reply was too large.");
    case Kind::other: break;
    }
    return QStringLiteral("The operation couldn\u2019t be completed.");
}

namespace {

constexpr int kMaximumRedirects = 10;

bool isSupported(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultA = a.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const int defaultB = b.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultA) == b.port(defaultB);
}

// Failures below HTTP. Errors that Qt derives from an HTTP status are not among them, whatever
// their name says (400 and 418 become ProtocolInvalidOperationError, 407 from the server
// ProxyAuthenticationRequiredError): a reply that carries a status is a response, reported with
// its status and body.
std::optional<TransportError::Kind> transportFailure(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError:
        return std::nullopt;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::BackgroundRequestNotAllowedError:
        return TransportError::Kind::cannotConnect;
    case E::HostNotFoundError:
        return TransportError::Kind::hostNotFound;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
    case E::UnknownNetworkError:
    case E::ProtocolFailure:
        return TransportError::Kind::connectionLost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return TransportError::Kind::timedOut;
    case E::OperationCanceledError:
        return TransportError::Kind::cancelled;
    case E::SslHandshakeFailedError:
    case E::InsecureRedirectError:
        return TransportError::Kind::secureConnectionFailed;
    case E::ProtocolUnknownError:
        return TransportError::Kind::unsupportedURL;
    case E::TooManyRedirectsError:
    case E::UnknownProxyError:
        return TransportError::Kind::other;
    default:
        // An HTTP status error: the status and the body tell the rest. Without a status it is
        // a failure all the same, told apart below.
        return std::nullopt;
    }
}

} // namespace

class NetworkThreadTransport::Worker final : public QObject {
public:
    struct Exchange {
        HttpRequest request;
        QUrl origin;
        int redirects = 0;
        bool timedOut = false;
        bool tooLarge = false;
        std::function<void(HttpResult)> done;
        QPointer<QNetworkReply> reply;
        QTimer* timer = nullptr;
    };

    ~Worker() override
    {
        // Pending callers are dropped, not answered: the transport is going away.
        for (auto& [id, exchange] : m_exchanges) {
            if (exchange->reply) {
                exchange->reply->disconnect(this);
                exchange->reply->abort();
                delete exchange->reply;
            }
        }
    }

    void send(HttpRequest request, std::function<void(HttpResult)> done)
    {
        if (!isSupported(request.url)) {
            done(TransportError{TransportError::Kind::unsupportedURL});
            return;
        }
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            // Redirects are judged here, one by one, so that credentials never leave their origin.
            m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            m_manager->setCookieJar(nullptr);
        }
        auto exchange = std::make_shared<Exchange>();
        exchange->origin = request.url;
        exchange->request = std::move(request);
        exchange->done = std::move(done);
        exchange->timer = new QTimer(this);
        exchange->timer->setSingleShot(true);
        const quint64 id = ++m_nextId;
        m_exchanges[id] = exchange;
        connect(exchange->timer, &QTimer::timeout, this, [exchange] {
            exchange->timedOut = true;
            if (exchange->reply)
                exchange->reply->abort();
        });
        exchange->timer->start(exchange->request.timeout);
        issue(id, exchange);
    }

private:
    void issue(quint64 id, const std::shared_ptr<Exchange>& exchange)
    {
        QNetworkRequest request(exchange->request.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : exchange->request.headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = exchange->request.body.isEmpty() && exchange->request.method == "GET"
                                   ? m_manager->get(request)
                                   : m_manager->sendCustomRequest(request, exchange->request.method,
                                                                  exchange->request.body);
        exchange->reply = reply;
        if (const qint64 limit = exchange->request.maximumResponseSize; limit >= 0) {
            // Checked as the bytes come in, so an endless reply is cut off rather than buffered.
            connect(reply, &QNetworkReply::downloadProgress, this, [exchange, reply, limit](qint64 received, qint64 total) {
                if (received > limit || total > limit) {
                    exchange->tooLarge = true;
                    reply->abort();
                }
            });
        }
        connect(reply, &QNetworkReply::finished, this, [this, id, exchange, reply] { finished(id, exchange, reply); });
    }

    void finished(quint64 id, const std::shared_ptr<Exchange>& exchange, QNetworkReply* reply)
    {
        reply->deleteLater();
        exchange->reply = nullptr;
        if (exchange->timedOut)
            return complete(id, TransportError{TransportError::Kind::timedOut});
        if (exchange->tooLarge)
            return complete(id, TransportError{TransportError::Kind::responseTooLarge});
        if (const auto failure = transportFailure(reply->error())) {
            qCDebug(lcHttp, "transport failure %d", static_cast<int>(reply->error()));
            return complete(id, TransportError{*failure});
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return complete(id, TransportError{TransportError::Kind::other});
        const int code = status.toInt();
        const QByteArray body = reply->readAll();
        if (code >= 300 && code < 400 && follow(exchange, code, reply))
            return issue(id, exchange);
        complete(id, HttpResponse{code, body});
    }

    // Prepares the exchange for the redirect's target when it may be followed.
    bool follow(const std::shared_ptr<Exchange>& exchange, int code, QNetworkReply* reply)
    {
        const QByteArray location = reply->rawHeader("Location");
        if (location.isEmpty() || exchange->redirects >= kMaximumRedirects)
            return false;
        const QUrl target = exchange->request.url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        if (!target.isValid() || !sameOrigin(exchange->origin, target)) {
            qCDebug(lcHttp, "redirect to another origin refused");
            return false;
        }
        ++exchange->redirects;
        exchange->request.url = target;
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body.
        if (code == 303 || ((code == 301 || code == 302) && exchange->request.method == "POST")) {
            exchange->request.method = "GET";
            exchange->request.body.clear();
            exchange->request.headers.removeIf(
                [](const auto& header) { return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        }
        return true;
    }

    void complete(quint64 id, HttpResult result)
    {
        const auto found = m_exchanges.find(id);
        if (found == m_exchanges.end())
            return;
        const std::shared_ptr<Exchange> exchange = found->second;
        m_exchanges.erase(found);
        exchange->timer->stop();
        exchange->timer->deleteLater();
        exchange->done(std::move(result));
    }

    QNetworkAccessManager* m_manager = nullptr;
    std::map<quint64, std::shared_ptr<Exchange>> m_exchanges;
    quint64 m_nextId = 0;
};

NetworkThreadTransport::NetworkThreadTransport() : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("Quillmark network"));
    m_worker = new Worker;
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

NetworkThreadTransport::~NetworkThreadTransport()
{
    stop();
}

void NetworkThreadTransport::stop()
{
    Worker* worker = nullptr;
    {
        std::lock_guard lock(m_mutex);
        worker = std::exchange(m_worker, nullptr);
    }
    if (!worker)
        return;
    if (QThread::currentThread() == m_thread.get()) {
        delete worker;
    } else {
        QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    }
    m_thread->quit();
    m_thread->wait();
}

void NetworkThreadTransport::send(HttpRequest request, std::function<void(HttpResult)> done)
{
    std::unique_lock lock(m_mutex);
    if (!m_worker) {
        lock.unlock();
        done(TransportError{TransportError::Kind::cancelled});
        return;
    }
    // Posted under the lock, so a stop() that follows deletes the worker only after this request
    // has reached it.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, request = std::move(request), done = std::move(done)]() mutable {
            worker->send(std::move(request), std::move(done));
        },
        Qt::QueuedConnection);
}

} // namespace quillmark
