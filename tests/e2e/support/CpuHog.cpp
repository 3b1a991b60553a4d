#include "support/CpuHog.h"

#include "support/XSession.h"

#include <QThread>

#include <algorithm>

namespace quillmark::e2e {

CpuHog::CpuHog()
{
    for (int i = 0; i < std::max(QThread::idealThreadCount(), 1); ++i) {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier(&dieWithParent);
        process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        m_processes.push_back(std::move(process));
    }
}

CpuHog::~CpuHog()
{
    for (const auto& process : m_processes) {
        process->kill();
        process->waitForFinished();
    }
}

bool CpuHog::running() const
{
    return std::all_of(m_processes.begin(), m_processes.end(), [](const auto& process) { return process->waitForStarted(); });
}

} // namespace quillmark::e2e
