#include "Settings/SyncFolderRow.h"

#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFolderSetting.h"

#include "SettingsPageHost.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmark;

namespace {

struct RowFixture {
    RowFixture() : defaults(test::testHome() + QStringLiteral("/preferences.json")), row(defaults)
    {
        row.resize(460, row.sizeHint().height());
    }
    QString shownPath() const { return row.findChild<QLabel*>(QStringLiteral("syncFolderPath"))->toolTip(); }

    UserDefaults defaults;
    SyncFolderRow row;
};

void saveShot(QWidget& widget, const QString& name)
{
    widget.grab().save(QDir(test::artifactsDir()).filePath(name));
}

TEST(SyncFolderRow, ShownWhileSyncIsOnWithTheFolderAbbreviated)
{
    RowFixture f;
    EXPECT_TRUE(f.row.isHidden()) << "sync is off";
    EXPECT_EQ(f.shownPath(), QStringLiteral("~/QuillmarkSync"));

    f.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
    EXPECT_FALSE(f.row.isHidden());
    f.defaults.setString(StoreKeys::syncFolderPath.key, QDir::homePath() + QStringLiteral("/Nextcloud/Quillmark"));
    EXPECT_EQ(f.shownPath(), QStringLiteral("~/Nextcloud/Quillmark"));
    f.defaults.setString(StoreKeys::syncFolderPath.key, QStringLiteral("/mnt/share/quillmark"));
    EXPECT_EQ(f.shownPath(), QStringLiteral("/mnt/share/quillmark"));
    f.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, false);
    EXPECT_TRUE(f.row.isHidden());
}

TEST(SyncFolderRow, ChoosingAFolderStoresItAndCancellingKeepsTheOldOne)
{
    RowFixture f;
    f.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
    const QString chosen = test::testHome() + QStringLiteral("/Sync Shares/Quill");
    QDir().mkpath(chosen);

    f.row.findChild<QPushButton*>(QStringLiteral("chooseSyncFolderButton"))->click();
    QFileDialog* dialog = f.row.openDialog();
    ASSERT_TRUE(dialog);
    f.row.chooseFolder();
    EXPECT_EQ(f.row.findChildren<QFileDialog*>().size(), 1) << "one dialog at a time";
    dialog->reject();
    EXPECT_FALSE(f.defaults.contains(StoreKeys::syncFolderPath.key));

    f.row.chooseFolder();
    ASSERT_TRUE(test::waitUntil([&] { return f.row.openDialog() != nullptr; }));
    emit f.row.openDialog()->fileSelected(chosen);
    EXPECT_EQ(f.defaults.stringValue(StoreKeys::syncFolderPath.key), QStringLiteral("~/Sync Shares/Quill"));
    EXPECT_EQ(SyncFolderSetting::resolved(f.defaults), chosen);
    EXPECT_EQ(f.shownPath(), QStringLiteral("~/Sync Shares/Quill"));

    emit f.row.openDialog()->fileSelected(test::testHome() + QStringLiteral("/no such folder"));
    EXPECT_EQ(SyncFolderSetting::resolved(f.defaults), chosen) << "only a folder is taken";
}

TEST(SyncFolderRow, Screenshots)
{
    for (const bool dark : {false, true}) {
        std::optional<test::DarkPalette> palette;
        if (dark)
            palette.emplace();
        RowFixture f;
        f.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        f.defaults.setString(StoreKeys::syncFolderPath.key,
                             QStringLiteral("/media/nas/a rather long folder name/shared between computers/QuillmarkSync"));
        f.row.resize(420, f.row.sizeHint().height());
        f.row.show();
        saveShot(f.row, dark ? QStringLiteral("sync-folder-row-dark.png") : QStringLiteral("sync-folder-row.png"));
    }
}

} // namespace
