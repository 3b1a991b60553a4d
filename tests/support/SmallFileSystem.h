#pragma once

#include <QString>

namespace quillmark::test {

// A file system of its own, `bytes` large, mounted on the folder `path` for as long as this lives
// (a tmpfs; mounting takes root, as CI and the developers' machines have). fill() takes its last
// free byte, as a disk that has filled up; makeRoom() gives the room back.
class SmallFileSystem final {
public:
    SmallFileSystem(QString path, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Why it could not be mounted; empty once it is.
    const QString& error() const { return m_error; }
    bool isMounted() const { return m_error.isEmpty(); }

    // Writes a file beside what is there until no byte more fits; true when the disk is full.
    bool fill();
    void makeRoom();

private:
    QString m_path;
    QString m_error;
};

} // namespace quillmark::test
