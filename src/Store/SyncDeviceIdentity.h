#pragma once

#include <QString>

namespace quillmark {

// This installation's name among the devices sharing a sync folder: made once at random and kept
// in a file of its own, so that the snippet mirror and the key-value store write into one device
// folder.
class SyncDeviceIdentity {
public:
    // $XDG_DATA_HOME/Quillmark/sync-device
    static QString standardFilePath();
    // The identifier stored at `path`, made and stored first when there is none (or it is not one
    // of ours). Empty only when a new one cannot be stored.
    static QString load(const QString& path);
    // A new identifier, stored at `path` in place of the old one (another computer turned out to
    // use it). Empty when it cannot be stored.
    static QString renew(const QString& path);
};

} // namespace quillmark
