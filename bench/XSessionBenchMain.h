#pragma once

// The start of a benchmark of the real key path: its own X server, a Qt application on it and a
// fresh home, since no test runs here to give it one.

#include "BenchMain.h"

#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace quillmark::bench {

namespace detail {
inline std::vector<std::shared_ptr<void>>& sessionObjects()
{
    static std::vector<std::shared_ptr<void>> objects;
    return objects;
}
} // namespace detail

// What the benchmarks of a program share (the engine, the target window), made on first use.
// It goes after the last benchmark, newest first, while the application and the X server still
// stand: a function-local static would outlive the server and break its last X calls.
template <typename T>
T& sessionShared()
{
    static std::weak_ptr<T> made;
    if (const std::shared_ptr<T> existing = made.lock())
        return *existing;
    auto object = std::make_shared<T>();
    made = object;
    detail::sessionObjects().push_back(object);
    return *object;
}

inline int runUnderOwnXSession(int argc, char** argv)
{
    e2e::adoptOrphans();
    e2e::XSession session;
    if (!session.start()) {
        std::fprintf(stderr, "no X session: %s\n", qPrintable(session.error()));
        return 1;
    }
    e2e::XSession::setCurrent(&session);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quillmark"));
        const test::ScopedFreshHome home;
        status = runBenchmarks(argc, argv);
        auto& objects = detail::sessionObjects();
        while (!objects.empty())
            objects.pop_back();
    }
    e2e::XSession::setCurrent(nullptr);
    session.stop();
    e2e::endOrphans();
    return status;
}

} // namespace quillmark::bench
