#pragma once

#include <QString>

namespace quillmark {

class UserDefaults;

// Reading the preference that names the sync folder (StoreKeys::syncFolderPath).
struct SyncFolderSetting {
    // The stored text, or the default when nothing usable is stored.
    static QString stored(const UserDefaults& defaults);
    // The stored text as an absolute path: a leading "~" is the home folder.
    static QString resolved(const UserDefaults& defaults);
    static QString expand(const QString& path);
    // The path as shown: the home folder abbreviated to "~".
    static QString abbreviated(const QString& path);
};

} // namespace quillmark
