#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

class QThread;

namespace quillmark {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The whole exchange must end within this time, else it fails with timedOut.
    std::chrono::milliseconds timeout{60000};
    // A reply body longer than this many bytes fails with responseTooLarge as soon as its length is
    // known, without being read to the end; negative: no bound.
    qint64 maximumResponseSize = -1;

    // The value of the first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// A failure below HTTP: the request never produced a whole response.
struct TransportError {
    enum class Kind {
        timedOut,
        unsupportedURL,        // not http or https, or no host
        cannotConnect,         // refused, unreachable
        hostNotFound,
        connectionLost,        // closed before the whole reply arrived
        secureConnectionFailed, // TLS handshake or certificate refused
        cancelled,
        responseTooLarge,
        other,
    };
    Kind kind = Kind::other;

    // A fixed text per kind. It never holds the address: it may end up in the user's document.
    QString localizedDescription() const;
};

using HttpResult = std::variant<HttpResponse, TransportError>;

// Sends HTTP requests. Redirects are followed only within the request's own origin (scheme, host
// and port), so credentials never travel to another host; any other redirect comes back as the
// 3xx response itself. TLS certificates are always checked.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Callable from any thread. `done` runs once, on a thread of the transport's choosing, unless
    // the transport is destroyed first.
    virtual void send(HttpRequest request, std::function<void(HttpResult)> done) = 0;
};

// The real transport: one QNetworkAccessManager living on a network thread of its own.
class NetworkThreadTransport final : public HttpTransport {
public:
    NetworkThreadTransport();
    ~NetworkThreadTransport() override;

    void send(HttpRequest request, std::function<void(HttpResult)> done) override;
    // Ends the network thread at quit. Requests under way are dropped unanswered; any sent later
    // fail at once as cancelled.
    void stop();

private:
    class Worker;
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex; // guards m_worker
    Worker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
};

} // namespace quillmark
