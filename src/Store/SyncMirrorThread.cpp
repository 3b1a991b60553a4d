#include "Store/SyncMirrorThread.h"

#include "Store/SyncFolderMirror.h"

namespace quillmark {

SyncMirrorThread::SyncMirrorThread(std::unique_ptr<SyncFolderMirror> mirror, QObject* parent)
    : StoreMirror(parent), m_mirror(std::move(mirror))
{
    m_thread.setObjectName(QStringLiteral("sync mirror"));
    connect(m_mirror.get(), &StoreMirror::eventChanged, this, &StoreMirror::eventChanged, Qt::DirectConnection);
    connect(m_mirror.get(), &StoreMirror::remoteChange, this, &StoreMirror::remoteChange, Qt::DirectConnection);
    connect(m_mirror.get(), &StoreMirror::deviceRenewed, this, &StoreMirror::deviceRenewed, Qt::DirectConnection);
    connect(m_mirror.get(), &StoreMirror::deviceRenewalCompleted, this, &StoreMirror::deviceRenewalCompleted, Qt::DirectConnection);
    m_mirror->moveToThread(&m_thread);
    m_thread.start();
}

SyncMirrorThread::~SyncMirrorThread()
{
    runAndWait([](SyncFolderMirror& mirror) { mirror.stop(); });
    m_thread.quit();
    m_thread.wait();
    // Its thread has ended: nothing of it runs any more while it goes.
    m_mirror.reset();
}

void SyncMirrorThread::start()
{
    QMetaObject::invokeMethod(m_mirror.get(), &SyncFolderMirror::start, Qt::QueuedConnection);
}

void SyncMirrorThread::synchronizeNow()
{
    QMetaObject::invokeMethod(m_mirror.get(), &SyncFolderMirror::synchronizeNow, Qt::QueuedConnection);
}

void SyncMirrorThread::renewDeviceName(const QString& device)
{
    QMetaObject::invokeMethod(m_mirror.get(), [mirror = m_mirror.get(), device] { mirror->renewDeviceName(device); }, Qt::QueuedConnection);
}

void SyncMirrorThread::finish()
{
    runAndWait([](SyncFolderMirror& mirror) {
        mirror.exportNow();
        mirror.stop();
    });
}

void SyncMirrorThread::runAndWait(const std::function<void(SyncFolderMirror&)>& work)
{
    if (!m_thread.isRunning())
        return;
    // The mirror never waits for the main thread, so this wait cannot close a circle.
    QMetaObject::invokeMethod(m_mirror.get(), [this, &work] { work(*m_mirror); }, Qt::BlockingQueuedConnection);
}

} // namespace quillmark
