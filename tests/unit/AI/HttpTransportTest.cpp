#include "AI/HttpTransport.h"
#include "support/RecordingServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmark;
using namespace quillmark::test;

TEST(HttpTransport, AReplyBeyondTheBoundFailsAsTooLarge)
{
    RecordingServer server;
    NetworkThreadTransport transport;
    struct Case {
        const char* name;
        qint64 bound;
        std::size_t bodySize;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"no bound", -1, 300 * 1024, false},
        {"at the bound", 1000, 1000, false},
        {"one byte beyond", 1000, 1001, true},
        {"far beyond", 1000, 4 * 1024 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply({200, std::string(c.bodySize, 'x'), "text/plain"});
        HttpRequest request;
        request.url = QUrl(server.url(QStringLiteral("/big")));
        request.maximumResponseSize = c.bound;
        std::optional<HttpResult> result;
        // Answered on the network thread; kept on this one.
        transport.send(request, [&result](HttpResult reply) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&result, reply] { result = reply; });
        });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        if (c.tooLarge) {
            ASSERT_TRUE(std::holds_alternative<TransportError>(*result));
            EXPECT_EQ(std::get<TransportError>(*result).kind, TransportError::Kind::responseTooLarge);
        } else {
            ASSERT_TRUE(std::holds_alternative<HttpResponse>(*result));
            EXPECT_EQ(std::get<HttpResponse>(*result).body.size(), qsizetype(c.bodySize));
        }
    }
}
