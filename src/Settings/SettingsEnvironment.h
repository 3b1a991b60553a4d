#pragma once

#include "Store/BackupError.h"
#include "Store/BackupRecords.h"

#include <QUrl>

#include <functional>

namespace quillmark {

class AIService;
class CheckForUpdatesViewModel;
class Clock;
class LoginItem;
class PersistenceController;
class Scheduler;
class SoundService;
class TextExpansionService;
class UserDefaults;

// What the settings pages are given by the window that shows them: the shared services they
// present, and the few desktop actions they start. Every page takes the parts it needs from here;
// a new page's needs are added as one more member.
struct SettingsEnvironment {
    SoundService& soundService;
    TextExpansionService& expansionService;
    AIService& aiService;
    // Opens a web page in the user's browser.
    std::function<void(const QUrl&)> openUrl;
    // The store and its sync status, the preferences the pages keep themselves, the main queue's
    // delays and the time.
    PersistenceController& persistence;
    UserDefaults& defaults;
    Scheduler& scheduler;
    const Clock& clock;
    // The backup and the restore of the Backup & Sync page, called on a worker thread.
    std::function<BackupResult<QString>(const QString& folderPath)> createBackup;
    std::function<BackupResult<RestoreResult>(const QString& filePath)> restore;
    LoginItem& loginItem;
    // The software updater as the application delegate presents it.
    CheckForUpdatesViewModel& updaterViewModel;
};

} // namespace quillmark
