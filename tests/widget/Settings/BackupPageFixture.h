#pragma once

#include "Settings/BackupSyncSettingsView.h"
#include "SettingsPageHost.h"
#include "support/TestStore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QPushButton;

namespace quillmark::test {

// Stands in for a backup or a restore. Each call waits, on its worker thread, until the test
// answers it, unless an answer is already set; so the page can be looked at while it runs.
template <class Result>
class BlockingOperation {
public:
    // Answers the waiting call, and any later one, with `result`.
    void answer(Result result)
    {
        std::lock_guard lock(m_mutex);
        m_result = std::move(result);
        m_changed.notify_all();
    }

    Result operator()(const QString& argument)
    {
        std::unique_lock lock(m_mutex);
        m_arguments.push_back(argument);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_result.has_value(); });
        return *m_result;
    }

    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_arguments.size());
    }
    QString lastArgument() const
    {
        std::lock_guard lock(m_mutex);
        return m_arguments.empty() ? QString() : m_arguments.back();
    }
    // Takes the answer back, so the next call waits again.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_result.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Result> m_result;
    std::vector<QString> m_arguments;
};

// The page over a store of its own (also several within one test), with blocking stand-ins for
// the backup and the restore. `backups` is an existing folder.
struct BackupPageFixture : TestStore {
    BackupPageFixture();
    ~BackupPageFixture();

    // Builds and shows the page (again, after changing the preferences).
    BackupSyncSettingsView& open();
    // Lets every call in progress finish.
    void answerAll();

    // The page's child of that name; fails the test when there is none.
    template <class Widget>
    Widget* child(const char* name) const
    {
        auto* found = page->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* labelName) const;
    // Reports a mirror event to the store controller and lets it arrive.
    void reportEvent(int type, bool finished, std::optional<StoreError> error = std::nullopt);
    QString screenshot(const QString& name);

    BlockingOperation<BackupResult<QString>> backup;
    BlockingOperation<BackupResult<RestoreResult>> restore;
    QString backups;
    SettingsPageHost host;
    BackupSyncSettingsView* page = nullptr;
};

} // namespace quillmark::test
