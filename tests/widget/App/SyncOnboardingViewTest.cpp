// The sync offer's sheet on its own: what it says, that it never closes itself, the order of its
// callbacks, the relaunch that outlives it, and its pictures in the default and a dark palette.

#include "App/SyncOnboardingView.h"
#include "Store/StoreKeys.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

struct SheetFixture : TestStore {
    QStringList calls;

    SheetFixture() : TestStore(testHome() + QStringLiteral("/Quillmark.sqlite")) {}

    std::unique_ptr<SyncOnboardingView> makeSheet()
    {
        return std::make_unique<SyncOnboardingView>(
            SyncOnboardingView::Dependencies{.scheduler = scheduler, .persistence = *persistence},
            SyncOnboardingView::Callbacks{.onDismiss = [this] { calls << QStringLiteral("dismiss"); },
                                          .onOpenBackupSettings = [this] { calls << QStringLiteral("backup settings"); }});
    }
};

QStringList texts(const QWidget& widget)
{
    QStringList result;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            result << label->text();
    return result;
}

TEST(SyncOnboardingView, SaysWhatItOffersAndPromisesNoScheduledBackup)
{
    SheetFixture f;
    auto sheet = f.makeSheet();
    EXPECT_EQ(texts(*sheet), (QStringList{
                                 QStringLiteral("First snippet saved!"),
                                 QStringLiteral("Choose how to keep your snippets safe."),
                                 QStringLiteral("Enable Folder Sync"),
                                 QStringLiteral("Automatically backs up and syncs your snippets across all your computers through your file-sync service. The app will relaunch to activate."),
                                 QStringLiteral("Set Up Backup"),
                                 QStringLiteral("Save backup files to a folder on this computer or an external drive."),
                             }));
    EXPECT_EQ(sheet->maybeLaterButton()->text(), QStringLiteral("Maybe Later"));
    EXPECT_GE(sheet->width(), SyncOnboardingView::sheetWidth) << "wider only where its title bar needs it";

    // Descriptions wrap inside the sheet's width rather than being cut.
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("optionDescription"))) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->mapTo(sheet.get(), QPoint(label->width(), 0)).x(), sheet->width() - 24);
        EXPECT_GT(label->height(), label->fontMetrics().height()) << "two lines at least at this width";
    }
}

TEST(SyncOnboardingView, EveryWayOutGoesThroughOnDismissFirst)
{
    struct Case {
        const char* name;
        std::function<void(SyncOnboardingView&)> act;
        QStringList calls;
    };
    const Case cases[] = {
        {"Maybe Later", [](SyncOnboardingView& s) { QTest::mouseClick(s.maybeLaterButton(), Qt::LeftButton); }, {"dismiss"}},
        {"the backup row", [](SyncOnboardingView& s) { QTest::mouseClick(s.backupRow(), Qt::LeftButton); }, {"dismiss", "backup settings"}},
        {"Space on the backup row", [](SyncOnboardingView& s) {
             s.backupRow()->setFocus();
             QTest::keyClick(s.backupRow(), Qt::Key_Space);
         }, {"dismiss", "backup settings"}},
        {"Escape", [](SyncOnboardingView& s) { QTest::keyClick(&s, Qt::Key_Escape); }, {"dismiss"}},
        {"the window's close button", [](SyncOnboardingView& s) { s.close(); }, {"dismiss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        auto sheet = f.makeSheet();
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        c.act(*sheet);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_TRUE(sheet->isVisible()) << "the owner takes the sheet down, never the sheet itself";
        f.scheduler.advance(10s);
        EXPECT_TRUE(f.launcher.launches.empty());
        EXPECT_FALSE(f.preferences->value(StoreKeys::iCloudSyncEnabled));
    }
}

TEST(SyncOnboardingView, TurningSyncOnRelaunchesLaterEvenWhenTheSheetIsGone)
{
    SheetFixture f;
    auto sheet = f.makeSheet();
    QTest::mouseClick(sheet->enableSyncRow(), Qt::LeftButton);
    EXPECT_EQ(f.calls, QStringList{"dismiss"});
    sheet.reset();
    f.scheduler.advance(SyncOnboardingView::relaunchDelay - 1ms);
    EXPECT_TRUE(f.launcher.launches.empty());
    f.scheduler.advance(1ms);
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    EXPECT_TRUE(UserDefaults(f.defaults->filePath()).boolValue(StoreKeys::iCloudSyncEnabled.key).value_or(false))
        << "on disk before the relaunch";
}

TEST(SyncOnboardingView, PicturesWithEveryTextWholeAtAnyFont)
{
    for (const auto& [dark, fontScale] : {std::pair{false, 1.0}, {true, 1.0}, {false, 1.5}, {true, 1.5}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SCOPED_TRACE(fontScale);
        std::unique_ptr<ScopedPalette> palette;
        if (dark)
            palette = std::make_unique<ScopedPalette>(ScopedPalette::dark());
        ScopedFont font(ScopedFont::scaled(fontScale));
        SheetFixture f;
        auto sheet = f.makeSheet();
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        // The keyboard's place is marked only once someone uses the keyboard.
        sheet->maybeLaterButton()->setFocus();
        QApplication::processEvents();
        const QStringList faults = layoutFaults(sheet.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QString name = QStringLiteral("sync-onboarding-sheet%1%2.png")
                                 .arg(fontScale > 1 ? QStringLiteral("-larger-font") : QString(), dark ? QStringLiteral("-dark") : QString());
        EXPECT_TRUE(sheet->grab().save(QDir(artifactsDir()).filePath(name)));
        // "Maybe Later", the two choices: each shows where the keyboard is.
        const QStringList unfocused = focusFaults(sheet.get());
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        sheet->setAttribute(Qt::WA_KeyboardFocusChange);
        sheet->maybeLaterButton()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(sheet->grab().save(QDir(artifactsDir()).filePath(QStringLiteral("focus-") + name)));
    }
}

} // namespace
