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
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
            // The folder above the root changes with everything else kept there (the home
            // folder, often): only the root's coming and going counts.
            const bool above = m_layout && path != m_layout->root() && !path.startsWith(m_layout->root() + QLatin1Char('/'));
            const bool wasUsable = m_rootUsable;
            refresh();
            if (!above || m_rootUsable != wasUsable)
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
    m_rootUsable = m_layout->rootState() == SyncFolderLayout::RootState::Usable;
    if (m_rootUsable) {
        wanted << m_layout->root();
        for (const auto& device : m_layout->otherDevices())
            wanted << device.folderPath;
        // What arrives in our own folder was written by another computer under our name.
        if (m_layout->ownFolderExists())
            wanted << m_layout->ownFolder();
    }
    // A folder watch does not tell when the folder itself is moved away; the folder holding it
    // does, and tells its return too.
    QString above = m_layout->root();
    while (above != QLatin1String("/") && !above.isEmpty()) {
        above = QFileInfo(above).absolutePath();
        if (QFileInfo(above).isDir()) {
            wanted << above;
            break;
        }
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
