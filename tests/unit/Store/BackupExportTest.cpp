#include "BackupFixture.h"
#include "StoreTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include "Store/BackupFileCodec.h"
#include "Store/BackupRecords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>

using namespace quillmark;
using quillmark::test::BackupFixture;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Sets the process's local time zone for one test.
class LocalZone {
public:
    explicit LocalZone(const char* tz) : m_previous(qgetenv("TZ")), m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

TEST(BackupExport, WritesTheGoldenFile)
{
    BackupFixture f;
    f.fillSampleLibrary();

    const QString path = f.exportBackup();

    const QByteArray golden = readAll(QStringLiteral(QUILLMARK_FIXTURES_DIR "/backup/golden-backup.json"));
    const QByteArray written = readAll(path);
    EXPECT_EQ(QString::fromUtf8(written).toStdString(), QString::fromUtf8(golden).toStdString());
    EXPECT_EQ(f.live.calls, QStringList()) << "an export changes no setting";
    EXPECT_EQ(f.live.soundName, QStringLiteral("custom"));
}

TEST(BackupExport, AnEmptyLibraryStillWritesItsListsAndSettings)
{
    BackupFixture f;
    const QJsonObject root = readJson(f.exportBackup());

    EXPECT_EQ(root.keys(), (QStringList{"appVersion", "exportedAt", "settings", "snippets", "trashedCategories"}));
    EXPECT_EQ(root.value(QStringLiteral("snippets")).toArray().size(), 0);
    EXPECT_EQ(root.value(QStringLiteral("trashedCategories")).toArray().size(), 0);
    const QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    EXPECT_EQ(settings.value(QStringLiteral("selectedSound")).toString(), QStringLiteral("Tink"));
    EXPECT_EQ(settings.value(QStringLiteral("soundVolume")).toDouble(), 0.8);
}

TEST(BackupExport, ASnippetWithoutIdGetsOneForTheFileOnly)
{
    BackupFixture f;
    SnippetEntity* snippet = f.store.addSnippet(QStringLiteral("x"));
    snippet->setId(std::nullopt);
    f.persistence().save();

    const QJsonArray snippets = readJson(f.exportBackup()).value(QStringLiteral("snippets")).toArray();

    ASSERT_EQ(snippets.size(), 1);
    const QString id = snippets.at(0).toObject().value(QStringLiteral("id")).toString();
    EXPECT_FALSE(QUuid(id).isNull()) << id.toStdString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(snippet->id().has_value());
}

TEST(BackupExport, TheFileIsNamedAfterTheLocalDate)
{
    struct Case {
        const char* zone;
        QDateTime now;
        QString name;
    };
    const std::vector<Case> cases{
        {"UTC0", utc(2026, 1, 15, 23, 30, 0), QStringLiteral("Quillmark-Backup-2026-01-15.json")},
        {"XYZ-10", utc(2026, 1, 15, 23, 30, 0), QStringLiteral("Quillmark-Backup-2026-01-16.json")},
        {"XYZ+5", utc(2026, 1, 1, 2, 0, 0), QStringLiteral("Quillmark-Backup-2025-12-31.json")},
    };
    for (const Case& c : cases) {
        LocalZone zone(c.zone);
        BackupFixture f;
        f.store.clock.set(c.now);
        EXPECT_EQ(QFileInfo(f.exportBackup()).fileName(), c.name) << c.zone;
        EXPECT_EQ(readJson(f.folder + QLatin1Char('/') + c.name).value(QStringLiteral("exportedAt")).toString(),
                  BackupFileCodec::dateText(c.now))
            << "the date inside stays in UTC";
    }
}

TEST(BackupExport, ASecondExportOfTheDayReplacesTheFirstWhole)
{
    LocalZone zone("UTC0");
    BackupFixture f;
    f.store.addSnippet(QStringLiteral("first"));
    f.persistence().save();
    const QString first = f.exportBackup();
    f.store.addSnippet(QStringLiteral("second"));
    f.persistence().save();
    f.store.clock.advance(3600 * 1000);

    const QString second = f.exportBackup();

    EXPECT_EQ(second, first);
    EXPECT_EQ(QDir(f.folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(first).fileName()})
        << "no temporary file is left beside it";
    EXPECT_EQ(readJson(second).value(QStringLiteral("snippets")).toArray().size(), 2);
}

TEST(BackupExport, ReadsTheStoreAndSettingsOnTheMainThreadWhenCalledFromAWorker)
{
    BackupFixture f;
    f.store.addSnippet(QStringLiteral("a"));
    f.persistence().save();

    std::optional<BackupResult<QString>> result;
    QThread* worker = QThread::create([&] { result = f.service.createBackup(f.folder); });
    worker->start();
    EXPECT_TRUE(test::waitUntil([&] { return worker->isFinished(); }));
    worker->wait();
    delete worker;

    ASSERT_TRUE(result && result->isSuccess());
    EXPECT_EQ(f.live.callsOffMainThread, 0);
    EXPECT_EQ(readJson(result->value()).value(QStringLiteral("snippets")).toArray().size(), 1);
}

// A failed export says why and leaves the earlier file of the day as it was.
TEST(BackupExport, AFailedExportLeavesTheEarlierFileAlone)
{
    LocalZone zone("UTC0");
    const QByteArray earlier("{\"an\": \"earlier backup of the day\"}\n");
    const QString name = QStringLiteral("Quillmark-Backup-2026-01-15.json");
    auto placeEarlier = [&](const BackupFixture& f) {
        QFile file(f.folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    };

    {
        // A library file that could not be opened reads as empty: exporting it would replace a
        // good backup with an empty one.
        BackupFixture f(BackupFixture::writeFile(QStringLiteral("broken.sqlite"), QByteArray("not a database").repeated(100)));
        ASSERT_FALSE(f.context().isStoreLoaded());
        placeEarlier(f);
        const BackupResult<QString> result = f.service.createBackup(f.folder);
        ASSERT_FALSE(result.isSuccess());
        EXPECT_EQ(result.error().code(), BackupError::Code::storeUnavailable);
        EXPECT_TRUE(result.error().localizedDescription().contains(QStringLiteral("could not be opened")))
            << result.error().localizedDescription().toStdString();
        EXPECT_EQ(readAll(f.folder + QLatin1Char('/') + name), earlier);
    }
    struct Full {
        int snippets;
        qint64 diskLeft;
    };
    for (const Full c : {Full{1, 16}, Full{200, 16}, Full{5000, 2 * 1024 * 1024}}) {
        // The disk fills up during the write: of a file that fits a stream buffer, of one that
        // does not, and of one written in several pieces, the disk full after the first ones.
        SCOPED_TRACE(c.snippets);
        BackupFixture f;
        for (int i = 0; i < c.snippets; ++i)
            f.store.addSnippet(QStringLiteral("s%1").arg(i))->setExpandedText(QString(c.snippets > 200 ? 1000 : 100, QLatin1Char('x')));
        f.persistence().save();
        placeEarlier(f);
        std::optional<BackupResult<QString>> result;
        {
            test::FileSizeLimit full(c.diskLeft);
            result = f.service.createBackup(f.folder);
        }
        ASSERT_FALSE(result->isSuccess());
        EXPECT_EQ(result->error().code(), BackupError::Code::writeFailed);
        EXPECT_TRUE(result->error().localizedDescription().startsWith(QStringLiteral("“%1” could not be written.").arg(name)))
            << result->error().localizedDescription().toStdString();
        EXPECT_EQ(readAll(f.folder + QLatin1Char('/') + name), earlier);
        EXPECT_EQ(QDir(f.folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }
    {
        BackupFixture f;
        const BackupResult<QString> result = f.service.createBackup(f.folder + QStringLiteral("/gone"));
        ASSERT_FALSE(result.isSuccess());
        EXPECT_EQ(result.error().code(), BackupError::Code::writeFailed);
        EXPECT_TRUE(result.error().localizedDescription().contains(QStringLiteral("folder does not exist")));
    }
}

// The file is written a record at a time into the frame of the document; what comes out is what
// the pretty printer makes of the whole tree, and reads back as the records that went in. Text
// that looks like the frame's lists does not fool the writer, and a lone surrogate, which strict
// readers refuse, is written as the replacement character.
TEST(BackupFileCodec, WrittenARecordAtATimeTheFileIsThePrettyPrintersAndReadsBack)
{
    const auto snippet = [](int i, const QString& title) {
        SnippetBackup s;
        s.id = QStringLiteral("0A1B2C3D-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        s.title = title;
        s.abbreviation = QStringLiteral(";s%1").arg(i);
        s.expandedText = QStringLiteral("line one\nline \"two\"\t\u00e9");
        s.isRichText = i % 2 == 1;
        s.createdAt = utc(2025, 1, 31, 9, 15, 0);
        return s;
    };
    const auto category = [](int i) {
        CategoryBackup c;
        c.id = QStringLiteral("0A1B2C3D-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
        c.name = QStringLiteral("Old %1").arg(i);
        c.trashedAt = utc(2025, 6, 1, 0, 0, 0);
        return c;
    };
    const auto file = [](std::vector<SnippetBackup> snippets, std::optional<std::vector<CategoryBackup>> categories,
                         const QString& version = QStringLiteral("2.3.1"), const QString& sound = QStringLiteral("Tink")) {
        BackupFile f;
        f.exportedAt = utc(2026, 1, 15, 12, 0, 0);
        f.appVersion = version;
        f.snippets = std::move(snippets);
        f.trashedCategories = std::move(categories);
        f.settings = AppSettingsBackup{true, false, 0.8f, sound};
        return f;
    };
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    struct Case {
        const char* name;
        BackupFile file;
        BackupFile readBack;
    };
    std::vector<Case> cases{
        {"an empty library", file({}, std::vector<CategoryBackup>{}), {}},
        {"a file without trashed categories", file({snippet(1, "T")}, std::nullopt), {}},
        {"one of each", file({snippet(1, "T")}, std::vector{category(1)}), {}},
        {"many of each", file({snippet(1, "A"), snippet(2, "B"), snippet(3, "C")}, std::vector{category(1), category(2)}), {}},
        {"text that looks like the lists",
         file({snippet(1, QStringLiteral("\"trashedCategories\": [\n    ]"))}, std::vector{category(1)},
              QStringLiteral("\"snippets\": [\n"), QStringLiteral("\"trashedCategories\": [\n")),
         {}},
        {"a lone surrogate", file({snippet(1, lone)}, std::vector<CategoryBackup>{}),
         file({snippet(1, QStringLiteral("a\uFFFDb\uFFFD"))}, std::vector<CategoryBackup>{})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = BackupFileCodec::encode(c.file);
        QJsonParseError error;
        const QJsonDocument tree = QJsonDocument::fromJson(bytes, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
        EXPECT_EQ(tree.toJson(QJsonDocument::Indented).toStdString(), bytes.toStdString());
        const BackupResult<BackupFile> decoded = BackupFileCodec::decode(bytes);
        ASSERT_TRUE(decoded.isSuccess()) << decoded.error().localizedDescription().toStdString();
        EXPECT_TRUE(decoded.value() == (c.readBack.appVersion.isEmpty() ? c.file : c.readBack));
    }
}

} // namespace
