#include "StoreTestSupport.h"
#include "Foundation/Clock.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace quillmark::test {

QString storeFilePath()
{
    return testHome() + QStringLiteral("/store/Quillmark.sqlite");
}

const DataModel& compiledModel()
{
    static const DataModel model = *DataModel::load(DataModel::defaultResourcePath());
    return model;
}

std::unique_ptr<ViewContext> openContext(const QString& path)
{
    auto context = std::make_unique<ViewContext>(SystemClock::shared());
    const bool opened = context->open(path, compiledModel());
    EXPECT_TRUE(opened) << (context->loadError() ? context->loadError()->localizedDescription().toStdString() : "");
    return context;
}

namespace {

sqlite3* openFile(const QString& path, bool create = false)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

} // namespace

void executeOnFile(const QString& path, const QString& sql, bool create)
{
    sqlite3* db = openFile(path, create);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

QString queryOnFile(const QString& path, const QString& sql)
{
    sqlite3* db = openFile(path);
    sqlite3_stmt* statement = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

void bringInPlace(const QString& path, const QByteArray& bytes)
{
    const QString aside = QFileInfo(path).absolutePath() + QStringLiteral("/.arriving.tmp");
    QFile file(aside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace quillmark::test
