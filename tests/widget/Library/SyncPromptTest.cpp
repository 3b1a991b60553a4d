// The sync offer in the library window: the real sheet 0.6 s after the library's first snippet,
// and each of its choices made while the editor holds unsaved edits, answered in the "Unsaved
// Changes" alert.

#include "LibraryWindowFixture.h"

#include "App/SyncOnboardingView.h"
#include "Library/EditorState.h"
#include "Library/LibraryKeys.h"
#include "Store/StoreKeys.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

// The library window with the real sync sheet and an editor pane that stands in for the real one:
// its save stores an edited title, and the test makes it dirty.
struct SyncPromptWindow : LibraryWindowFixture {
    EditorState* state = nullptr;
    int saves = 0;

    // Opens the window over what the store holds by then.
    void openWindow()
    {
        makeSyncOnboardingSheet = SyncOnboardingView::factory({.scheduler = scheduler, .persistence = *persistence});
        ContentView::EditorViews views;
        views.makeEditor = [this](SnippetEntity* snippet, EditorState& editorState, std::function<void()>,
                                  std::function<void(SnippetEntity*)>, QWidget* parent) -> QWidget* {
            auto* pane = new QWidget(parent);
            state = &editorState;
            editorState.setSaveAction(pane, [this, snippet, &editorState] {
                ++saves;
                snippet->setTitle(QStringLiteral("edited"));
                persistence->save();
                editorState.setDirty(false);
            });
            editorState.setDirty(false);
            return pane;
        };
        open(std::move(views));
    }

    // The first snippet, open in the editor with unsaved edits (or without), and the sheet shown.
    SyncOnboardingView* firstSnippetWithSheet(bool dirty)
    {
        SnippetEntity* first = snippet(QStringLiteral("first"));
        settle();
        vm().requestListSelection({first});
        if (dirty)
            state->setDirty(true);
        scheduler.advance(ContentViewModel::syncPromptDelay);
        QApplication::processEvents();
        return qobject_cast<SyncOnboardingView*>(view->syncOnboardingSheet());
    }

    bool relaunched() const { return !launcher.launches.empty(); }
};

TEST(SyncPrompt, TheSheetOpensOverTheWindowAfterTheFirstSnippet)
{
    SyncPromptWindow f;
    f.openWindow();
    SnippetEntity* first = f.snippet(QStringLiteral("first"));
    f.settle();
    EXPECT_TRUE(f.preferences->value(LibraryKeys::hasShownSyncPrompt));
    f.scheduler.advance(599ms);
    EXPECT_EQ(f.view->syncOnboardingSheet(), nullptr);
    f.scheduler.advance(1ms);
    QApplication::processEvents();
    QDialog* sheet = f.view->syncOnboardingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), f.window.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Escape is "Maybe Later": the sheet goes and nothing else changes.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(f.view->syncOnboardingSheet(), nullptr);
    EXPECT_FALSE(f.vm().showingSyncOnboarding());
    EXPECT_FALSE(f.vm().showingSettings());
    EXPECT_FALSE(f.preferences->value(StoreKeys::iCloudSyncEnabled));

    // Never again, also for the next first snippet.
    f.persistence->trashSnippets({first});
    f.settle();
    f.snippet(QStringLiteral("again"));
    f.settle();
    f.scheduler.advance(10s);
    QApplication::processEvents();
    EXPECT_EQ(f.view->syncOnboardingSheet(), nullptr);
}

TEST(SyncPrompt, EachChoiceWithUnsavedEditsAsksFirstAndKeepsThem)
{
    enum class Choice { enableSync, backup, maybeLater };
    enum class Answer { none, save, discard, cancel };
    struct Case {
        const char* name;
        Choice choice;
        bool dirty;
        Answer answer;
        bool asks;
        int saves;
        bool relaunches;
        bool backupPage;
        bool stillDirty;
    };
    const Case cases[] = {
        {"sync, clean editor", Choice::enableSync, false, Answer::none, false, 0, true, false, false},
        {"sync, save", Choice::enableSync, true, Answer::save, true, 1, true, false, false},
        {"sync, discard", Choice::enableSync, true, Answer::discard, true, 0, true, false, false},
        {"sync, cancel", Choice::enableSync, true, Answer::cancel, true, 0, false, false, true},
        {"backup, clean editor", Choice::backup, false, Answer::none, false, 0, false, true, false},
        {"backup, save", Choice::backup, true, Answer::save, true, 1, false, true, false},
        {"backup, discard", Choice::backup, true, Answer::discard, true, 0, false, true, false},
        {"backup, cancel", Choice::backup, true, Answer::cancel, true, 0, false, false, true},
        {"maybe later", Choice::maybeLater, true, Answer::none, false, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPromptWindow f;
        f.defaults->remove(LibraryKeys::hasShownSyncPrompt.key);
        f.defaults->remove(StoreKeys::iCloudSyncEnabled.key);
        f.openWindow();
        SyncOnboardingView* sheet = f.firstSnippetWithSheet(c.dirty);
        ASSERT_NE(sheet, nullptr);
        switch (c.choice) {
        case Choice::enableSync:
            QTest::mouseClick(sheet->enableSyncRow(), Qt::LeftButton);
            break;
        case Choice::backup:
            QTest::mouseClick(sheet->backupRow(), Qt::LeftButton);
            break;
        case Choice::maybeLater:
            QTest::mouseClick(sheet->maybeLaterButton(), Qt::LeftButton);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(f.view->syncOnboardingSheet(), nullptr) << "every choice closes the sheet first";

        QMessageBox* alert = f.view->presentedAlert();
        EXPECT_EQ(alert != nullptr, c.asks);
        if (alert) {
            EXPECT_EQ(alert->text(), QStringLiteral("Unsaved Changes"));
            const char* button = c.answer == Answer::save ? "Save" : c.answer == Answer::discard ? "Discard Changes" : "Cancel";
            LibraryWindowFixture::clickButton(alert, QString::fromLatin1(button));
            QApplication::processEvents();
        }
        if (c.relaunches) {
            f.scheduler.advance(SyncOnboardingView::relaunchDelay - 1ms);
            EXPECT_FALSE(f.relaunched()) << "0.4 s after the choice, not before";
        }
        f.scheduler.advance(1s);
        EXPECT_EQ(f.relaunched(), c.relaunches);
        EXPECT_EQ(f.preferences->value(StoreKeys::iCloudSyncEnabled), c.relaunches);
        EXPECT_EQ(f.saves, c.saves);
        if (c.saves) {
            EXPECT_EQ(f.persistence->fetchActiveSnippets().front()->title(), QStringLiteral("edited")) << "stored before the relaunch";
        }
        EXPECT_EQ(f.vm().showingSettings() && f.vm().selectedSettingsSection() == SettingsSection::backupSync, c.backupPage);
        EXPECT_EQ(f.vm().editorState().isDirty(), c.stillDirty);
        if (c.stillDirty) {
            EXPECT_EQ(f.vm().detailPage(), ContentViewModel::DetailPage::editor) << "the edits are still on screen";
        }
    }
}

TEST(SyncPrompt, TheBackupChoiceFromTheTrashReturnsThereWhenTheSettingsClose)
{
    SyncPromptWindow f;
    f.persistence->trashSnippets({f.snippet(QStringLiteral("old"))});
    f.openWindow();
    f.vm().showRecentlyDeleted();
    f.snippet(QStringLiteral("first"));
    f.settle();
    f.scheduler.advance(ContentViewModel::syncPromptDelay);
    QApplication::processEvents();
    auto* sheet = qobject_cast<SyncOnboardingView*>(f.view->syncOnboardingSheet());
    ASSERT_NE(sheet, nullptr);

    QTest::mouseClick(sheet->backupRow(), Qt::LeftButton);
    EXPECT_TRUE(f.vm().showingSettings());
    EXPECT_EQ(f.vm().selectedSettingsSection(), SettingsSection::backupSync);
    f.vm().toggleSettings();
    EXPECT_EQ(f.vm().contentPage(), ContentViewModel::ContentPage::trashList);
}

TEST(SyncPrompt, AnOfferDueWhileTheWindowIsClosedWaitsForIt)
{
    SyncPromptWindow f;
    f.openWindow();
    f.window->hide();
    f.snippet(QStringLiteral("first"));
    f.settle();
    f.scheduler.advance(ContentViewModel::syncPromptDelay);
    QApplication::processEvents();
    EXPECT_EQ(f.view->syncOnboardingSheet(), nullptr) << "no sheet without its window";

    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    QApplication::processEvents();
    QPointer<QDialog> sheet = f.view->syncOnboardingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());

    // Closed with the window while unanswered, it comes back with it.
    f.window->hide();
    sheet->hide();
    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    QApplication::processEvents();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(f.view->syncOnboardingSheet(), sheet.data());
    EXPECT_TRUE(sheet->isVisible());
}

} // namespace
