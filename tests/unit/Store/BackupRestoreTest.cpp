#include "BackupFixture.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include "Settings/BackupStatusMessage.h"
#include "Store/BackupFileCodec.h"
#include "Store/CategoryColor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

using namespace quillmark;
using quillmark::test::BackupFixture;

namespace {

const QString kGoldenFile = QStringLiteral(QUILLMARK_FIXTURES_DIR "/backup/golden-backup.json");

QJsonObject snippetRecord(const QString& abbreviation, const QString& id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    return QJsonObject{{"id", id}, {"abbreviation", abbreviation}, {"expandedText", abbreviation + QStringLiteral(" body")},
                       {"isRichText", false}, {"isCodeSnippet", false}};
}

QJsonObject backupWith(const QJsonArray& snippets, const QJsonArray& trashedCategories = {}, std::optional<QJsonObject> settings = std::nullopt)
{
    QJsonObject root{{"appVersion", "1.0"}, {"exportedAt", "2026-01-10T10:00:00Z"}, {"snippets", snippets},
                     {"trashedCategories", trashedCategories}};
    if (settings)
        root.insert(QStringLiteral("settings"), *settings);
    return root;
}

QJsonObject settingsRecord(const QJsonValue& sound, const QJsonValue& volume)
{
    return QJsonObject{{"expansionEnabled", false}, {"soundEnabled", false}, {"soundVolume", volume}, {"selectedSound", sound}};
}

QString writeBackup(const QJsonObject& root, const QString& name = QStringLiteral("backup.json"))
{
    return BackupFixture::writeFile(name, QJsonDocument(root).toJson());
}

std::vector<SnippetEntity*> snippetsNamed(PersistenceController& p, const QString& abbreviation)
{
    std::vector<SnippetEntity*> found;
    for (SnippetEntity* s : p.fetchAllSnippets())
        if (s->abbreviation() == abbreviation)
            found.push_back(s);
    return found;
}

SnippetEntity* onlySnippet(PersistenceController& p, const QString& abbreviation)
{
    const auto found = snippetsNamed(p, abbreviation);
    EXPECT_EQ(found.size(), 1u) << abbreviation.toStdString();
    return found.empty() ? nullptr : found.front();
}

std::vector<CategoryEntity*> categoriesNamed(ViewContext& context, const QString& name)
{
    FetchRequest<CategoryEntity> request;
    request.predicate = [&](const CategoryEntity& c) { return c.name() == name; };
    return context.fetch(request);
}

// The file's records without what a restore does not carry over: ids and the snippets' dates,
// and the absence of a title, which comes back as the empty title.
QJsonArray comparable(const QJsonArray& records)
{
    QJsonArray result;
    for (const QJsonValue& value : records) {
        QJsonObject record = value.toObject();
        for (const char* key : {"id", "createdAt", "updatedAt"})
            record.remove(QLatin1String(key));
        if (record.value(QStringLiteral("title")) == QJsonValue(QString()))
            record.remove(QStringLiteral("title"));
        result.append(record);
    }
    return result;
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(BackupRestore, IntoAnEmptyStoreEverySnippetComesBackUnderANewId)
{
    BackupFixture source;
    source.fillSampleLibrary();
    const QJsonObject exported = readJson(source.exportBackup());

    BackupFixture target(test::testHome() + QStringLiteral("/target.sqlite"));
    const RestoreResult result = target.restoreBackup(source.exportBackup());

    EXPECT_EQ(result.snippetsAdded, 3);
    EXPECT_EQ(result.snippetsSkipped, 0);
    EXPECT_TRUE(result.settingsRestored);
    const QJsonObject restored = readJson(target.exportBackup());
    const QJsonArray before = exported.value(QStringLiteral("snippets")).toArray();
    const QJsonArray after = restored.value(QStringLiteral("snippets")).toArray();
    ASSERT_EQ(after.size(), 3);
    // Every restored snippet was created now, so their order among themselves is the store's.
    QJsonArray sortedAfter;
    for (const QJsonValue& wanted : comparable(before))
        for (const QJsonValue& got : comparable(after))
            if (got == wanted)
                sortedAfter.append(got);
    EXPECT_EQ(sortedAfter, comparable(before)) << QJsonDocument(comparable(after)).toJson().toStdString();
    for (const QJsonValue& value : after) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        for (const QJsonValue& old : before)
            EXPECT_NE(id, old.toObject().value(QStringLiteral("id")).toString()) << "ids are not reused";
        EXPECT_EQ(value.toObject().value(QStringLiteral("createdAt")).toString(), QStringLiteral("2026-01-15T12:00:00Z"));
    }

    // The trashed snippet's category is made trashed, because the file lists a trashed "Old",
    // and that record is recreated besides: two trashed categories of the name.
    const auto old = categoriesNamed(target.context(), QStringLiteral("Old"));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_TRUE(old[0]->trashedAt() && old[1]->trashedAt());
    EXPECT_EQ(onlySnippet(target.persistence(), QStringLiteral(";old"))->category(), old[0]);
    EXPECT_TRUE(categoriesNamed(target.context(), QStringLiteral("Empty")).empty());
    EXPECT_EQ(target.countOnFile(QStringLiteral("SnippetEntity"), QStringLiteral("trashedAt IS NOT NULL")), QStringLiteral("1"));
    EXPECT_EQ(target.live.calls, (QStringList{"expansion=1", "sound=0", "volume=0.8", "soundName=Basso"}))
        << "the custom sound travels as Basso";
}

// A backup is read as it streams in, so the program's own backup of a large library comes back
// whole however many times larger than one record the file is. A small bound on a record stands in
// for the real one, which the backup of a library of 100,000 snippets passes many times over; the
// library is as large as the bound on the number of snippets allows.
TEST(BackupRestore, ALibraryLargerThanAnyBoundOfTheRestoreComesBackWhole)
{
    constexpr int kSnippets = 2'000;
    const BackupFileLimits limits{.maxRecordBytes = 64 * 1024, .maxRecords = kSnippets};
    BackupFixture source;
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < 5; ++i)
        categories.push_back(source.persistence().createCategory(QStringLiteral("Category %1").arg(i), QStringLiteral("#4A90D9")));
    const QString words = QStringLiteral("Grüße aus Köln, \"quoted\"\tand tabbed\n").repeated(40);
    for (int i = 0; i < kSnippets; ++i) {
        SnippetEntity* s = source.store.addSnippet(QStringLiteral(";s%1").arg(i));
        s->setTitle(QStringLiteral("Snippet %1").arg(i));
        s->setExpandedText(words.left(300 + (i * 37) % 700));
        s->setCategory(categories[size_t(i % 5)]);
        if (i % 10 == 3) {
            s->setIsRichText(true);
            s->setExpandedTextRTF(QByteArray("{\\rtf1\\ansi \\b Snippet\\b0  ") + QByteArray::number(i) + '}');
        }
        if (i % 7 == 0)
            s->setTrashedAt(source.store.clock.now());
    }
    source.persistence().save();
    const QString path = source.exportBackup();
    ASSERT_GT(QFileInfo(path).size(), 10 * limits.maxRecordBytes);

    BackupFixture target(test::testHome() + QStringLiteral("/target.sqlite"), limits);
    const RestoreResult result = target.restoreBackup(path);

    EXPECT_EQ(result.snippetsAdded, kSnippets);
    EXPECT_EQ(target.countOnFile(QStringLiteral("SnippetEntity")), QString::number(kSnippets));
    EXPECT_EQ(target.countOnFile(QStringLiteral("SnippetEntity"), QStringLiteral("trashedAt IS NOT NULL")),
              QString::number((kSnippets + 6) / 7));
    // The same records, but for the ids and dates a restore gives anew.
    const auto byAbbreviation = [](const QJsonArray& records) {
        std::map<QString, QJsonValue> map;
        for (const QJsonValue& record : comparable(records))
            map[record.toObject().value(QStringLiteral("abbreviation")).toString()] = record;
        return map;
    };
    const auto before = byAbbreviation(readJson(path).value(QStringLiteral("snippets")).toArray());
    const auto after = byAbbreviation(readJson(target.exportBackup()).value(QStringLiteral("snippets")).toArray());
    ASSERT_EQ(after.size(), size_t(kSnippets));
    EXPECT_TRUE(after == before);
    for (const auto& [abbreviation, record] : before) {
        if (after.at(abbreviation) != record) {
            ADD_FAILURE() << QJsonDocument(record.toObject()).toJson().toStdString() << " came back as "
                          << QJsonDocument(after.at(abbreviation).toObject()).toJson().toStdString();
            break;
        }
    }
}

TEST(BackupRestore, IntoTheSameStoreEverySnippetIsSkipped)
{
    BackupFixture f;
    f.fillSampleLibrary();
    const QString path = f.exportBackup();
    const QString categoriesBefore = f.countOnFile(QStringLiteral("CategoryEntity"));

    const RestoreResult result = f.restoreBackup(path);

    EXPECT_EQ(result.snippetsAdded, 0);
    EXPECT_EQ(result.snippetsSkipped, 3);
    EXPECT_TRUE(result.settingsRestored);
    EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QStringLiteral("3"));
    EXPECT_EQ(f.countOnFile(QStringLiteral("CategoryEntity")), categoriesBefore) << "the trashed category is still there";
    EXPECT_EQ(f.live.calls, (QStringList{"expansion=1", "sound=0", "volume=0.8", "soundName=Basso"}));
}

// ---------------------------------------------------------------------------------------------
// Restoring what the library already has adds nothing, whatever ids the file holds, and the
// summary says where the skipped snippets are. Each case is a history of backups, deletions
// and restores; the last restore is the one looked at.

namespace {

SnippetEntity* byAbbreviation(PersistenceController& p, const QString& abbreviation)
{
    const auto found = snippetsNamed(p, abbreviation);
    return found.empty() ? nullptr : found.front();
}

void deleteForGood(BackupFixture& f, const QString& abbreviation)
{
    f.context().deleteObject(byAbbreviation(f.persistence(), abbreviation));
    f.persistence().save();
}

struct RestoreHistory {
    const char* name;
    // Sets the library up and returns the file to restore last.
    std::function<QString(BackupFixture&)> before;
    QString summary;
    QString snippetsAfter;
    QString trashedAfter;
};

} // namespace

TEST(BackupRestore, WhatTheLibraryHoldsIsNotAddedAgain)
{
    const std::vector<RestoreHistory> cases{
        {"the golden file into an empty library", [](BackupFixture&) { return kGoldenFile; },
         "✓ 3 snippets added, settings restored", "3", "1"},
        {"the golden file a second time",
         [](BackupFixture& f) {
             f.restoreBackup(kGoldenFile);
             return kGoldenFile;
         },
         "✓ 3 already existed (1 is in Recently Deleted), settings restored", "3", "1"},
        {"a backup of this library", [](BackupFixture& f) {
             f.fillSampleLibrary();
             return f.exportBackup();
         },
         "✓ 3 already existed (1 is in Recently Deleted), settings restored", "3", "1"},
        {"a snippet deleted for good comes back once, under a new id",
         [](BackupFixture& f) {
             f.fillSampleLibrary();
             const QString path = f.exportBackup();
             deleteForGood(f, QStringLiteral(";hi"));
             return path;
         },
         "✓ 1 snippet added, 2 already existed (1 is in Recently Deleted), settings restored", "3", "1"},
        {"and restoring that file again adds nothing",
         [](BackupFixture& f) {
             f.fillSampleLibrary();
             const QString path = f.exportBackup();
             deleteForGood(f, QStringLiteral(";hi"));
             f.restoreBackup(path);
             return path;
         },
         "✓ 3 already existed (1 is in Recently Deleted), settings restored", "3", "1"},
        {"a snippet moved to Recently Deleted since the backup",
         [](BackupFixture& f) {
             f.fillSampleLibrary();
             const QString path = f.exportBackup();
             f.persistence().trashSnippets({byAbbreviation(f.persistence(), QStringLiteral(";addr"))});
             return path;
         },
         "✓ 3 already existed (2 are in Recently Deleted), settings restored", "3", "2"},
        {"a copy under another id of a snippet in Recently Deleted",
         [](BackupFixture& f) {
             SnippetEntity* mine = f.store.addSnippet(QStringLiteral("sig"));
             f.persistence().save();
             f.persistence().trashSnippets({mine});
             QJsonObject copy = snippetRecord(QStringLiteral("sig"));
             copy.insert("expandedText", mine->expandedText().value_or(QString()));
             copy.insert("title", mine->title().value_or(QString()));
             return writeBackup(backupWith({copy}));
         },
         "✓ 1 already existed (1 is in Recently Deleted)", "1", "1"},
        {"the same words in another category, or another format, are other snippets",
         [](BackupFixture& f) {
             f.fillSampleLibrary();
             QJsonObject otherCategory = readJson(f.exportBackup()).value("snippets").toArray().at(0).toObject();
             otherCategory.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
             QJsonObject plain = otherCategory;
             otherCategory.insert("categoryName", "Home");
             plain.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
             plain.remove("expandedTextRTFBase64");
             return writeBackup(backupWith({otherCategory, plain}));
         },
         "✓ 2 snippets added", "5", "1"},
    };
    for (const RestoreHistory& c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f;
        const QString path = c.before(f);
        const BackupResult<RestoreResult> result = f.service.restore(path);
        QCoreApplication::processEvents();
        ASSERT_TRUE(result.isSuccess()) << result.error().localizedDescription().toStdString();
        EXPECT_EQ(BackupStatusMessage::restored(result.value()), c.summary);
        EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), c.snippetsAfter);
        EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity"), QStringLiteral("trashedAt IS NOT NULL")), c.trashedAfter);
    }
}

// A second restore of the same file recreates none of its trashed categories either.
TEST(BackupRestore, TheSameFileTwiceAddsNothingTheSecondTime)
{
    BackupFixture f;
    const RestoreResult first = f.restoreBackup(kGoldenFile);
    const QString categories = f.countOnFile(QStringLiteral("CategoryEntity"));
    const RestoreResult second = f.restoreBackup(kGoldenFile);

    EXPECT_EQ(first.snippetsAdded, 3);
    EXPECT_EQ(second.snippetsAdded, 0);
    EXPECT_EQ(second.snippetsSkipped, 3);
    EXPECT_EQ(f.countOnFile(QStringLiteral("CategoryEntity")), categories);
    EXPECT_EQ(categoriesNamed(f.context(), QStringLiteral("Work")).size(), 1u);
    // The first restore makes one "Old" for the snippet and one from the record, as ever.
    EXPECT_EQ(categoriesNamed(f.context(), QStringLiteral("Old")).size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Records that could never work: an abbreviation the engine can never match is left out, a body
// larger than a snippet can carry is shortened, and the summary counts both. Each file also holds
// one good record, which is added.

namespace {

// "é" written as "e" and a combining accent: one character, two code units.
QString decomposedAccents(int characters)
{
    QString text;
    for (int i = 0; i < characters; ++i)
        text += QStringLiteral("e\u0301");
    return text;
}

// A family emoji: one character of seven code points, eleven code units.
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

qsizetype utf8Size(const std::optional<QString>& text)
{
    return text ? text->toUtf8().size() : -1;
}

struct HostileRecord {
    const char* name;
    std::function<void(QJsonObject&)> change;
    QString summary;
    std::function<void(PersistenceController&)> check;
};

} // namespace

TEST(BackupRestore, RecordsThatCouldNeverWorkAreLeftOutOrShortened)
{
    const QByteArray rtf("{\\rtf1\\ansi Hi}");
    const std::vector<HostileRecord> cases{
        {"an abbreviation of a megabyte", [](QJsonObject& r) { r["abbreviation"] = QString(1024 * 1024, 'x'); },
         "✓ 1 snippet added, 1 left out (its abbreviation can never be typed)", {}},
        {"an abbreviation one character longer than the typing buffer keeps",
         [](QJsonObject& r) { r["abbreviation"] = decomposedAccents(101); },
         "✓ 1 snippet added, 1 left out (its abbreviation can never be typed)", {}},
        {"an abbreviation as long as the typing buffer keeps", [](QJsonObject& r) { r["abbreviation"] = decomposedAccents(100); },
         "✓ 2 snippets added",
         [](PersistenceController& p) { EXPECT_NE(byAbbreviation(p, decomposedAccents(100)), nullptr); }},
        {"an abbreviation with a line break", [](QJsonObject& r) { r["abbreviation"] = "sig\n"; },
         "✓ 1 snippet added, 1 left out (its abbreviation can never be typed)", {}},
        {"an abbreviation with a NUL", [](QJsonObject& r) { r["abbreviation"] = QStringLiteral("s\0ig"); },
         "✓ 1 snippet added, 1 left out (its abbreviation can never be typed)", {}},
        {"an abbreviation with a tab", [](QJsonObject& r) { r["abbreviation"] = "s\tig"; },
         "✓ 1 snippet added, 1 left out (its abbreviation can never be typed)", {}},
        {"a body of exactly a megabyte", [](QJsonObject& r) { r["expandedText"] = QString(1024 * 1024, 'b'); },
         "✓ 2 snippets added",
         [](PersistenceController& p) { EXPECT_EQ(utf8Size(byAbbreviation(p, "bad")->expandedText()), 1024 * 1024); }},
        {"a body of 20 MB", [](QJsonObject& r) { r["expandedText"] = QString(20 * 1024 * 1024, 'b'); },
         "✓ 2 snippets added, 1 body shortened to 1 MB",
         [](PersistenceController& p) {
             const SnippetEntity* s = byAbbreviation(p, "bad");
             EXPECT_EQ(s->expandedText(), QString(1024 * 1024, 'b'));
         }},
        {"a body of characters of several code points, cut between characters",
         [](QJsonObject& r) { r["expandedText"] = QStringLiteral("ab") + kFamily.repeated(1024 * 1024 / 25 + 1); },
         "✓ 2 snippets added, 1 body shortened to 1 MB",
         [](PersistenceController& p) {
             const std::optional<QString> body = byAbbreviation(p, "bad")->expandedText();
             EXPECT_LE(utf8Size(body), 1024 * 1024);
             EXPECT_GT(utf8Size(body), 1024 * 1024 - 25);
             EXPECT_TRUE(body && body->endsWith(kFamily)) << "never half a family";
         }},
        {"a rich body whose text is too long keeps the text, shortened, without its formatting",
         [&](QJsonObject& r) {
             r["isRichText"] = true;
             r["expandedText"] = QString(2 * 1024 * 1024, 'b');
             r["expandedTextRTFBase64"] = QString::fromLatin1(rtf.toBase64());
         },
         "✓ 2 snippets added, 1 body shortened to 1 MB",
         [](PersistenceController& p) {
             const SnippetEntity* s = byAbbreviation(p, "bad");
             EXPECT_TRUE(s->isRichText());
             EXPECT_FALSE(s->expandedTextRTF().has_value());
             EXPECT_EQ(utf8Size(s->expandedText()), 1024 * 1024);
         }},
        {"a rich body larger than a snippet can carry is dropped unread, whatever its bytes",
         [](QJsonObject& r) {
             r["isRichText"] = true;
             r["expandedTextRTFBase64"] = QString::fromLatin1(QByteArray(9 * 1024 * 1024, '\x90').toBase64());
         },
         "✓ 2 snippets added, 1 body shortened to 1 MB",
         [](PersistenceController& p) {
             const SnippetEntity* s = byAbbreviation(p, "bad");
             EXPECT_TRUE(s->isRichText());
             EXPECT_FALSE(s->expandedTextRTF().has_value());
             EXPECT_EQ(s->expandedText(), QStringLiteral("bad body"));
         }},
        {"rich body text as long, that is not Base64, gives no rich body",
         [](QJsonObject& r) {
             r["isRichText"] = true;
             r["expandedTextRTFBase64"] = QString(12 * 1024 * 1024, '*');
         },
         "✓ 2 snippets added",
         [](PersistenceController& p) { EXPECT_FALSE(byAbbreviation(p, "bad")->expandedTextRTF().has_value()); }},
    };
    for (const HostileRecord& c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f;
        QJsonObject bad = snippetRecord(QStringLiteral("bad"));
        c.change(bad);
        const QString path = writeBackup(backupWith({snippetRecord(QStringLiteral("good")), bad}));
        const BackupResult<RestoreResult> result = f.service.restore(path);
        ASSERT_TRUE(result.isSuccess()) << result.error().localizedDescription().toStdString();
        EXPECT_EQ(BackupStatusMessage::restored(result.value()), c.summary);
        const int added = result.value().snippetsAdded;
        EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QString::number(added));
        EXPECT_NE(byAbbreviation(f.persistence(), QStringLiteral("good")), nullptr);
        if (c.check)
            c.check(f.persistence());

        // What was shortened is what the library holds: the same file again adds nothing.
        const BackupResult<RestoreResult> again = f.service.restore(path);
        ASSERT_TRUE(again.isSuccess());
        EXPECT_EQ(again.value().snippetsAdded, 0);
        EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QString::number(added));
    }
}

// ---------------------------------------------------------------------------------------------
// Files that are not backups: the restore fails, says why, and changes neither the store nor
// the settings. Every file starts with a good record, which must not be added either.

struct BadFile {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* says;
};

// A file with a good record and then the bad one, changed by `changeBad`, and its root changed
// by `changeRoot`.
QByteArray backupBytes(const std::function<void(QJsonObject&)>& changeBad, const std::function<void(QJsonObject&)>& changeRoot = {})
{
    QJsonObject bad = snippetRecord(QStringLiteral("bad"));
    if (changeBad)
        changeBad(bad);
    QJsonObject root = backupWith({snippetRecord(QStringLiteral("good")), bad}, {}, settingsRecord("Glass", 0.3));
    if (changeRoot)
        changeRoot(root);
    return QJsonDocument(root).toJson();
}

QByteArray withSnippetValue(const char* key, const QJsonValue& value)
{
    return backupBytes([&](QJsonObject& bad) {
        if (value.isUndefined())
            bad.remove(QLatin1String(key));
        else
            bad.insert(QLatin1String(key), value);
    });
}

QByteArray withRoot(const std::function<void(QJsonObject&)>& change)
{
    return backupBytes({}, change);
}

QByteArray rtfBase64(const QByteArray& rtf)
{
    return rtf.toBase64();
}

const std::vector<BadFile> kBadFiles{
    {"no snippets", [] { return withRoot([](QJsonObject& r) { r.remove("snippets"); }); },
     "“snippets” is missing"},
    {"no exportedAt", [] { return withRoot([](QJsonObject& r) { r.remove("exportedAt"); }); }, "“exportedAt” is missing"},
    {"no appVersion", [] { return withRoot([](QJsonObject& r) { r.remove("appVersion"); }); }, "“appVersion” is missing"},
    {"snippet without id", [] { return withSnippetValue("id", QJsonValue::Undefined); }, "“snippets[1].id” is missing"},
    {"snippet without isRichText", [] { return withSnippetValue("isRichText", QJsonValue::Undefined); },
     "“snippets[1].isRichText” is missing"},
    {"snippet without isCodeSnippet", [] { return withSnippetValue("isCodeSnippet", QJsonValue::Null); },
     "“snippets[1].isCodeSnippet” is missing"},
    {"settings without selectedSound", [] { return withRoot([](QJsonObject& r) { r.insert("settings", QJsonObject{{"expansionEnabled", true}, {"soundEnabled", true}, {"soundVolume", 1}}); }); },
     "“settings.selectedSound” is missing"},
    {"isRichText as text", [] { return withSnippetValue("isRichText", "yes"); }, "“snippets[1].isRichText” must be true or false"},
    {"isCodeSnippet as number", [] { return withSnippetValue("isCodeSnippet", 1); }, "“snippets[1].isCodeSnippet” must be true or false"},
    {"title as number", [] { return withSnippetValue("title", 5); }, "“snippets[1].title” must be text"},
    {"id as number", [] { return withSnippetValue("id", 7); }, "“snippets[1].id” must be text"},
    {"snippets as object", [] { return withRoot([](QJsonObject& r) { r.insert("snippets", QJsonObject{{"a", 1}}); }); },
     "“snippets” must be a list"},
    {"snippet as text", [] { return withRoot([](QJsonObject& r) { r.insert("snippets", QJsonArray{snippetRecord("good"), "bad"}); }); },
     "“snippets[1]” must be an object"},
    {"settings as list", [] { return withRoot([](QJsonObject& r) { r.insert("settings", QJsonArray{}); }); },
     "“settings” must be an object"},
    {"volume as text", [] { return withRoot([](QJsonObject& r) { r.insert("settings", settingsRecord("Glass", "loud")); }); },
     "“settings.soundVolume” must be a number"},
    {"trashed category without id", [] { return withRoot([](QJsonObject& r) { r.insert("trashedCategories", QJsonArray{QJsonObject{{"name", "T"}}}); }); },
     "“trashedCategories[0].id” is missing"},
    {"fractional seconds", [] { return withSnippetValue("createdAt", "2025-01-31T09:15:00.750Z"); },
     "“snippets[1].createdAt” must be a date"},
    {"date without zone", [] { return withSnippetValue("trashedAt", "2025-01-31T09:15:00"); }, "“snippets[1].trashedAt” must be a date"},
    {"date as a number", [] { return withRoot([](QJsonObject& r) { r.insert("exportedAt", 1738314900); }); }, "“exportedAt” must be a date"},
    {"truncated JSON", [] { return withRoot([](QJsonObject&) {}).chopped(20); }, "it is not valid JSON"},
    {"not JSON at all", [] { return QByteArray("Quillmark-Backup\n"); }, "it is not valid JSON"},
    {"a list at the root", [] { return QByteArray("[]"); }, "it does not hold a backup object"},
    {"invalid UTF-8", [] { return withSnippetValue("title", "ZZZZ").replace("ZZZZ", "\xC3\x28\xFF"); }, "not valid UTF-8"},
    {"RTF nested too deeply", [] { return withSnippetValue("expandedTextRTFBase64", QString::fromLatin1(rtfBase64("{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(301, '}')))); },
     "“snippets[1].expandedTextRTFBase64” is not a rich text document that can be read"},
    {"RTF with a \\bin longer than the document", [] { return withSnippetValue("expandedTextRTFBase64", QString::fromLatin1(rtfBase64("{\\rtf1 \\bin999999 abc}"))); },
     "is not a rich text document"},
    {"bytes that are not RTF", [] { return withSnippetValue("expandedTextRTFBase64", QString::fromLatin1(rtfBase64("MZ\x90\x00 not rtf"))); },
     "is not a rich text document"},
};

class BadBackupFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadBackupFile, FailsAndChangesNothing)
{
    const BadFile& c = GetParam();
    BackupFixture f;
    f.store.addSnippet(QStringLiteral("mine"));
    f.persistence().save();
    const QString path = BackupFixture::writeFile(QStringLiteral("bad.json"), c.bytes());

    const QString error = f.restoreFailure(path);

    EXPECT_TRUE(error.startsWith(QStringLiteral("The file is not a valid backup: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    EXPECT_EQ(f.persistence().fetchAllSnippets().size(), 1u);
    EXPECT_TRUE(f.context().fetch(CategoryEntity::fetchRequest()).empty());
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QStringLiteral("1"));
    EXPECT_EQ(f.live.calls, QStringList());
    EXPECT_FALSE(f.cloud.value(QStringLiteral("bl_soundVolume")).isValid());
}

INSTANTIATE_TEST_SUITE_P(Table, BadBackupFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString();
                         });

TEST(BackupRestore, AFileThatCannotBeReadFailsWithTheReason)
{
    BackupFixture f;
    for (const QString& path : {test::testHome() + QStringLiteral("/missing.json"), test::testHome()}) {
        const QString error = f.restoreFailure(path);
        EXPECT_TRUE(error.contains(QStringLiteral("could not be read"))) << error.toStdString();
    }
    EXPECT_EQ(f.live.calls, QStringList());
}

// An endless file, or a huge one that is not a backup, is refused as soon as it shows it is not
// one: it is never read whole.
TEST(BackupRestore, AnEndlessOrHugeFileIsRefusedAtItsStart)
{
    BackupFixture f;
    const QString huge = BackupFixture::writeFile(QStringLiteral("huge.json"), QByteArray("{"));
    ASSERT_TRUE(QFile(huge).resize(qint64(4) * 1024 * 1024 * 1024)); // sparse: no disk is used
    for (const QString& path : {huge, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        const QString error = f.restoreFailure(path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("The file is not a valid backup: it is not valid JSON"))) << error.toStdString();
    }
    EXPECT_EQ(f.live.calls, QStringList());
    EXPECT_TRUE(f.persistence().fetchAllSnippets().empty());
}

// A file is read no further than a record's bound past the start of each record, and lists no
// more records than a library could hold, or it is refused in words. Small bounds stand in for
// the real ones; each file also holds a good record, which must not be added.
struct OversizedFile {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* says;
};

constexpr qsizetype kMebibyte = 1024 * 1024;
const BackupFileLimits kSmallLimits{.maxRecordBytes = kMebibyte, .maxRecords = 3};

QByteArray withRecords(int snippets, int categories, const std::function<void(QJsonObject&)>& changeRoot = {})
{
    QJsonArray snippetList;
    for (int i = 0; i < snippets; ++i)
        snippetList.append(snippetRecord(QStringLiteral("s%1").arg(i)));
    QJsonArray categoryList;
    for (int i = 0; i < categories; ++i)
        categoryList.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}, {"name", "T"}});
    QJsonObject root = backupWith(snippetList, categoryList, settingsRecord("Glass", 0.3));
    if (changeRoot)
        changeRoot(root);
    return QJsonDocument(root).toJson();
}

// A member of the root that a later version might add, holding `depth` lists one inside the other.
void addNested(QJsonObject& root, int depth)
{
    QJsonArray deep;
    for (int i = 1; i < depth; ++i)
        deep = QJsonArray{deep};
    root.insert(QStringLiteral("deep"), deep);
}

const std::vector<OversizedFile> kOversizedFiles{
    {"a title longer than a record may be", [] { return backupBytes([](QJsonObject& r) { r["title"] = QString(2 * kMebibyte, 't'); }); },
     "“snippets[1]” takes more than 1 MB of the file, more than any record of a backup"},
    {"a record with an unknown member longer than a record may be",
     [] { return backupBytes([](QJsonObject& r) { r["later"] = QJsonArray{QString(kMebibyte / 2, 'x'), QString(kMebibyte / 2, 'y')}; }); },
     "“snippets[1]” takes more than 1 MB"},
    {"an app version longer than a record may be",
     [] { return withRoot([](QJsonObject& r) { r["appVersion"] = QString(2 * kMebibyte, 'v'); }); },
     "“appVersion” takes more than 1 MB"},
    {"an unknown member of the root longer than a record may be",
     [] { return withRoot([](QJsonObject& r) { r["zzz"] = QJsonArray{QString(kMebibyte / 2, 'x'), QString(kMebibyte / 2, 'y')}; }); },
     "“zzz” takes more than 1 MB"},
    {"blank space before the backup", [] { return QByteArray(2 * kMebibyte, ' ') + withRecords(1, 0); },
     "it does not hold a backup object"},
    {"more snippets than a library holds", [] { return withRecords(4, 0); },
     "it lists more than 3 snippets, more than any library holds"},
    {"more trashed categories than a library holds", [] { return withRecords(1, 4); },
     "it lists more than 3 trashed categories, more than any library holds"},
    {"nesting deeper than any backup", [] { return withRecords(1, 0, [](QJsonObject& r) { addNested(r, BackupFileCodec::kMaximumDepth); }); },
     "it is nested more deeply than any backup"},
};

class OversizedBackupFile : public ::testing::TestWithParam<OversizedFile> {};

TEST_P(OversizedBackupFile, IsRefusedInWordsAndChangesNothing)
{
    const OversizedFile& c = GetParam();
    BackupFixture f(QString(), kSmallLimits);
    const QString path = BackupFixture::writeFile(QStringLiteral("oversized.json"), c.bytes());

    const QString error = f.restoreFailure(path);

    EXPECT_TRUE(error.startsWith(QStringLiteral("The file is not a valid backup: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    EXPECT_TRUE(f.persistence().fetchAllSnippets().empty());
    EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QStringLiteral("0"));
    EXPECT_EQ(f.live.calls, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, OversizedBackupFile, ::testing::ValuesIn(kOversizedFiles),
                         [](const ::testing::TestParamInfo<OversizedFile>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return name.toStdString();
                         });

// At its bounds a file still reads: records as many as a library may hold, one just short of the
// bound in bytes, nesting as deep as allowed, and members a later version may add, passed over;
// of a key given twice, the last value counts.
TEST(BackupRestore, AFileAtItsBoundsAndWithMembersOfLaterVersionsReads)
{
    BackupFixture f(QString(), kSmallLimits);
    QJsonObject large = snippetRecord(QStringLiteral("large"));
    large.insert(QStringLiteral("later"), QJsonObject{{"list", QJsonArray{1, "two", QJsonObject{{"three", 3}}}}});
    large.insert(QStringLiteral("title"), QString(kMebibyte - 1024, 't'));
    QJsonObject root = backupWith({snippetRecord(QStringLiteral("first")), large, snippetRecord(QStringLiteral("third"))}, {},
                                  settingsRecord("Glass", 0.3));
    addNested(root, BackupFileCodec::kMaximumDepth - 1);
    root.insert(QStringLiteral("later"), QJsonObject{{"note", "from a later version"}});
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    bytes.replace("\"abbreviation\":\"large\"", "\"abbreviation\":\"was\",\"abbreviation\":\"large\"");

    const RestoreResult result = f.restoreBackup(BackupFixture::writeFile(QStringLiteral("bounds.json"), bytes));

    EXPECT_EQ(result.snippetsAdded, 3);
    const SnippetEntity* s = onlySnippet(f.persistence(), QStringLiteral("large"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title(), QString(kMebibyte - 1024, 't'));
    EXPECT_TRUE(snippetsNamed(f.persistence(), QStringLiteral("was")).empty());
    EXPECT_TRUE(result.settingsRestored);
}

// ---------------------------------------------------------------------------------------------
// Escapes of lone surrogates. Earlier versions wrote a lone surrogate held in a text as its escape
// ("\ud800") and read such files back; they still restore, each lone surrogate as U+FFFD, which is
// what the writer now puts in its place. Every other escape reads as it always did.

// A device that hands out at most `step` bytes a read, as a pipe may: every escape of a file
// read through it lies across the ends of the pieces the reader gets.
class TricklingDevice : public QIODevice {
public:
    TricklingDevice(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(step) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 reads = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_step, qint64(m_bytes.size()) - m_at});
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        ++reads;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    const qint64 m_step;
    qint64 m_at = 0;
};

// A file of one snippet with `members` beside its required ones; one that ends after them when
// `endsThere` is set.
QByteArray withSnippetMembers(const QByteArray& members, bool endsThere = false)
{
    QByteArray bytes = "{\"appVersion\": \"1.0\", \"exportedAt\": \"2026-01-10T10:00:00Z\", \"snippets\": [\n"
                       "{\"id\": \"A\", \"isRichText\": false, \"isCodeSnippet\": false, " + members;
    if (!endsThere)
        bytes += "}\n]}\n";
    return bytes;
}

struct EscapedText {
    const char* name;
    QByteArray members;
    // The title it reads as, or none when the file is refused, in the words of `says`.
    std::optional<QString> title;
    const char* says = "";
    bool endsThere = false;
};

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    for (const char16_t unit : codeUnits)
        text += QChar(unit);
    return text;
}

TEST(BackupFileCodec, AnEscapedLoneSurrogateReadsAsTheReplacementCharacter)
{
    const std::vector<EscapedText> cases{
        {"a lone high surrogate", R"("title": "a\uD800b")", units({'a', 0xFFFD, 'b'})},
        {"a lone low surrogate", R"("title": "a\uDC00b")", units({'a', 0xFFFD, 'b'})},
        {"as the earlier writer wrote them", R"("title": "a\ud800b\udc00\udfff")", units({'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD})},
        {"a high surrogate at the end of the text", R"("title": "x\uD800")", units({'x', 0xFFFD})},
        {"a high surrogate before an escape of another character", R"("title": "\uD800\u0041\uDBFF\u00e9")",
         units({0xFFFD, 'A', 0xFFFD, 0xE9})},
        {"a high surrogate before escaped characters", R"("title": "\uD800\n\uD800\"\uD800\\\uD800\/")",
         units({0xFFFD, '\n', 0xFFFD, '"', 0xFFFD, '\\', 0xFFFD, '/'})},
        {"a high surrogate before a pair", R"("title": "\uD800\uD83D\uDE00")", units({0xFFFD, 0xD83D, 0xDE00})},
        {"a low before a high, and two highs", R"("title": "\uDC00\uD800\uDBFF")", units({0xFFFD, 0xFFFD, 0xFFFD})},
        {"a high surrogate before a character as it is", "\"title\": \"\\uD800\xF0\x9F\x98\x80\"", units({0xFFFD, 0xD83D, 0xDE00})},
        {"pairs, in either case", R"("title": "\uD83D\uDE00\udbff\udfff\uD800\uDC00")",
         units({0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 0xD800, 0xDC00})},
        {"an escaped backslash before u", R"("title": "\\uD800\\\uDC00\\\\uDC00")",
         QStringLiteral("\\uD800\\") + QChar(0xFFFD) + QStringLiteral("\\\\uDC00")},
        {"an escaped backslash at the end of a text before it", R"("codeLanguage": "\\", "title": "\uD800")", units({0xFFFD})},
        {"lone surrogates in a key and in a member of a later version", R"("\uD800": "x", "later": ["\uDC00"], "title": "t\uDBFF")",
         units({'t', 0xFFFD})},
        {"a high surrogate before an escape that is not one", R"("title": "\uD800\uZZZZ")", std::nullopt,
         R"(it is not valid JSON (syntax error while parsing value - invalid string: '\u' must be followed by 4 hex digits at byte 150))"},
        {"an escape outside text", R"("title": \uD800)", std::nullopt, "it is not valid JSON"},
        {"a surrogate written as UTF-8", "\"title\": \"\xED\xA0\x80\"", std::nullopt, "its text is not valid UTF-8"},
        {"a file that ends after a high surrogate", R"("title": "x\uD800)", std::nullopt,
         "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF at byte 149", true},
        {"a file that ends inside an escape", R"("title": "x\uD8)", std::nullopt, "must be followed by 4 hex digits at byte 147", true},
        {"a file that ends inside the escape after a high surrogate", R"("title": "x\uD800\uDC)", std::nullopt,
         "must be followed by 4 hex digits at byte 153", true},
    };
    for (const EscapedText& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = withSnippetMembers(c.members, c.endsThere);
        // Whole, and in pieces of one byte and of five.
        for (const qint64 step : {qint64(0), qint64(1), qint64(5)}) {
            SCOPED_TRACE(step);
            std::optional<TricklingDevice> device;
            if (step > 0)
                device.emplace(bytes, step);
            const BackupResult<BackupFile> decoded = device ? BackupFileCodec::decode(*device) : BackupFileCodec::decode(bytes);
            if (!c.title) {
                EXPECT_FALSE(decoded.isSuccess());
                if (!decoded.isSuccess()) {
                    EXPECT_TRUE(decoded.error().localizedDescription().contains(QString::fromUtf8(c.says)))
                        << decoded.error().localizedDescription().toStdString();
                }
            } else if (!decoded.isSuccess()) {
                ADD_FAILURE() << decoded.error().localizedDescription().toStdString();
            } else {
                ASSERT_EQ(decoded.value().snippets.size(), 1u);
                EXPECT_EQ(decoded.value().snippets[0].title, c.title);
                if (device) {
                    EXPECT_GE(device->reads, bytes.size() / step) << "the file came in pieces";
                }
            }
        }
    }
}

// An escape of a lone surrogate takes as many bytes of the file as the escape of U+FFFD: a record
// of them is bound as any other. A small bound stands in for the real one.
TEST(BackupFileCodec, ARecordOfLoneSurrogatesIsBoundAsAnyOther)
{
    const auto title = [](int escapes) { return "\"title\": \"" + QByteArray("\\ud800").repeated(escapes) + '"'; };
    const BackupResult<BackupFile> under = BackupFileCodec::decode(withSnippetMembers(title(170'000)), kSmallLimits);
    ASSERT_TRUE(under.isSuccess()) << under.error().localizedDescription().toStdString();
    EXPECT_EQ(under.value().snippets[0].title, QString(170'000, QChar(0xFFFD)));

    const BackupResult<BackupFile> over = BackupFileCodec::decode(withSnippetMembers(title(180'000)), kSmallLimits);
    ASSERT_FALSE(over.isSuccess());
    EXPECT_EQ(over.error().localizedDescription(),
              QStringLiteral("The file is not a valid backup: “snippets[0]” takes more than 1 MB of the file, more than any record of a backup."));
}

// The earlier writer's file of a library whose texts held lone surrogates (the test's writer
// escapes them as it did) restores whole.
TEST(BackupRestore, ABackupWithLoneSurrogatesInItsTextsRestores)
{
    BackupFixture f;
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    const QString replaced = QStringLiteral("a\uFFFDb\uFFFD");
    QJsonObject record = snippetRecord(QStringLiteral(";lone"));
    record.insert(QStringLiteral("title"), lone);
    record.insert(QStringLiteral("expandedText"), lone);
    record.insert(QStringLiteral("categoryName"), lone);
    const QByteArray bytes = QJsonDocument(backupWith({snippetRecord(QStringLiteral(";plain")), record})).toJson();
    ASSERT_TRUE(bytes.contains(R"("a\ud800b\udc00")")) << bytes.toStdString();
    const QString path = BackupFixture::writeFile(QStringLiteral("lone.json"), bytes);

    const RestoreResult result = f.restoreBackup(path);

    EXPECT_EQ(result.snippetsAdded, 2);
    const SnippetEntity* s = onlySnippet(f.persistence(), QStringLiteral(";lone"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title(), replaced);
    EXPECT_EQ(s->expandedText(), replaced);
    ASSERT_NE(s->category(), nullptr);
    EXPECT_EQ(s->category()->name(), replaced);
}

// ---------------------------------------------------------------------------------------------
// Settings from a file are untrusted.

TEST(BackupRestore, SettingsAreCheckedBeforeTheyAreApplied)
{
    struct Case {
        const char* name;
        QJsonValue sound;
        QJsonValue volume;
        QStringList calls;
        QVariant mirroredSound; // invalid: not pushed
        double mirroredVolume;
    };
    const std::vector<Case> cases{
        {"a known sound", "Glass", 0.3, {"expansion=0", "sound=0", "volume=0.3", "soundName=Glass"}, "Glass", double(0.3f)},
        {"a path for a sound name", "../../x", 0.3, {"expansion=0", "sound=0", "volume=0.3"}, {}, double(0.3f)},
        {"a sound name in other case", "glass", 0.3, {"expansion=0", "sound=0", "volume=0.3"}, {}, double(0.3f)},
        {"the custom sound", "custom", 0.3, {"expansion=0", "sound=0", "volume=0.3"}, {}, double(0.3f)},
        {"a volume of 7", "Glass", 7, {"expansion=0", "sound=0", "volume=1", "soundName=Glass"}, "Glass", 1.0},
        {"a volume below zero", "Glass", -0.5, {"expansion=0", "sound=0", "volume=0", "soundName=Glass"}, "Glass", 0.0},
        {"a huge volume", "Glass", 1e300, {"expansion=0", "sound=0", "volume=1", "soundName=Glass"}, "Glass", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f;
        const RestoreResult result = f.restoreBackup(writeBackup(backupWith({snippetRecord("a")}, {}, settingsRecord(c.sound, c.volume))));
        EXPECT_TRUE(result.settingsRestored);
        EXPECT_EQ(f.live.calls, c.calls);
        EXPECT_EQ(f.cloud.value(QStringLiteral("bl_selectedSound")), c.mirroredSound);
        EXPECT_EQ(f.cloud.value(QStringLiteral("bl_soundVolume")), QVariant(c.mirroredVolume));
        EXPECT_EQ(f.cloud.value(QStringLiteral("bl_expansionEnabled")), QVariant(false));
        EXPECT_EQ(f.cloud.value(QStringLiteral("bl_soundEnabled")), QVariant(false));
        EXPECT_EQ(f.persistence().fetchAllSnippets().size(), 1u) << "the snippets go in all the same";
    }
}

TEST(BackupRestore, AFileWithoutSettingsChangesNoSetting)
{
    BackupFixture f;
    QJsonObject root = backupWith({snippetRecord("a")});
    root.remove(QStringLiteral("trashedCategories"));

    const RestoreResult result = f.restoreBackup(writeBackup(root));

    EXPECT_EQ(result.snippetsAdded, 1);
    EXPECT_FALSE(result.settingsRestored);
    EXPECT_EQ(f.live.calls, QStringList());
    EXPECT_FALSE(f.cloud.value(QStringLiteral("bl_expansionEnabled")).isValid());
}

TEST(BackupRestore, FromAWorkerTheStoreAndTheSettingsAreChangedOnTheMainThreadAndTheSettingsLater)
{
    BackupFixture f;
    std::optional<BackupResult<RestoreResult>> result;
    QThread* worker = QThread::create([&] { result = f.service.restore(kGoldenFile); });
    worker->start();
    EXPECT_TRUE(test::waitUntil([&] { return worker->isFinished(); }));
    worker->wait();
    delete worker;

    ASSERT_TRUE(result && result->isSuccess());
    EXPECT_EQ(result->value().snippetsAdded, 3);
    EXPECT_TRUE(test::waitUntil([&] { return f.live.calls.size() == 4; }));
    EXPECT_EQ(f.live.callsOffMainThread, 0);
}

// ---------------------------------------------------------------------------------------------
// How records become snippets and categories.

TEST(BackupRestore, RecordsBecomeSnippetsAsTheyWere)
{
    struct Case {
        const char* name;
        QJsonObject record;
        std::function<void(const SnippetEntity&)> check;
    };
    const QByteArray rtf("{\\rtf1\\ansi Hi}");
    const std::vector<Case> cases{
        {"no title gives the empty title", snippetRecord("a"),
         [](const SnippetEntity& s) {
             EXPECT_EQ(s.title(), std::optional<QString>(QString()));
             EXPECT_EQ(s.displayTitle(), QStringLiteral("a body"));
             EXPECT_FALSE(s.codeLanguage().has_value());
             EXPECT_FALSE(s.category());
         }},
        {"nothing but the required keys", QJsonObject{{"id", "X"}, {"isRichText", false}, {"isCodeSnippet", true}},
         [](const SnippetEntity& s) {
             EXPECT_EQ(s.abbreviation(), std::optional<QString>(QString()));
             EXPECT_EQ(s.expandedText(), std::optional<QString>(QString()));
             EXPECT_TRUE(s.isCodeSnippet());
         }},
        {"a rich body", [&] { QJsonObject r = snippetRecord("a"); r["isRichText"] = true; r["expandedTextRTFBase64"] = QString::fromLatin1(rtf.toBase64()); return r; }(),
         [&](const SnippetEntity& s) {
             EXPECT_TRUE(s.isRichText());
             EXPECT_EQ(s.expandedTextRTF(), std::optional<QByteArray>(rtf));
         }},
        {"Base64 that is not Base64", [] { QJsonObject r = snippetRecord("a"); r["isRichText"] = true; r["expandedTextRTFBase64"] = "not*base64"; return r; }(),
         [](const SnippetEntity& s) {
             EXPECT_TRUE(s.isRichText());
             EXPECT_FALSE(s.expandedTextRTF().has_value());
         }},
        {"a category without colour", [] { QJsonObject r = snippetRecord("a"); r["categoryName"] = "New"; return r; }(),
         [](const SnippetEntity& s) {
             ASSERT_TRUE(s.category());
             EXPECT_EQ(s.category()->name(), std::optional<QString>(QStringLiteral("New")));
             EXPECT_EQ(s.category()->colorHex(), std::optional<QString>(kDefaultCategoryColorHex));
             EXPECT_FALSE(s.category()->trashedAt());
         }},
        {"a colour without a category is ignored", [] { QJsonObject r = snippetRecord("a"); r["categoryColorHex"] = "#FF0000"; return r; }(),
         [](const SnippetEntity& s) { EXPECT_FALSE(s.category()); }},
        {"a code language and stored dates", [] { QJsonObject r = snippetRecord("a"); r["codeLanguage"] = "go"; r["createdAt"] = "2020-01-01T00:00:00+02:00"; return r; }(),
         [](const SnippetEntity& s) {
             EXPECT_EQ(s.codeLanguage(), std::optional<QString>(QStringLiteral("go")));
             EXPECT_EQ(s.createdAt(), std::optional<QDateTime>(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)))
                 << "created now, not when the record says";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f;
        const RestoreResult result = f.restoreBackup(writeBackup(backupWith({c.record})));
        EXPECT_EQ(result.snippetsAdded, 1);
        const auto all = f.persistence().fetchAllSnippets();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_TRUE(all[0]->id() && all[0]->id()->toString(QUuid::WithoutBraces).toUpper() != c.record.value("id").toString());
        c.check(*all[0]);
    }
}

TEST(BackupRestore, IdsAreComparedExactly)
{
    BackupFixture f;
    SnippetEntity* mine = f.store.addSnippet(QStringLiteral("mine"));
    f.persistence().save();
    const QString id = mine->id()->toString(QUuid::WithoutBraces);

    const RestoreResult result = f.restoreBackup(writeBackup(backupWith({snippetRecord("same", id.toUpper()), snippetRecord("lower", id.toLower())})));

    EXPECT_EQ(result.snippetsSkipped, 1);
    EXPECT_EQ(result.snippetsAdded, 1) << "an id in lower case matches nothing";
    EXPECT_EQ(snippetsNamed(f.persistence(), QStringLiteral("lower")).size(), 1u);
}

TEST(BackupRestore, CategoriesAreFoundByTheirExactNameAndALiveOneFirst)
{
    BackupFixture f;
    PersistenceController& p = f.persistence();
    CategoryEntity* trashedWork = p.createCategory(QStringLiteral("Work"), QStringLiteral("#111111"));
    p.trashCategory(trashedWork);
    CategoryEntity* liveWork = p.createCategory(QStringLiteral("Work"), QStringLiteral("#222222"));
    CategoryEntity* archive = p.createCategory(QStringLiteral("Archive"), QStringLiteral("#333333"));
    p.trashCategory(archive);

    auto inCategory = [](const char* abbreviation, const char* name) {
        QJsonObject r = snippetRecord(QLatin1String(abbreviation));
        r["categoryName"] = QLatin1String(name);
        r["categoryColorHex"] = "#ABCDEF";
        return r;
    };
    const RestoreResult result = f.restoreBackup(writeBackup(backupWith({inCategory("w", "Work"), inCategory("lower", "work"), inCategory("arch", "Archive")})));

    EXPECT_EQ(result.snippetsAdded, 3);
    EXPECT_EQ(onlySnippet(p, QStringLiteral("w"))->category(), liveWork) << "the live one of two of that name";
    CategoryEntity* lower = onlySnippet(p, QStringLiteral("lower"))->category();
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->name(), std::optional<QString>(QStringLiteral("work"))) << "letter case counts";
    EXPECT_EQ(lower->colorHex(), std::optional<QString>(QStringLiteral("#ABCDEF")));
    EXPECT_EQ(lower->sortOrder(), 4);
    // A category that was in the library's trash already takes the live snippet and stays there.
    SnippetEntity* arch = onlySnippet(p, QStringLiteral("arch"));
    EXPECT_EQ(arch->category(), archive);
    EXPECT_TRUE(archive->trashedAt());
    EXPECT_FALSE(arch->trashedAt());
}

// A trashed snippet makes its category trashed only when the file has that category in its
// trash; the live snippets of the name that follow never end up in a trashed category it made.
TEST(BackupRestore, ATrashedSnippetDoesNotPullItsCategoryOrLiveSnippetsIntoTheTrash)
{
    const QString trashedAt = QStringLiteral("2025-06-01T00:00:00Z");
    auto record = [&](const char* abbreviation, bool trashed) {
        QJsonObject r = snippetRecord(QLatin1String(abbreviation));
        r["categoryName"] = "Work";
        if (trashed)
            r["trashedAt"] = trashedAt;
        return r;
    };
    const QJsonArray snippets{record("gone", true), record("kept", false), record("also", false)};
    {
        SCOPED_TRACE("the file has no trashed Work");
        BackupFixture f;
        f.restoreBackup(writeBackup(backupWith(snippets)));
        const auto work = categoriesNamed(f.context(), QStringLiteral("Work"));
        ASSERT_EQ(work.size(), 1u);
        EXPECT_FALSE(work[0]->trashedAt());
        EXPECT_EQ(work[0]->activeSnippets().size(), 2u);
        EXPECT_TRUE(onlySnippet(f.persistence(), QStringLiteral("gone"))->trashedAt());
    }
    {
        SCOPED_TRACE("the file has a trashed Work");
        BackupFixture f;
        const QJsonArray trashed{QJsonObject{{"id", "C1"}, {"name", "Work"}, {"trashedAt", trashedAt}}};
        f.restoreBackup(writeBackup(backupWith(snippets, trashed)));
        SnippetEntity* gone = onlySnippet(f.persistence(), QStringLiteral("gone"));
        ASSERT_TRUE(gone->category());
        EXPECT_EQ(gone->category()->trashedAt(), BackupFileCodec::parseDate(trashedAt));
        CategoryEntity* kept = onlySnippet(f.persistence(), QStringLiteral("kept"))->category();
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->trashedAt());
        EXPECT_EQ(onlySnippet(f.persistence(), QStringLiteral("also"))->category(), kept);
        EXPECT_EQ(categoriesNamed(f.context(), QStringLiteral("Work")).size(), 3u) << "and the record's own";
    }
    {
        SCOPED_TRACE("in the file after a live snippet of the name");
        BackupFixture f;
        f.restoreBackup(writeBackup(backupWith({record("kept", false), record("gone", true)})));
        const auto work = categoriesNamed(f.context(), QStringLiteral("Work"));
        ASSERT_EQ(work.size(), 1u);
        EXPECT_FALSE(work[0]->trashedAt());
        EXPECT_EQ(onlySnippet(f.persistence(), QStringLiteral("gone"))->category(), work[0]);
    }
}

TEST(BackupRestore, TrashedCategoriesAreRecreatedUnlessTheStoreHasTheirId)
{
    BackupFixture f;
    CategoryEntity* existing = f.persistence().createCategory(QStringLiteral("Had"), QStringLiteral("#000000"));
    const QString existingId = existing->id()->toString(QUuid::WithoutBraces).toUpper();
    const QJsonArray trashed{
        QJsonObject{{"id", existingId}, {"name", "Had"}, {"trashedAt", "2025-06-01T00:00:00Z"}},
        QJsonObject{{"id", "NEW"}, {"name", "Gone"}, {"colorHex", "#FF0000"}, {"trashedAt", "2025-06-01T00:00:00Z"}},
        QJsonObject{{"id", "NAMELESS"}},
    };

    f.restoreBackup(writeBackup(backupWith({}, trashed)));

    EXPECT_EQ(categoriesNamed(f.context(), QStringLiteral("Had")).size(), 1u);
    EXPECT_FALSE(existing->trashedAt());
    const auto gone = categoriesNamed(f.context(), QStringLiteral("Gone"));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]->trashedAt(), BackupFileCodec::parseDate(QStringLiteral("2025-06-01T00:00:00Z")));
    EXPECT_EQ(gone[0]->colorHex(), std::optional<QString>(QStringLiteral("#FF0000")));
    const auto untitled = categoriesNamed(f.context(), QStringLiteral("Untitled"));
    ASSERT_EQ(untitled.size(), 1u);
    EXPECT_FALSE(untitled[0]->trashedAt()) << "a record without trashedAt gives a live category";
    EXPECT_EQ(untitled[0]->colorHex(), std::optional<QString>(kDefaultCategoryColorHex));
    EXPECT_EQ(f.countOnFile(QStringLiteral("CategoryEntity")), QStringLiteral("3"));
}

// ---------------------------------------------------------------------------------------------
// A store that cannot take the restore.

TEST(BackupRestore, ARefusedSaveAddsNothingAndSaysWhy)
{
    BackupFixture f;
    f.store.addSnippet(QStringLiteral("mine"));
    f.persistence().save();
    test::refuseWrites(f.store.storePath, QStringLiteral("SnippetEntity"));

    const QString error = f.restoreFailure(kGoldenFile);

    EXPECT_TRUE(error.contains(QStringLiteral("could not be saved"))) << error.toStdString();
    EXPECT_EQ(f.persistence().fetchAllSnippets().size(), 1u);
    EXPECT_TRUE(f.context().fetch(CategoryEntity::fetchRequest()).empty()) << "the categories made for it are gone too";
    EXPECT_TRUE(f.persistence().syncError().has_value());
    EXPECT_EQ(f.live.calls, QStringList()) << "a failed restore applies no settings";

    // Nothing of the restore waits in the context for the next save to store it.
    test::allowWrites(f.store.storePath, QStringLiteral("SnippetEntity"));
    f.store.addSnippet(QStringLiteral("later"));
    f.persistence().save();
    EXPECT_EQ(f.countOnFile(QStringLiteral("SnippetEntity")), QStringLiteral("2"));
    EXPECT_EQ(f.countOnFile(QStringLiteral("CategoryEntity")), QStringLiteral("0"));
}

TEST(BackupRestore, AStoreThatIsNotOpenTakesNothing)
{
    BackupFixture f(BackupFixture::writeFile(QStringLiteral("broken.sqlite"), QByteArray("not a database").repeated(100)));
    ASSERT_FALSE(f.context().isStoreLoaded());

    const QString error = f.restoreFailure(kGoldenFile);

    EXPECT_TRUE(error.contains(QStringLiteral("could not be opened"))) << error.toStdString();
    EXPECT_TRUE(f.persistence().fetchAllSnippets().empty());
    EXPECT_EQ(f.live.calls, QStringList());
}

// ---------------------------------------------------------------------------------------------
// Dates in the file.

TEST(BackupFileCodec, ReadsInternetDatesOnly)
{
    const QDateTime moment(QDate(2025, 1, 31), QTime(9, 15), Qt::UTC);
    const std::vector<std::pair<const char*, std::optional<QDateTime>>> cases{
        {"2025-01-31T09:15:00Z", moment},
        {"2025-01-31T11:15:00+02:00", moment},
        {"2025-01-31T04:45:00-04:30", moment},
        {"2025-01-31T09:15:00.750Z", std::nullopt},
        {"2025-01-31T09:15Z", std::nullopt},
        {"2025-01-31 09:15:00Z", std::nullopt},
        {"2025-01-31T09:15:00", std::nullopt},
        {"2025-02-30T09:15:00Z", std::nullopt},
        {"2025-01-31T24:00:00Z", std::nullopt},
        {"2025-01-31T09:15:00+24:00", std::nullopt},
        {"2025-01-31T09:15:00+0200", std::nullopt},
        {"٢٠٢٥-01-31T09:15:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BackupFileCodec::parseDate(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(BackupFileCodec::dateText(QDateTime(QDate(2025, 1, 31), QTime(9, 15, 0, 750), Qt::UTC)), QStringLiteral("2025-01-31T09:15:00Z"));
    EXPECT_EQ(BackupFileCodec::dateText(QDateTime(QDate(2025, 1, 31), QTime(10, 15, 0), QTimeZone(3600))), QStringLiteral("2025-01-31T09:15:00Z"));
}

TEST(BackupFileCodec, ADecodedFileEncodesToTheSameBytes)
{
    QFile golden(kGoldenFile);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray bytes = golden.readAll();
    const BackupResult<BackupFile> decoded = BackupFileCodec::decode(bytes);
    ASSERT_TRUE(decoded.isSuccess()) << decoded.error().localizedDescription().toStdString();
    EXPECT_EQ(decoded.value().settings->soundVolume, 0.8f);
    EXPECT_EQ(BackupFileCodec::encode(decoded.value()), bytes);
}

} // namespace
