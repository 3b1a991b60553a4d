#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/PersistenceController.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace quillmark::test {

// A store controller on a real store file in the test's home, with a test clock, a virtual
// scheduler, a fake launcher and the log lines and terminations recorded.
struct ControllerFixture {
    explicit ControllerFixture(QString path = QString());
    ~ControllerFixture();

    // Builds (again) the controller on the same file; the previous one is destroyed first.
    PersistenceController& reopen();

    QString storePath;
    TestClock clock;
    VirtualScheduler scheduler;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PersistenceController> controller;
    std::function<std::unique_ptr<StoreMirror>(PersistenceController&)> makeMirror;

    std::mutex logMutex;
    QStringList logLines;
    int terminations = 0;

    ViewContext& context() { return controller->viewContext(); }
    SnippetEntity* addSnippet(const QString& abbreviation, std::optional<QDateTime> createdAt = std::nullopt,
                              CategoryEntity* category = nullptr);
};

} // namespace quillmark::test
