#pragma once

#include <QObject>

class QFileSystemWatcher;

namespace quillmark {

class SyncFolderLayout;

// Tells when another device's files may have arrived: watches the sync folder and every other
// device's folder in it (new device folders are picked up as they appear). Main thread only.
class SyncFolderWatcher final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches the folders of `layout` (kept by reference until stop()).
    void watch(const SyncFolderLayout& layout);
    void stop();
    // Follows device folders that appeared or went since the last look.
    void refresh();

signals:
    void changed();

private:
    const SyncFolderLayout* m_layout = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace quillmark
