#pragma once

#include "Store/StoreMirror.h"

#include <QThread>

#include <memory>

namespace quillmark {

class SyncFolderMirror;

// Runs the sync-folder mirror on a thread of its own, so that reading and writing the folder
// (thousands of records, a slow network share) never holds up the windows. The mirror's events
// and remote-change notifications are passed on as they come; its timers run on its thread.
class SyncMirrorThread final : public StoreMirror {
    Q_OBJECT
public:
    // Takes a mirror that has not started yet.
    explicit SyncMirrorThread(std::unique_ptr<SyncFolderMirror> mirror, QObject* parent = nullptr);
    ~SyncMirrorThread() override;

    void start();
    void synchronizeNow() override;
    void renewDeviceName(const QString& device) override;
    // Sends what was saved and stops following the folder; returns once that is done.
    void finish();

    // For tests and benchmarks that wait on it: runs `work` on the mirror's thread and waits.
    void runAndWait(const std::function<void(SyncFolderMirror&)>& work);

private:
    QThread m_thread;
    std::unique_ptr<SyncFolderMirror> m_mirror;
};

} // namespace quillmark
