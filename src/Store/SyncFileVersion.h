#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace quillmark {

// One version of a file in the sync folder. The signature tells cheaply, without reading it, that
// a file is still the one seen before: a file-sync engine that brings another version renames it
// into place (another inode), a client that writes in place changes its times. The hash of its
// bytes tells two versions apart whatever their sizes, and a version seen before under another
// name (a conflict copy of it) from one never seen.
struct SyncFileVersion {
    struct Signature {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        qint64 changedNs = -1;
        quint64 inode = 0;
        bool exists() const { return size >= 0; }
        friend bool operator==(const Signature&, const Signature&) = default;
        // The file at `path` as it is now (never through a link); one that does not exist when
        // there is none.
        static Signature of(const QString& path);
    };

    Signature signature;
    QByteArray hash;
    // What reading this version took other than as it was written, to fit what a snippet can
    // carry: told for as long as the version is there.
    int snippetsLeftOut = 0;
    int bodiesShortened = 0;
    bool wasLimited() const { return snippetsLeftOut > 0 || bodiesShortened > 0; }

    static QByteArray hashOf(const QByteArray& bytes);
    friend bool operator==(const SyncFileVersion&, const SyncFileVersion&) = default;
};

// The versions known of one folder's files, by file name.
using SyncFileVersions = std::map<QString, SyncFileVersion>;

} // namespace quillmark
