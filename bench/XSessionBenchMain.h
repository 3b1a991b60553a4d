#pragma once

// The start of a benchmark of the real key path: its own X server, a Qt application on it and a
// fresh home, since no test runs here to give it one.

#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace quillmark::bench {

// beforeTeardown runs after the benchmarks, while the application and the X server still stand.
inline int runUnderOwnXSession(int argc, char** argv, const std::function<void()>& beforeTeardown = {})
{
    e2e::XSession session;
    if (!session.start()) {
        std::fprintf(stderr, "no X session: %s\n", qPrintable(session.error()));
        return 1;
    }
    e2e::XSession::setCurrent(&session);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    const test::ScopedFreshHome home;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeTeardown)
        beforeTeardown();
    return 0;
}

} // namespace quillmark::bench
