#pragma once

#include <QProcess>

#include <memory>
#include <vector>

namespace quillmark::e2e {

// Processes that keep every core busy while it lives, as a busy machine has it.
class CpuHog final {
public:
    CpuHog();
    ~CpuHog();
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

    // Every process has started.
    bool running() const;

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace quillmark::e2e
