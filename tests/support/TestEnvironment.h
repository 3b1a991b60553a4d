#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace quillmark::test {

// Gives every test a fresh, empty HOME and XDG folders so that no test reads or writes the
// developer's files or sees another test's.
class FreshHomeListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
};

// A fresh home for a program that runs no tests (a benchmark), for as long as it lives.
class ScopedFreshHome final {
public:
    ScopedFreshHome();
    ~ScopedFreshHome();
    ScopedFreshHome(const ScopedFreshHome&) = delete;
    ScopedFreshHome& operator=(const ScopedFreshHome&) = delete;
};

// The current test's temporary home.
QString testHome();

// Where a test leaves files worth looking at afterwards (screenshots), created on demand; a run
// under QT_SCALE_FACTOR has a folder of its own inside it.
QString artifactsDir();

// Runs the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Installs the listener; call from main after InitGoogleTest.
void installFreshHome();

} // namespace quillmark::test
