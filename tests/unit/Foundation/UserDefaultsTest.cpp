#include "Foundation/UserDefaults.h"

#include "support/FileModeChecks.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using quillmark::UserDefaults;

namespace {

QString prefsPath()
{
    return quillmark::test::testHome() + QStringLiteral("/config/Quillmark/preferences.json");
}

} // namespace

TEST(UserDefaults, StandardFileLivesInTheConfigHome)
{
    EXPECT_EQ(UserDefaults::standardFilePath(), prefsPath());
}

TEST(UserDefaults, KeepsEachTypeApartAcrossAReload)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    {
        UserDefaults defaults(prefsPath());
        defaults.setBool(QStringLiteral("b"), false);
        defaults.setInteger(QStringLiteral("i"), std::numeric_limits<qint64>::max());
        defaults.setDouble(QStringLiteral("d"), 0.25);
        defaults.setString(QStringLiteral("s"), QStringLiteral("héllo 😀"));
        defaults.setBytes(QStringLiteral("y"), QByteArray("\x00\xff\x10", 3));
        defaults.setDate(QStringLiteral("t"), when);
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reloaded(prefsPath());
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("b")), false);
    EXPECT_EQ(reloaded.integerValue(QStringLiteral("i")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("d")), 0.25);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("s")), QStringLiteral("héllo 😀"));
    EXPECT_EQ(reloaded.bytesValue(QStringLiteral("y")), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(reloaded.dateValue(QStringLiteral("t")), when);

    // A strict read of another type reports absence rather than a converted value.
    EXPECT_FALSE(reloaded.boolValue(QStringLiteral("i")).has_value());
    EXPECT_FALSE(reloaded.doubleValue(QStringLiteral("i")).has_value());
    EXPECT_FALSE(reloaded.stringValue(QStringLiteral("b")).has_value());
    EXPECT_EQ(reloaded.typeOf(QStringLiteral("d")), UserDefaults::Type::Double);
}

TEST(UserDefaults, AbsenceIsNotTheDefault)
{
    UserDefaults defaults(prefsPath());
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag")).has_value());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("flag")));
    defaults.setBool(QStringLiteral("flag"), false);
    EXPECT_TRUE(defaults.contains(QStringLiteral("flag")));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("flag")), false);
    defaults.remove(QStringLiteral("flag"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
}

TEST(UserDefaults, LenientReadsConvertLikeAPreferencesApi)
{
    UserDefaults defaults(prefsPath());
    defaults.setString(QStringLiteral("yes"), QStringLiteral("YES"));
    defaults.setString(QStringLiteral("num"), QStringLiteral(" 0.75 "));
    defaults.setString(QStringLiteral("word"), QStringLiteral("loud"));
    defaults.setInteger(QStringLiteral("two"), 2);
    defaults.setDouble(QStringLiteral("half"), 0.5);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yes")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("two")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("word")));
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("num")), 0.75);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("word")), 0.0);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("two")), 2.0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("half")), 0);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("two")), QStringLiteral("2"));
    EXPECT_FALSE(defaults.stringForKey(QStringLiteral("missing")).has_value());
}

TEST(UserDefaults, WritesAreCoalescedToTheNextTurnAndSignalled)
{
    UserDefaults defaults(prefsPath());
    QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
    defaults.setInteger(QStringLiteral("a"), 1);
    defaults.setInteger(QStringLiteral("a"), 2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_FALSE(QFile::exists(prefsPath())) << "nothing is written before the event loop turns";
    ASSERT_TRUE(quillmark::test::waitUntil([] { return QFile::exists(prefsPath()); }));
    EXPECT_EQ(UserDefaults(prefsPath()).integerValue(QStringLiteral("a")), 2);
}

TEST(UserDefaults, CorruptFileIsKeptAsideAndDefaultsStart)
{
    QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
    for (const QByteArray& garbage : {QByteArray("{not json"), QByteArray("[1,2]"),
                                      QByteArray(R"({"values":{"k":{"type":"bool","value":"yes"}}})"),
                                      QByteArray(R"({"values":{"k":{"type":"nonsense","value":1}}})")}) {
        SCOPED_TRACE(garbage.toStdString());
        {
            QFile file(prefsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbage);
        }
        UserDefaults defaults(prefsPath());
        EXPECT_TRUE(defaults.keys().isEmpty());
        ASSERT_FALSE(defaults.corruptFileBackupPath().isEmpty());
        QFile aside(defaults.corruptFileBackupPath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), garbage);
        aside.remove();
        EXPECT_FALSE(QFile::exists(prefsPath()));
    }
}

TEST(UserDefaults, AFailedWriteKeepsTheValuesAndTheOldFile)
{
    const QString dir = quillmark::test::testHome() + QStringLiteral("/locked");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/preferences.json");
    {
        UserDefaults defaults(path);
        defaults.setString(QStringLiteral("k"), QStringLiteral("old"));
        ASSERT_TRUE(defaults.synchronize());
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    UserDefaults defaults(path);
    defaults.setString(QStringLiteral("k"), QStringLiteral("new"));
    {
        // Root writes into a read-only folder unless it gives up that power.
        quillmark::test::ScopedFileModeChecks checks;
        EXPECT_FALSE(defaults.synchronize());
    }
    EXPECT_FALSE(defaults.lastError().isEmpty());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("new"));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("k")), QStringLiteral("old"));
    EXPECT_TRUE(defaults.synchronize()) << "the kept change is written once writing works again";
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("k")), QStringLiteral("new"));
}

// A full disk must not leave an empty preferences file behind: the next launch would set every
// preference aside as corrupt.
TEST(UserDefaults, AFullDiskKeepsTheOldFileAndTheChange)
{
    {
        UserDefaults defaults(prefsPath());
        defaults.setString(QStringLiteral("k"), QStringLiteral("old"));
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults defaults(prefsPath());
    defaults.setString(QStringLiteral("k"), QStringLiteral("new"));
    {
        quillmark::test::FileSizeLimit full(16);
        EXPECT_FALSE(defaults.synchronize());
    }
    EXPECT_FALSE(defaults.lastError().isEmpty());
    EXPECT_EQ(UserDefaults(prefsPath()).stringValue(QStringLiteral("k")), QStringLiteral("old"));
    EXPECT_TRUE(defaults.synchronize()) << "the kept change is written once there is room again";
    EXPECT_EQ(UserDefaults(prefsPath()).stringValue(QStringLiteral("k")), QStringLiteral("new"));
}
