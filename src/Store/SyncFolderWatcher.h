#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

namespace quillmark {

class SyncFolderLayout;

// Tells when another device's files may have arrived: watches the sync folder, every other
// device's folder in it (new device folders are picked up as they appear) and this device's own
// (where only a second computer under the same name would put a file), and single files that
// may still change in place. While the sync folder is missing (moved away, an unmounted share) it
// watches the nearest folder above it that exists, so that the folder's return is noticed at once.
// Lives on the thread of the mirror that made it.
class SyncFolderWatcher final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches the folders of `layout` (kept by reference until stop() or the next watch()).
    void watch(const SyncFolderLayout& layout);
    void stop();
    // Follows device folders that appeared or went since the last look.
    void refresh();
    // Files watched beside the folders, in place of the ones given before.
    void setFiles(const QStringList& files);

signals:
    void changed();

private:
    const SyncFolderLayout* m_layout = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QStringList m_files;
    bool m_rootUsable = false;
};

} // namespace quillmark
