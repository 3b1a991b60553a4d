#include "Store/SyncFolderWatcher.h"

#include "Store/SyncFolderLayout.h"

#include <QFileSystemWatcher>

namespace quillmark {

void SyncFolderWatcher::watch(const SyncFolderLayout& layout)
{
    m_layout = &layout;
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
            if (m_layout && path == m_layout->root())
                refresh();
            emit changed();
        });
    }
    refresh();
}

void SyncFolderWatcher::stop()
{
    m_layout = nullptr;
    delete m_watcher;
    m_watcher = nullptr;
}

void SyncFolderWatcher::refresh()
{
    if (!m_watcher || !m_layout)
        return;
    QStringList wanted;
    if (m_layout->rootState() == SyncFolderLayout::RootState::Usable) {
        wanted << m_layout->root();
        for (const auto& device : m_layout->otherDevices())
            wanted << device.folderPath;
    }
    const QStringList watched = m_watcher->directories();
    for (const QString& path : watched)
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    for (const QString& path : std::as_const(wanted))
        if (!watched.contains(path))
            m_watcher->addPath(path);
}

} // namespace quillmark
