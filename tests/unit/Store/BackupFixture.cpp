#include "BackupFixture.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include "Platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillmark::test {

namespace {

// Several fixtures in one test each get a library file of their own.
QString freshStorePath()
{
    static int serial = 0;
    return testHome() + QStringLiteral("/library-%1.sqlite").arg(++serial);
}

} // namespace

BackupFixture::BackupFixture(const QString& storePath, BackupFileLimits readLimits)
    : store(storePath.isEmpty() ? freshStorePath() : storePath),
      cloud(store.storePath + QStringLiteral(".kvstore.json")),
      mirror(cloud, *store.defaults),
      service({*store.controller, live, mirror, store.clock, SoundPlayer::systemSoundNames(), QStringLiteral("2.3.1"), readLimits}),
      folder(testHome() + QStringLiteral("/Backups"))
{
    QDir().mkpath(folder);
}

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

void BackupFixture::fillSampleLibrary()
{
    PersistenceController& p = persistence();
    CategoryEntity* work = p.createCategory(QStringLiteral("Work"), QStringLiteral("#FF8800"));
    CategoryEntity* old = p.createCategory(QStringLiteral("Old"), QStringLiteral("#00AA00"));
    old->setId(QUuid(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000d")));
    old->setCreatedAt(utc(2025, 1, 1, 0, 0, 0));
    p.createCategory(QStringLiteral("Empty"), QStringLiteral("#123456"));

    SnippetEntity* rich = context().insertSnippet();
    rich->setId(QUuid(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a")));
    rich->setTitle(QStringLiteral("Greeting"));
    rich->setAbbreviation(QStringLiteral(";hi"));
    rich->setExpandedText(QStringLiteral("Hello é"));
    rich->setExpandedTextRTF(QByteArray("{\\rtf1\\ansi Hello \\u233?}"));
    rich->setIsRichText(true);
    rich->setCategory(work);
    rich->setCreatedAt(utc(2025, 3, 1, 10, 0, 0, 250));
    rich->setUpdatedAt(utc(2025, 3, 2, 11, 30, 45, 999));

    SnippetEntity* plain = context().insertSnippet();
    plain->setId(QUuid(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b")));
    plain->setAbbreviation(QStringLiteral(";addr"));
    plain->setExpandedText(QStringLiteral("1 Main St\nSpringfield"));
    plain->setCreatedAt(utc(2025, 2, 1, 8, 0, 0));
    plain->setUpdatedAt(utc(2025, 2, 1, 8, 0, 0));

    SnippetEntity* gone = context().insertSnippet();
    gone->setId(QUuid(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000c")));
    gone->setTitle(QStringLiteral("Gone"));
    gone->setAbbreviation(QStringLiteral(";old"));
    gone->setExpandedText(QStringLiteral("bye"));
    gone->setIsCodeSnippet(true);
    gone->setCodeLanguage(QStringLiteral("swift"));
    gone->setCategory(old);
    gone->setCreatedAt(utc(2025, 1, 31, 9, 15, 0, 750));
    gone->setUpdatedAt(utc(2025, 1, 31, 9, 15, 0, 750));
    p.save();
    store.clock.set(utc(2025, 6, 1, 0, 0, 0));
    p.trashCategory(old);

    live.expansion = true;
    live.sound = false;
    live.volume = 0.8f;
    live.soundName = QStringLiteral("custom");
    store.clock.set(utc(2026, 1, 15, 12, 0, 0));
}

QString BackupFixture::exportBackup()
{
    const BackupResult<QString> result = service.createBackup(folder);
    EXPECT_TRUE(result.isSuccess()) << (result.isSuccess() ? "" : result.error().localizedDescription().toStdString());
    return result.isSuccess() ? result.value() : QString();
}

RestoreResult BackupFixture::restoreBackup(const QString& path)
{
    const BackupResult<RestoreResult> result = service.restore(path);
    QCoreApplication::processEvents();
    EXPECT_TRUE(result.isSuccess()) << (result.isSuccess() ? "" : result.error().localizedDescription().toStdString());
    return result.isSuccess() ? result.value() : RestoreResult{};
}

QString BackupFixture::restoreFailure(const QString& path)
{
    const BackupResult<RestoreResult> result = service.restore(path);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isSuccess());
    return result.isSuccess() ? QString() : result.error().localizedDescription();
}

QString BackupFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString dir = testHome() + QStringLiteral("/files");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QString BackupFixture::countOnFile(const QString& table, const QString& where) const
{
    return queryOnFile(store.storePath, QStringLiteral("SELECT count(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
}

} // namespace quillmark::test
