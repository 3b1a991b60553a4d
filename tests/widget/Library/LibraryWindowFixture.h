#pragma once

#include "Foundation/Clock.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/PersistenceController.h"
#include "support/StoreSeeder.h"

#include <QMessageBox>
#include <QWidget>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quillmark::test {

// The library window over a real store in the test's home, in a top-level window of the main
// window's default size, with a notification center of its own.
struct LibraryWindowFixture {
    TestClock clock;
    VirtualScheduler scheduler;
    NotificationCenter center;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<StoreSeeder> seed;
    std::unique_ptr<QWidget> window;
    ContentView* view = nullptr;
    std::function<QWidget*(SettingsSection, QWidget*)> makeSettingsPage;

    LibraryWindowFixture();
    ~LibraryWindowFixture();

    // Builds the window (after the store has been seeded) and shows it.
    void open(ContentView::EditorViews editorViews = {});
    ContentViewModel& vm() { return view->viewModel(); }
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
    void settle();

    // The alert currently open over the window, once it shows.
    QMessageBox* waitForAlert();
    // Clicks the alert's button with this text.
    static void clickButton(QMessageBox* box, const QString& text);
    // Saves a picture of the window under the artefacts folder.
    QString screenshot(const QString& name);
};

} // namespace quillmark::test
