#pragma once

#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace quillmark::test {

// What a server on 127.0.0.1 received.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool hasHeader(const std::string& name) const;
    // The first header of that name (case-insensitive), none when absent.
    std::optional<std::string> header(const std::string& name) const;
    QJsonObject json() const;
};

struct ScriptedReply {
    enum class Behaviour {
        normal,
        closeMidBody, // announces the body's length, sends a part of it and hangs up
        hang,         // answers only when released (or after a long while)
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;

    ScriptedReply(int status = 200, std::string body = "{}", std::string contentType = "application/json",
                  Headers headers = {}, Behaviour behaviour = Behaviour::normal)
        : status(status), body(std::move(body)), contentType(std::move(contentType)),
          headers(std::move(headers)), behaviour(behaviour)
    {
    }

    int status;
    std::string body;
    std::string contentType;
    Headers headers;
    Behaviour behaviour;
};

// An HTTP (or, with a self-signed certificate, HTTPS) server on 127.0.0.1 that records every
// request and answers with scripted replies.
class RecordingServer {
public:
    enum class Security { plain, selfSignedTLS };
    explicit RecordingServer(Security security = Security::plain);
    ~RecordingServer();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString& path = {}) const;

    // The reply to every request whose path is not scripted with replyTo().
    void reply(ScriptedReply reply);
    void replyTo(const std::string& path, ScriptedReply reply);
    // Full control: computes each reply from the request.
    void setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    RecordedRequest lastRequest() const;
    // Lets every hanging reply go.
    void release();

private:
    ScriptedReply replyFor(const RecordedRequest& request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    std::vector<RecordedRequest> m_requests;
    ScriptedReply m_defaultReply;
    std::map<std::string, ScriptedReply> m_replies;
    std::function<ScriptedReply(const RecordedRequest&)> m_handler;
};

// A port on 127.0.0.1 where nothing listens.
int unusedPort();

} // namespace quillmark::test
