#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmark {

// How the chosen backup folder is kept: its absolute path as the file system's bytes. A bookmark
// resolves only while the folder is there and can be written; otherwise the page has no folder.
class BackupFolderBookmark {
public:
    // None for a path that is not an absolute path to a folder that can be written now.
    static std::optional<QByteArray> make(const QString& folderPath);
    static std::optional<QString> resolve(const QByteArray& bookmark);
    // The path with the home folder written "~".
    static QString displayPath(const QString& folderPath);
};

} // namespace quillmark
