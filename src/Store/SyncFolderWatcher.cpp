#include "Store/SyncFolderWatcher.h"

#include "Store/SyncFolderLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace quillmark {

void SyncFolderWatcher::watch(const SyncFolderLayout& layout)
{
    m_layout = &layout;
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // Any folder watched may be the root or one above it, which changes what is watched.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            refresh();
            emit changed();
        });
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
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

void SyncFolderWatcher::setFiles(const QStringList& files)
{
    if (files == m_files)
        return;
    m_files = files;
    refresh();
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
    } else {
        QString above = m_layout->root();
        while (!above.isEmpty() && above != QLatin1String("/")) {
            above = QFileInfo(above).absolutePath();
            if (QFileInfo(above).isDir())
                break;
        }
        if (!above.isEmpty())
            wanted << above;
    }
    const QStringList watchedFolders = m_watcher->directories();
    for (const QString& path : watchedFolders)
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    for (const QString& path : std::as_const(wanted))
        if (!watchedFolders.contains(path))
            m_watcher->addPath(path);

    const QStringList watchedFiles = m_watcher->files();
    for (const QString& path : watchedFiles)
        if (!m_files.contains(path))
            m_watcher->removePath(path);
    for (const QString& path : std::as_const(m_files))
        if (!watchedFiles.contains(path) && QFileInfo::exists(path))
            m_watcher->addPath(path);
}

} // namespace quillmark
