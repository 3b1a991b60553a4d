#include "StoreTestSupport.h"
#include "SyncDeviceFixture.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include "Foundation/SnippetLimits.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncCompactor.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quillmark;
using quillmark::test::SyncDevice;

namespace {

// Another computer's device folder in `folder`, as a file-sync service brings it.
const QString writer = test::deviceName('f');

QString folderFor(const char* stem)
{
    const QString folder = test::testHome() + QStringLiteral("/%1/QuillmarkSync").arg(QLatin1String(stem));
    QDir().mkpath(folder + QLatin1Char('/') + writer);
    return folder;
}

QString batchPath(const QString& folder, qint64 sequence, const QString& device = writer)
{
    return folder + QLatin1Char('/') + device + QLatin1Char('/') + SyncFolderLayout::fileName(SyncFolderLayout::FileKind::Batch, sequence);
}

// A new snippet as the other computer writes it: every field, its title naming the case.
QByteArray snippetRecord(qint64 clock, const QString& title, const QString& abbreviation, const QString& body,
                         const QString& rtfBase64 = QString())
{
    const QJsonObject fields{{QStringLiteral("abbreviation"), abbreviation},
                             {QStringLiteral("category"), QJsonValue::Null},
                             {QStringLiteral("codeLanguage"), QJsonValue::Null},
                             {QStringLiteral("createdAt"), 1768478400000.0},
                             {QStringLiteral("expandedText"), body},
                             {QStringLiteral("expandedTextRTF"), rtfBase64.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(rtfBase64)},
                             {QStringLiteral("isCodeSnippet"), false},
                             {QStringLiteral("isRichText"), !rtfBase64.isEmpty()},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("trashedAt"), QJsonValue::Null},
                             {QStringLiteral("updatedAt"), 1768478400000.0}};
    const QJsonObject record{{QStringLiteral("entity"), QStringLiteral("snippet")},
                             {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("clock"), QJsonArray{static_cast<double>(clock), 0, writer}},
                             {QStringLiteral("fields"), fields}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

void writeBatch(const QString& folder, qint64 sequence, const QList<QByteArray>& records, const QString& device = writer)
{
    QDir().mkpath(folder + QLatin1Char('/') + device);
    QFile file(batchPath(folder, sequence, device));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("{\"device\":\"%1\",\"format\":\"quillmark-sync\",\"kind\":\"batch\",\"records\":[").arg(device).toUtf8());
    file.write(records.join(','));
    file.write(QStringLiteral("],\"sequence\":%1,\"version\":1}").arg(sequence).toUtf8());
}

// A snippet record of `device` setting only the fields given.
QByteArray partialRecord(const QUuid& id, qint64 clock, const QString& device, const QJsonObject& fields)
{
    const QJsonObject record{{QStringLiteral("entity"), QStringLiteral("snippet")},
                             {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                             {QStringLiteral("clock"), QJsonArray{static_cast<double>(clock), 0, device}},
                             {QStringLiteral("fields"), fields}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// The records of the device's own files that name `id`.
std::vector<QJsonObject> ownRecordsOf(const SyncDevice& device, const QUuid& id)
{
    std::vector<QJsonObject> found;
    const QDir own(device.ownFolder());
    for (const QString& name : own.entryList(QDir::Files)) {
        QFile file(own.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue record : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("records")).toArray())
            if (record.toObject().value(QStringLiteral("id")).toString() == id.toString(QUuid::WithoutBraces))
                found.push_back(record.toObject());
    }
    return found;
}

SnippetEntity* titled(const SyncDevice& device, const QString& title)
{
    for (SnippetEntity* snippet : device.context->fetch(SnippetEntity::fetchRequest()))
        if (snippet->title() == title)
            return snippet;
    return nullptr;
}

const std::optional<StoreError>& lastImportError(const SyncDevice& device)
{
    static const std::optional<StoreError> none;
    for (auto it = device.events.rbegin(); it != device.events.rend(); ++it)
        if (it->type == CloudEvent::import && it->endDate)
            return it->error;
    return none;
}

// What another computer's batch brings is bounded as a restore bounds a backup: a snippet whose
// abbreviation could never be typed is left out, a body larger than a snippet can carry is
// shortened (losing its formatting, which cannot be cut to match), and the page is told which file
// of which device held them. The rest of the file arrives as it was written.
TEST(SyncImportLimits, RecordsARestoreWouldLeaveOutOrShortenAreLeftOutOrShortenedAndTold)
{
    struct Case {
        const char* what;
        QString abbreviation;
        QString body;
        QString rtfBase64;
        bool arrives;
        qsizetype bodyBytes; // of the body as stored
        bool keepsFormatting;
    };
    const qsizetype limit = SnippetLimits::kBodyBytes;
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // one character of two code points
    const QString smallRtf = QString::fromLatin1(QByteArray("{\\rtf1 bold}").toBase64());
    const QString hugeRtf = QString::fromLatin1(QByteArray(SnippetLimits::kRichBodyBytes + 3, 'r').toBase64());
    const Case cases[] = {
        {"100 characters, one of several code points", QString(99, QLatin1Char('a')) + thumb, QStringLiteral("x"), {}, true, 1, false},
        {"101 characters", QString(101, QLatin1Char('a')), QStringLiteral("x"), {}, false, 0, false},
        {"a line break", QStringLiteral("ab\ncd"), QStringLiteral("x"), {}, false, 0, false},
        {"a NUL", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), QStringLiteral("x"), {}, false, 0, false},
        {"a tab", QStringLiteral("ab\tcd"), QStringLiteral("x"), {}, false, 0, false},
        {"a megabyte abbreviation", QString(1'000'000, QLatin1Char('m')), QStringLiteral("x"), {}, false, 0, false},
        {"a body of exactly the limit", QStringLiteral("full"), QString(limit, QLatin1Char('b')), {}, true, limit, false},
        {"a body one byte over", QStringLiteral("over"), QString(limit + 1, QLatin1Char('b')), {}, true, limit, false},
        {"three megabytes of two-byte letters", QStringLiteral("wide"), QString(3 * limit / 2, QChar(0xE9)), {}, true, limit, false},
        {"a shortened rich body", QStringLiteral("rich"), QString(2 * limit, QLatin1Char('b')), smallRtf, true, limit, false},
        {"formatting over its limit", QStringLiteral("heavy"), QStringLiteral("short"), hugeRtf, true, 5, false},
        {"a rich body that fits", QStringLiteral("fits"), QStringLiteral("bold"), smallRtf, true, 4, true},
    };
    const QString folder = folderFor("limits");
    QList<QByteArray> records;
    qint64 clock = 1768478400000;
    for (const Case& c : cases)
        records << snippetRecord(++clock, QString::fromLatin1(c.what), c.abbreviation, c.body, c.rtfBase64);
    writeBatch(folder, 1, records);

    SyncDevice reader(QStringLiteral("reader"), folder);
    reader.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnippetEntity* snippet = titled(reader, QString::fromLatin1(c.what));
        ASSERT_EQ(snippet != nullptr, c.arrives);
        if (!snippet)
            continue;
        EXPECT_EQ(snippet->abbreviation(), c.abbreviation);
        const QByteArray body = snippet->expandedText().value_or(QString()).toUtf8();
        EXPECT_EQ(body.size(), c.bodyBytes);
        EXPECT_TRUE(c.body.toUtf8().startsWith(body)) << "cut at the end, between whole characters";
        EXPECT_EQ(snippet->expandedTextRTF().has_value(), c.keepsFormatting);
    }

    const auto& error = lastImportError(reader);
    ASSERT_TRUE(error.has_value()) << "never silently";
    EXPECT_EQ(error->code(), int(CloudErrorCode::partialFailure));
    const QString name = writer + QStringLiteral("/batch-0000000000000001.json");
    EXPECT_TRUE(error->localizedDescription().contains(
        name + QStringLiteral(": 5 left out (their abbreviations can never be typed), 4 bodies shortened to 1 MB")))
        << error->localizedDescription().toStdString();
    ASSERT_EQ(error->partialErrorsByItemID().size(), 1u);
    EXPECT_EQ(error->partialErrorsByItemID()[0].first, name);
    EXPECT_EQ(error->partialErrorsByItemID()[0].second.code(), int(CloudErrorCode::notAuthenticated)) << "a code the page shows";

    // Told while the file is there: a later file that fits keeps it told; once it is gone, so is
    // the report.
    writeBatch(folder, 2, {snippetRecord(++clock, QStringLiteral("later"), QStringLiteral("later"), QStringLiteral("fine"))});
    reader.mirror->importNow();
    ASSERT_TRUE(titled(reader, QStringLiteral("later")));
    ASSERT_TRUE(lastImportError(reader).has_value());
    EXPECT_TRUE(lastImportError(reader)->localizedDescription().contains(name));
    QFile::remove(batchPath(folder, 1));
    writeBatch(folder, 3, {snippetRecord(++clock, QStringLiteral("last"), QStringLiteral("last"), QStringLiteral("fine"))});
    reader.mirror->importNow();
    ASSERT_TRUE(titled(reader, QStringLiteral("last")));
    EXPECT_FALSE(lastImportError(reader).has_value());
}

// A file larger than any a device reads is refused unread, in words, and held back as a damaged
// file is; what comes before and after it arrives.
TEST(SyncImportLimits, AFileOverTheBoundIsRefusedInWordsAndTheRestArrives)
{
    struct Case {
        const char* what;
        qint64 size; // of the second batch; 0 for a valid one
        bool refused;
    };
    const Case cases[] = {
        {"a valid file", 0, false},
        {"one byte over the bound", SyncImporter::maxFileBytes + 1, true},
        {"between this bound and twice it", SyncImporter::maxFileBytes * 3 / 2, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = folderFor(QStringLiteral("bound%1").arg(++round).toLatin1().constData());
        writeBatch(folder, 1, {snippetRecord(1768478400001, QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("x"))});
        writeBatch(folder, 2, {snippetRecord(1768478400002, QStringLiteral("second"), QStringLiteral("second"), QStringLiteral("x"))});
        writeBatch(folder, 3, {snippetRecord(1768478400003, QStringLiteral("third"), QStringLiteral("third"), QStringLiteral("x"))});
        if (c.size > 0) {
            // Sparse: as large as that to every reader, without taking the disk.
            QFile file(batchPath(folder, 2));
            ASSERT_TRUE(file.resize(c.size));
        }
        SyncDevice reader(QStringLiteral("reader%1").arg(round), folder);
        reader.start();
        reader.clock.advance(SyncFolderMirror::damageSettleTime.count());
        reader.mirror->importNow();
        EXPECT_TRUE(titled(reader, QStringLiteral("first")));
        EXPECT_TRUE(titled(reader, QStringLiteral("third")));
        EXPECT_EQ(titled(reader, QStringLiteral("second")) == nullptr, c.refused);
        const auto& error = lastImportError(reader);
        ASSERT_EQ(error.has_value(), c.refused);
        if (!error)
            continue;
        ASSERT_EQ(error->partialErrorsByItemID().size(), 1u);
        EXPECT_EQ(error->partialErrorsByItemID()[0].second.localizedDescription(),
                  QStringLiteral("The file “%1/batch-0000000000000002.json” cannot be read: at more than 128 MB it is larger than a "
                                 "sync file may be.")
                      .arg(writer));
    }
}

// What an import left out, shortened or refused stays told — naming the device folder, the file and
// why — at every start for as long as the file is there as it is, and goes once the file is gone.
TEST(SyncImportLimits, WhatAnImportFixedUpOrRefusedIsToldAfterARestartUntilTheFileIsGone)
{
    struct Case {
        const char* what;
        QString file;                            // in the writer's folder
        std::function<void(const QString&)> put; // writes it there, given its path
        QString told;                            // what the page says of it, after the file's name
    };
    const qint64 clock = 1768478400000;
    auto batchOf = [&](const QList<QByteArray>& records) {
        return [records](const QString& path) {
            const QString folder = path.section(QLatin1Char('/'), 0, -3);
            writeBatch(folder, 1, records);
        };
    };
    auto bytes = [](const QByteArray& content) {
        return [content](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        };
    };
    const QString batch = QStringLiteral("batch-0000000000000001.json");
    const Case cases[] = {
        {"an abbreviation that can never be typed", batch,
         batchOf({snippetRecord(clock, QStringLiteral("long"), QString(1'000'000, QLatin1Char('m')), QStringLiteral("x")),
                  snippetRecord(clock + 1, QStringLiteral("fine"), QStringLiteral("fine"), QStringLiteral("x"))}),
         QStringLiteral(": 1 left out (its abbreviation can never be typed)")},
        {"a body larger than a snippet carries", batch,
         batchOf({snippetRecord(clock, QStringLiteral("big"), QStringLiteral("big"), QString(SnippetLimits::kBodyBytes + 1, QLatin1Char('b')))}),
         QStringLiteral(": 1 body shortened to 1 MB")},
        {"both in one file", batch,
         batchOf({snippetRecord(clock, QStringLiteral("tab"), QStringLiteral("a\tb"), QStringLiteral("x")),
                  snippetRecord(clock + 1, QStringLiteral("big"), QStringLiteral("big"), QString(SnippetLimits::kBodyBytes + 1, QLatin1Char('b')))}),
         QStringLiteral(": 1 left out (its abbreviation can never be typed), 1 body shortened to 1 MB")},
        {"a file over the bound", batch,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(SyncImporter::maxFileBytes + 1)); // sparse
         },
         QStringLiteral(" (at more than 128 MB it is larger than a sync file may be)")},
        {"a batch that is not JSON", batch, bytes("garbage"), QStringLiteral(" (not JSON")},
        {"a batch written with a clock far ahead", batch,
         batchOf({snippetRecord(4102444800000, QStringLiteral("ahead"), QStringLiteral("ahead"), QStringLiteral("x"))}),
         QStringLiteral(" (it was written with a clock far ahead of this computer’s)")},
        {"a key-value file that is not JSON", QStringLiteral("keyvalues-0000000000000001.json"), bytes("garbage"), QStringLiteral(" (not JSON")},
        {"a key-value file written with a clock far ahead", QStringLiteral("keyvalues-0000000000000001.json"),
         bytes(SyncFileCodec::encodeKeyValues({writer,
                                               1,
                                               {{QStringLiteral("bl_soundVolume"), {HlcTimestamp{clock + 72LL * 3'600'000, 0, writer}, 0.25}},
                                                {QStringLiteral("bl_soundEnabled"), {HlcTimestamp{clock, 0, writer}, true}}}})),
         QStringLiteral(" (it was written with a clock far ahead of this computer’s)")},
        {"a key-value file of another device's name", QStringLiteral("keyvalues-0000000000000001.json"),
         bytes(QStringLiteral("{\"device\":\"%1\",\"format\":\"quillmark-sync\",\"kind\":\"keyvalues\",\"sequence\":1,"
                              "\"values\":{},\"version\":1}")
                   .arg(test::deviceName('a'))
                   .toUtf8()),
         QStringLiteral(" (its device or sequence number does not match its place)")},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = folderFor(QStringLiteral("told%1").arg(++round).toLatin1().constData());
        const QString path = folder + QLatin1Char('/') + writer + QLatin1Char('/') + c.file;
        c.put(path);
        if (::testing::Test::HasFatalFailure())
            return;
        const QString name = writer + QLatin1Char('/') + c.file;
        SyncDevice reader(QStringLiteral("toldReader%1").arg(round), folder);
        auto toldNow = [&]() -> QString {
            // A look, then one after the time a file being written settles in.
            reader.mirror->importNow();
            reader.clock.advance(SyncFolderMirror::damageSettleTime.count());
            reader.mirror->importNow();
            const auto& error = lastImportError(reader);
            return error ? error->localizedDescription() : QString();
        };
        auto expectTold = [&](const char* when) {
            SCOPED_TRACE(when);
            const QString told = toldNow();
            EXPECT_TRUE(told.contains(name + c.told)) << told.toStdString();
            EXPECT_TRUE(told.contains(SyncFolderSetting::abbreviated(folder))) << "the device folder's place";
            const auto& error = lastImportError(reader);
            if (!error)
                return;
            ASSERT_EQ(error->partialErrorsByItemID().size(), 1u);
            EXPECT_EQ(error->partialErrorsByItemID()[0].first, name);
            EXPECT_EQ(error->partialErrorsByItemID()[0].second.code(), int(CloudErrorCode::notAuthenticated)) << "a code the page shows";
        };
        reader.start();
        expectTold("at the first start");
        for (const char* restart : {"after a restart", "after another restart"}) {
            reader.events.clear();
            reader.reopen();
            reader.start();
            expectTold(restart);
        }
        ASSERT_TRUE(QFile::remove(path));
        reader.events.clear();
        EXPECT_EQ(toldNow(), QString()) << "gone with the file";
        reader.events.clear();
        reader.reopen();
        reader.start();
        EXPECT_EQ(toldNow(), QString()) << "and after the next start";
    }
}

// A device writes no file that its readers would refuse: what would make a batch or a snapshot
// larger than the bound goes into as many files as it needs, each within it, and a reader keeping
// the same bound ends with the whole library. A snippet too large for any file is said in words.
TEST(SyncWriterBound, NoFileIsLargerThanItsReadersTakeAndTheWholeLibraryArrives)
{
    constexpr qint64 bound = 64 * 1024;
    constexpr int snippets = 300; // of a little over 1 KB each: about five files' worth
    const QString folder = folderFor("writerBound");
    SyncDevice writer(QStringLiteral("boundWriter"), folder);
    writer.maxFileBytes = bound;
    writer.reopen();
    for (int i = 0; i < snippets; ++i)
        writer.addSnippet(QStringLiteral("s%1").arg(i))->setExpandedText(QString(1000, QLatin1Char('a' + i % 26)));
    writer.save();

    auto ownFileSizes = [&] {
        std::vector<qint64> sizes;
        for (const QFileInfo& file : QDir(writer.ownFolder()).entryInfoList(QDir::Files))
            sizes.push_back(file.size());
        return sizes;
    };
    auto expectWithinTheBound = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto sizes = ownFileSizes();
        ASSERT_GT(sizes.size(), 1u) << "more than one file's worth";
        for (qint64 size : sizes)
            EXPECT_LE(size, bound);
        EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), bound - 2 * 1024) << "each file filled up to the bound";
        static int readers = 0;
        SyncDevice reader(QStringLiteral("boundReader%1").arg(++readers), folder);
        reader.maxFileBytes = bound;
        reader.reopen();
        reader.start();
        EXPECT_EQ(reader.abbreviations().size(), size_t(snippets));
        EXPECT_FALSE(lastImportError(reader).has_value()) << lastImportError(reader)->localizedDescription().toStdString();
    };

    writer.start(); // the first export says everything as batches
    EXPECT_FALSE(writer.events.empty() || writer.events.back().error) << "exported";
    expectWithinTheBound("batches");

    // Its folder gone, everything is said again, as a snapshot and the batches after it.
    ASSERT_TRUE(QDir(writer.ownFolder()).removeRecursively());
    writer.snippet(QStringLiteral("s0"))->setTitle(QStringLiteral("edited"));
    writer.save();
    writer.mirror->exportNow();
    expectWithinTheBound("a snapshot");
    bool snapshot = false;
    for (const QString& name : QDir(writer.ownFolder()).entryList(QDir::Files))
        snapshot = snapshot || name.startsWith(QStringLiteral("snapshot-"));
    EXPECT_TRUE(snapshot);

    // Compacted after many small batches: the snapshot takes as many files as it needs too.
    for (int i = 0; i <= SyncCompactor::batchLimit; ++i) {
        writer.snippet(QStringLiteral("s1"))->setTitle(QString::number(i));
        writer.save();
        writer.mirror->exportNow();
    }
    const QStringList compacted = QDir(writer.ownFolder()).entryList(QDir::Files);
    EXPECT_LT(compacted.filter(QStringLiteral("batch-")).size(), SyncCompactor::batchLimit / 2) << compacted.join(QLatin1Char(' ')).toStdString();
    expectWithinTheBound("compacted");

    // A snippet that alone makes a file over the bound cannot go out: said, and nothing is lost here.
    writer.events.clear();
    writer.addSnippet(QStringLiteral("huge"))->setExpandedText(QString(bound, QLatin1Char('h')));
    writer.save();
    writer.mirror->exportNow();
    ASSERT_FALSE(writer.events.empty());
    ASSERT_TRUE(writer.events.back().error.has_value());
    EXPECT_TRUE(writer.events.back().error->localizedDescription().contains(QStringLiteral("A snippet is too large for the sync folder")))
        << writer.events.back().error->localizedDescription().toStdString();
    for (qint64 size : ownFileSizes())
        EXPECT_LE(size, bound);
    EXPECT_TRUE(writer.snippet(QStringLiteral("huge")));
}

// A writer may leave fields of a new snippet out. They stay at the defaults every reader has
// alike, which nobody wrote: a reader does not announce them as its own write, whose clock would
// beat another computer's earlier edit of them, and such an edit is what every computer ends with.
TEST(SyncImport, FieldsAWriterLeftOutAreNobodysWriteAndAnyEditOfThemWins)
{
    const QString folder = folderFor("partial");
    const QUuid id = QUuid::createUuid();
    const qint64 wall = 1768478400000; // the readers' clocks, which run later than both writers'
    writeBatch(folder, 1, {partialRecord(id, wall - 10'000, writer, {{QStringLiteral("abbreviation"), QStringLiteral("part")}})});

    SyncDevice reader(QStringLiteral("partialReader"), folder);
    reader.start();
    SnippetEntity* snippet = reader.snippet(QStringLiteral("part"));
    ASSERT_TRUE(snippet);
    EXPECT_TRUE(ownRecordsOf(reader, id).empty()) << "defaults are not the reader's to announce";
    reader.reopen();
    reader.start();
    EXPECT_TRUE(ownRecordsOf(reader, id).empty()) << "nor after a restart";

    // Another computer titled it before the reader ever saw it.
    const QString titler = test::deviceName('c');
    writeBatch(folder, 1, {partialRecord(id, wall - 5'000, titler, {{QStringLiteral("title"), QStringLiteral("from g")}})}, titler);
    reader.mirror->importNow();
    snippet = reader.snippet(QStringLiteral("part"));
    ASSERT_TRUE(snippet);
    EXPECT_EQ(snippet->title(), QStringLiteral("from g"));

    // What the reader writes into a default field is its own, and goes out, with the word that the
    // snippet it edited is live.
    snippet->setExpandedText(QStringLiteral("mine"));
    reader.save();
    reader.mirror->exportNow();
    const auto sent = ownRecordsOf(reader, id);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value(QStringLiteral("fields")).toObject().keys(), (QStringList{QStringLiteral("expandedText"), QStringLiteral("trashedAt")}));

    // A snapshot says what was written, under its writers' clocks, and no default.
    ASSERT_TRUE(QDir(reader.ownFolder()).removeRecursively());
    snippet->setExpandedText(QStringLiteral("mine, again"));
    reader.save();
    reader.mirror->exportNow();
    QStringList written;
    for (const QJsonObject& record : ownRecordsOf(reader, id)) {
        EXPECT_FALSE(record.value(QStringLiteral("clock")).toArray().at(2).toString().isEmpty()) << "a writer's clock";
        written += record.value(QStringLiteral("fields")).toObject().keys();
    }
    written.sort();
    EXPECT_EQ(written, (QStringList{QStringLiteral("abbreviation"), QStringLiteral("expandedText"), QStringLiteral("title"), QStringLiteral("trashedAt")}));

    // A fresh computer ends with the same snippet, whichever files it reads.
    SyncDevice fresh(QStringLiteral("partialFresh"), folder);
    fresh.start();
    SnippetEntity* arrived = fresh.snippet(QStringLiteral("part"));
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->title(), QStringLiteral("from g"));
    EXPECT_EQ(arrived->expandedText(), QStringLiteral("mine, again"));
    EXPECT_TRUE(ownRecordsOf(fresh, id).empty());
}

} // namespace
