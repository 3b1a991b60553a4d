#include <httplib.h>

#include "support/RecordingServer.h"

#include <QJsonDocument>
#include <QTcpServer>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>

namespace quillmark::test {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// A certificate for 127.0.0.1 signed by its own key: what a man in the middle would present.
std::pair<X509*, EVP_PKEY*> makeSelfSignedCertificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    return {certificate, key};
}

} // namespace

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return header(name).has_value();
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

QJsonObject RecordedRequest::json() const
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

RecordingServer::RecordingServer(Security security) : m_tls(security == Security::selfSignedTLS)
{
    if (m_tls) {
        auto [certificate, key] = makeSelfSignedCertificate();
        m_server = std::make_unique<httplib::SSLServer>(certificate, key);
        X509_free(certificate);
        EVP_PKEY_free(key);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // One request per connection keeps the server's stop quick and every exchange independent.
    m_server->set_keep_alive_max_count(1);
    // Routed handlers (unlike a pre-routing one) see the request body.
    const httplib::Server::Handler handler = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.target;
        for (const auto& [name, value] : request.headers) {
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            recorded.headers.emplace_back(name, value);
        }
        recorded.body = request.body;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
        }
        const ScriptedReply reply = replyFor(recorded);
        if (reply.behaviour == ScriptedReply::Behaviour::hang) {
            std::unique_lock lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_isReleased; });
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
        if (reply.behaviour == ScriptedReply::Behaviour::closeMidBody) {
            const std::string part = reply.body.substr(0, reply.body.size() / 2);
            response.set_content_provider(reply.body.size(), reply.contentType,
                                          [part](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0)
                                                  sink.write(part.data(), part.size());
                                              return offset == 0;
                                          });
        } else {
            response.set_content(reply.body, reply.contentType);
        }
    };
    m_server->Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a test server");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingServer::~RecordingServer()
{
    release();
    m_server->stop();
    m_thread.join();
}

QString RecordingServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(path);
}

void RecordingServer::reply(ScriptedReply reply)
{
    std::lock_guard lock(m_mutex);
    m_defaultReply = std::move(reply);
}

void RecordingServer::replyTo(const std::string& path, ScriptedReply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

void RecordingServer::setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

ScriptedReply RecordingServer::replyFor(const RecordedRequest& request)
{
    std::function<ScriptedReply(const RecordedRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
        if (!handler) {
            const auto found = m_replies.find(request.path);
            return found != m_replies.end() ? found->second : m_defaultReply;
        }
    }
    return handler(request);
}

std::vector<RecordedRequest> RecordingServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t RecordingServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

RecordedRequest RecordingServer::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? RecordedRequest{} : m_requests.back();
}

void RecordingServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_isReleased = true;
    }
    m_released.notify_all();
}

int unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace quillmark::test
