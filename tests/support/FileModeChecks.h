#pragma once

#include <cstdint>

namespace quillmark::test {

// Root reads and writes every file whatever its mode, and the tests may well run as root. These
// take that power away, so that a file of mode 000 is as closed to the code under test as it is
// to a user. Without that power (an ordinary user) they change nothing.

// For the calling thread, while the object lives.
class ScopedFileModeChecks {
public:
    ScopedFileModeChecks();
    ~ScopedFileModeChecks();
    ScopedFileModeChecks(const ScopedFileModeChecks&) = delete;
    ScopedFileModeChecks& operator=(const ScopedFileModeChecks&) = delete;

private:
    bool m_dropped = false;
    std::uint32_t m_effective = 0;
};

// For a child process, between fork and exec, and for good: what it runs never gets the power
// back. Only calls that are safe there.
void enforceFileModesInChild();

} // namespace quillmark::test
