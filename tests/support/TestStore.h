#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/PersistenceController.h"
#include "support/RecordingMirror.h"
#include "support/StoreSeeder.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace quillmark::test {

// A real store file opened by its controller, with what it needs beside it: a test clock, virtual
// time, a launcher that starts nothing, preferences of its own (and a mirror that records what
// they share), and the seeder that fills it.
struct TestStore {
    explicit TestStore(const QString& storePath, const QDateTime& start = TestClock().now());
    ~TestStore();

    ViewContext& context() { return persistence->viewContext(); }
    CategoryEntity* category(const std::optional<QString>& name, const std::optional<QString>& colorHex = QStringLiteral("#4A90D9"))
    {
        return seed->category(name, colorHex);
    }
    SnippetEntity* snippet(const std::optional<QString>& title, const std::optional<QString>& abbreviation = std::nullopt,
                           const std::optional<QString>& text = std::nullopt, CategoryEntity* category = nullptr)
    {
        return seed->snippet(title, abbreviation, text, category);
    }

    QString storePath;
    TestClock clock;
    VirtualScheduler scheduler;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    RecordingMirror preferenceMirror;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<StoreSeeder> seed;
};

} // namespace quillmark::test
