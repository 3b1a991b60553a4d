#pragma once

// HTTP transports for tests of the AI client's callers: one that never answers, and one whose
// requests wait until the test answers them.

#include "AI/HttpTransport.h"
#include "support/TestEnvironment.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillmark::test {

// Sends nothing and never answers.
class NoNetwork final : public HttpTransport {
public:
    void send(HttpRequest, std::function<void(HttpResult)>) override {}
};

// Keeps every request until the test answers it. Each answer reaches the client from a thread of
// its own, as a reply from the network thread does, so what the client does with it on the main
// thread arrives there as a queued call.
class ScriptedTransport final : public HttpTransport {
public:
    void send(HttpRequest request, std::function<void(HttpResult)> done) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        m_waiting.push_back(std::move(done));
    }

    std::vector<HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Runs the event loop until `count` requests have arrived (the client builds them on a worker).
    bool waitForRequests(std::size_t count, int timeoutMs = 10000)
    {
        return waitUntil([&] { return requests().size() >= count; }, timeoutMs);
    }

    // Answers the oldest request still waiting, from another thread. False when none waits.
    bool answer(HttpResult result)
    {
        std::function<void(HttpResult)> done;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return false;
            done = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        std::thread replier([&] { done(std::move(result)); });
        replier.join();
        return true;
    }

    bool answer(int status, const QByteArray& body) { return answer(HttpResult(HttpResponse{status, body})); }

    // Drops every request still waiting, unanswered, as a transport stopped at quit does. Call it
    // before the client goes, so that what waits on those requests learns of it while the client
    // is still there.
    void dropAll()
    {
        std::deque<std::function<void(HttpResult)>> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_waiting);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
    std::deque<std::function<void(HttpResult)>> m_waiting;
};

} // namespace quillmark::test
