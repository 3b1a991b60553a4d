#include "support/StoreFaults.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quillmark::test {

namespace {

void execute(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace

void refuseWrites(const QString& path, const QString& table)
{
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        execute(path, QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                          .arg(table, QString::fromLatin1(op)));
}

void allowWrites(const QString& path, const QString& table)
{
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        execute(path, QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1_%2").arg(table, QString::fromLatin1(op)));
}

void leaveLockOfAnEndedProcess(const QString& path)
{
    // A process that tells its number and ends.
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    EXPECT_TRUE(ended.waitForFinished());
    const QByteArray pid = ended.readAllStandardOutput().trimmed();
    QFile lock(path + QStringLiteral(".lock"));
    EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(pid + "\nquillmark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace quillmark::test
