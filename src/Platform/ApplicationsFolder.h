#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

// The user's own folder of programs, where a copy of this one is kept for good. Whatever goes in
// is put in place whole or not at all: a reader finds either what stood under the name before or
// the complete new copy, and a failed attempt leaves nothing of itself behind.
class ApplicationsFolder {
public:
    // One file of a copy: where it is read from, and where it goes inside the copy's folder.
    struct File {
        QString source;
        QString relativePath;
    };

    virtual ~ApplicationsFolder() = default;

    virtual QString path() const = 0;
    // `source` as the file `name` in the folder. Nothing on success; else why not.
    virtual std::optional<QString> installFile(const QString& source, const QString& name) = 0;
    // The files as the folder `name` in the folder, replacing all of an older one. Nothing on
    // success; else why not.
    virtual std::optional<QString> installFolder(const std::vector<File>& files, const QString& name) = 0;
    // Makes the folder when it is missing; false when it cannot be made.
    virtual bool create() = 0;
};

} // namespace quillmark
