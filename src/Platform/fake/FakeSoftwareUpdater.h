#pragma once

#include "Platform/SoftwareUpdater.h"

#include <QStringList>

#include <atomic>

namespace quillmark {

// An updater that records what it is asked to do; tests move its can-check flag.
class FakeSoftwareUpdater final : public SoftwareUpdater {
    Q_OBJECT
public:
    void start(UpdaterDelegate& delegate) override;
    bool canCheckForUpdates() const override { return m_canCheck; }
    void checkForUpdates() override;
    void resetUpdateCycle() override;

    // Changes the flag and reports it, on the calling thread.
    void setCanCheckForUpdates(bool canCheck);

    UpdaterDelegate* delegate = nullptr;
    // "start", "check" and "resetUpdateCycle", in order.
    QStringList calls;

private:
    std::atomic<bool> m_canCheck{false};
};

} // namespace quillmark
