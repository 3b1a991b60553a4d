#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quillmark {

// The shape of the sync folder: one folder per device, named by the device's identifier, holding
// only that device's write-once files. Everything read from the folder is untrusted: a name is
// accepted only in exactly one of the forms below, device folders must be real folders (never
// links), files real files, and no name read from the folder is ever used to make a path other
// than by joining the listed entry to the folder it was listed in.
//
// The forms: "batch-", "snapshot-" or "keyvalues-", 16 digits, ".json" — and the conflict copy a
// file-sync engine makes of such a file when it meets two versions of it (Syncthing keeps one under
// the name and renames the other to "<stem>.sync-conflict-<yyyymmdd>-<hhmmss>-<device>.json",
// the device part missing in old versions). A copy is as complete as the file it copies and holds
// a version of it that is as true as the one under the name.
class SyncFolderLayout {
public:
    enum class FileKind { Batch, Snapshot, KeyValues };

    struct FileName {
        FileKind kind;
        qint64 sequence;
        bool copy = false; // a conflict copy of the file of that kind and number
    };

    struct Copy {
        FileKind kind;
        qint64 sequence;
        QString path;
    };

    // The files one device folder holds, by sequence number, each with its full path.
    struct DeviceFiles {
        QString device;
        QString folderPath;
        std::map<qint64, QString> batches;
        std::map<qint64, QString> snapshots;
        std::map<qint64, QString> keyValues;
        // Conflict copies of any of them, in name order.
        std::vector<Copy> copies;
    };

    enum class RootState { Usable, Missing, Unreadable };

    // Sequence numbers are written with this many digits, so names sort in order.
    static constexpr int sequenceDigits = 16;
    // The largest number a file may carry: the name holds up to 16 digits, the file's contents
    // (JSON numbers) hold integers exactly only up to here.
    static constexpr qint64 maxSequence = 9007199254740991;

    // A device identifier: 32 lower-case hexadecimal digits.
    static bool isDeviceName(const QString& name);
    static QString newDeviceName();
    static QString fileName(FileKind kind, qint64 sequence);
    // None for anything that is not exactly one of our complete file names or a conflict copy of
    // one (a file-sync engine's temporary files, our own, anything else).
    static std::optional<FileName> parseFileName(const QString& name);

    SyncFolderLayout(QString root, QString ownDevice);

    const QString& root() const { return m_root; }
    const QString& ownDevice() const { return m_ownDevice; }
    QString ownFolder() const;

    RootState rootState() const;
    bool ownFolderExists() const;
    // Creates the root (only its last component, mode 0700) and this device's folder (0700) where
    // they are missing. 0 on success, otherwise the errno of the failure.
    int createOwnFolder() const;

    // The other devices' folders, with their files.
    std::vector<DeviceFiles> otherDevices() const;
    // This device's own files.
    DeviceFiles ownFiles() const;

private:
    DeviceFiles listDevice(const QString& device, const QString& folderPath) const;

    QString m_root;
    QString m_ownDevice;
};

} // namespace quillmark
