#pragma once

#include "Foundation/NotificationCenter.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "support/QStringPrinter.h"
#include "support/ScopedPalette.h"
#include "support/TestStore.h"

#include <QListView>
#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace quillmark::test {

// The library window over a real store in the test's home, in a top-level window of the main
// window's default size, with a notification center of its own.
struct LibraryWindowFixture : TestStore {
    NotificationCenter center;
    std::unique_ptr<QWidget> window;
    ContentView* view = nullptr;
    std::function<QWidget*(SettingsSection, QWidget*)> makeSettingsPage;
    ContentView::SyncOnboardingFactory makeSyncOnboardingSheet;

    LibraryWindowFixture();
    ~LibraryWindowFixture();

    // Builds the window (after the store has been seeded) and shows it.
    void open(ContentView::EditorViews editorViews = {});
    ContentViewModel& vm() { return view->viewModel(); }
    void settle();

    // The alert currently open over the window, once it shows.
    QMessageBox* waitForAlert();
    // Clicks the alert's button with this text.
    static void clickButton(QMessageBox* box, const QString& text);
    // Clicks a row of a list, with modifiers for Shift and Control clicks.
    static void clickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Saves a picture of the window under the artefacts folder.
    QString screenshot(const QString& name);
};

} // namespace quillmark::test
