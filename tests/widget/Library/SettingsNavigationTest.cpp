#include "LibraryWindowFixture.h"

#include "Library/ContentViewModel.h"
#include "Library/SidebarView.h"
#include "Settings/SettingsContentView.h"
#include "Settings/SettingsNavView.h"
#include "Settings/SoundSettingsView.h"
#include "Widgets/NavigationRowDelegate.h"
#include "support/SettingsTestServices.h"
#include "support/TestEnvironment.h"

#include <QGraphicsEffect>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The library window with the real settings pages over fake services, in its settings mode.
struct SettingsWindow : LibraryWindowFixture {
    SettingsTestServices services;

    SettingsWindow()
    {
        const SettingsEnvironment environment = services.environment();
        makeSettingsPage = [environment](SettingsSection section, QWidget* parent) -> QWidget* {
            return new SettingsContentView(section, environment, parent);
        };
        open();
        QTest::mouseClick(view->sidebar()->settingsButton(), Qt::LeftButton);
        // The switch into settings fades the columns in.
        EXPECT_TRUE(waitUntil([this] { return !view->detailColumn()->graphicsEffect(); }));
    }

    QListView* list() const { return view->settingsNav()->listView(); }

    QStringList rows() const
    {
        QStringList titles;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            titles << list()->model()->index(row, 0).data().toString();
        return titles;
    }

    QStringList highlighted() const
    {
        QStringList titles;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex index = list()->model()->index(row, 0);
            if (index.data(NavigationRowDelegate::HighlightedRole).toBool())
                titles << index.data().toString();
        }
        return titles;
    }

    // Clicks the empty space at the trailing end of the row, well right of its title.
    void clickRow(int row) const
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 12, rect.center().y()));
    }

    QList<SettingsContentView*> shownPages() const
    {
        return view->currentDetailPage()->findChildren<SettingsContentView*>();
    }
};

const QStringList pageOrder = {QStringLiteral("General"), QStringLiteral("Sound"), QStringLiteral("Backup & Sync"),
                               QStringLiteral("Permissions"), QStringLiteral("AI Macros")};

TEST(SettingsNavigation, EveryRowSelectsItsPageAndTheOrderNeverChanges)
{
    SettingsWindow f;
    EXPECT_EQ(f.rows(), pageOrder);
    EXPECT_EQ(f.highlighted(), QStringList{"General"}) << "the settings open at General";

    for (int row : {3, 1, 4, 0, 2}) {
        SCOPED_TRACE(pageOrder[row].toStdString());
        f.clickRow(row);
        EXPECT_EQ(f.highlighted(), QStringList{pageOrder[row]});
        EXPECT_EQ(f.rows(), pageOrder);
        ASSERT_EQ(f.shownPages().size(), 1) << "exactly one page is shown";
        EXPECT_EQ(rawValue(f.shownPages().first()->section()), pageOrder[row]);
    }
    f.clickRow(1);
    EXPECT_NE(f.shownPages().first()->findChild<SoundSettingsView*>(), nullptr);
    // A new page's scroll bars settle a few event-loop turns after it is laid out.
    waitUntil([&] { return !f.view->findChild<QScrollArea*>()->verticalScrollBar()->isVisible(); }, 2000);
    f.screenshot(QStringLiteral("library-settings-sound"));

    // With no page selected no row is marked.
    f.view->settingsNav()->setSelected(std::nullopt);
    EXPECT_TRUE(f.highlighted().isEmpty());
}

TEST(SettingsNavigation, ClickingTheSelectedRowKeepsThePage)
{
    SettingsWindow f;
    f.clickRow(1);
    QPointer<SettingsContentView> page = f.shownPages().value(0);
    ASSERT_TRUE(page);
    auto* sound = page->findChild<SoundSettingsView*>();
    ASSERT_NE(sound, nullptr);

    f.clickRow(1);
    f.clickRow(1);
    EXPECT_EQ(f.shownPages(), QList<SettingsContentView*>{page.data()}) << "the same page, not a new one";
    EXPECT_EQ(f.highlighted(), QStringList{"Sound"});

    // Another page and back: the Sound page is built anew; what it stored stays.
    sound->volumeSlider()->setFocus();
    QTest::keyClick(sound->volumeSlider(), Qt::Key_Home);
    f.clickRow(3);
    f.clickRow(1);
    QApplication::processEvents();
    EXPECT_TRUE(page.isNull()) << "the previous page is gone";
    ASSERT_EQ(f.shownPages().size(), 1);
    EXPECT_EQ(f.shownPages().first()->findChild<SoundSettingsView*>()->volumeSlider()->value(), 0);
}

TEST(SettingsNavigation, TheBackupChoiceMovesTheHighlightWhileTheSettingsAreShown)
{
    SettingsWindow f;
    f.clickRow(3);
    f.vm().showBackupSettings();
    EXPECT_EQ(f.highlighted(), QStringList{"Backup & Sync"});
    ASSERT_EQ(f.shownPages().size(), 1);
    EXPECT_EQ(f.shownPages().first()->section(), SettingsSection::backupSync);
}

} // namespace
