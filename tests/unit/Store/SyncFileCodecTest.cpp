#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

const QString device = QString(32, QLatin1Char('a'));
const QString otherDevice = QString(32, QLatin1Char('b'));
const QString id = QStringLiteral("6f1c1f7e-0d55-4c1b-9f55-1b2b3c4d5e6f");

QByteArray batchWith(const QString& recordJson, const QString& envelopeDevice = device, const QString& sequence = QStringLiteral("3"))
{
    return QStringLiteral("{\"format\":\"quillmark-sync\",\"kind\":\"batch\",\"version\":1,\"device\":\"%1\",\"sequence\":%2,"
                          "\"records\":[%3]}")
        .arg(envelopeDevice, sequence, recordJson)
        .toUtf8();
}

QString snippetRecord(const QString& fields, const QString& clock = QStringLiteral("[1768478400000,0,\"%1\"]").arg(device))
{
    return QStringLiteral("{\"entity\":\"snippet\",\"id\":\"%1\",\"clock\":%2,\"fields\":{%3}}").arg(id, clock, fields);
}

TEST(SyncFileCodec, ABatchRoundTripsEveryFieldTypeAndTombstones)
{
    SyncBatch batch{device, 7, {}};
    SyncRecord snippet{EntityKind::Snippet, QUuid::fromString(id), {1768478400123, 4, device}, false, {}};
    const auto& fields = SyncSchema::fields(EntityKind::Snippet);
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        QJsonValue value;
        switch (fields[static_cast<size_t>(i)].type) {
        case SyncSchema::FieldType::Text: value = QStringLiteral("tëxt \"quoted\" {braces}"); break;
        case SyncSchema::FieldType::Date: value = 1768478400123.0; break;
        case SyncSchema::FieldType::Bytes: value = QStringLiteral("e1xydGYxIGJvbGR9"); break;
        case SyncSchema::FieldType::Boolean: value = true; break;
        case SyncSchema::FieldType::Integer32: value = -5.0; break;
        case SyncSchema::FieldType::CategoryReference: value = QJsonValue::Null; break;
        }
        snippet.fields.emplace_back(i, value);
    }
    batch.records.push_back(snippet);
    batch.records.push_back(SyncRecord{EntityKind::Category, QUuid::createUuid(), {1768478400124, 0, otherDevice}, true, {}});

    QString error;
    const auto decoded = SyncFileCodec::decode(SyncFileCodec::Kind::Batch, SyncFileCodec::encode(SyncFileCodec::Kind::Batch, batch),
                                               device, 7, error);
    ASSERT_TRUE(decoded) << error.toStdString();
    ASSERT_EQ(decoded->records.size(), 2u);
    EXPECT_EQ(decoded->records[0].clock, snippet.clock);
    EXPECT_EQ(decoded->records[0].fields.size(), snippet.fields.size());
    for (const auto& [index, value] : snippet.fields) {
        const auto it = std::find_if(decoded->records[0].fields.begin(), decoded->records[0].fields.end(),
                                     [&](const auto& field) { return field.first == index; });
        ASSERT_NE(it, decoded->records[0].fields.end());
        EXPECT_EQ(it->second, value) << fields[static_cast<size_t>(index)].name.toStdString();
    }
    EXPECT_TRUE(decoded->records[1].deleted);
    EXPECT_EQ(decoded->records[1].clock.device, otherDevice);

    EXPECT_FALSE(SyncFileCodec::decode(SyncFileCodec::Kind::Snapshot, SyncFileCodec::encode(SyncFileCodec::Kind::Batch, batch), device,
                                       7, error))
        << "a batch is not a snapshot";
}

TEST(SyncFileCodec, FilesOfNoRecordOneAndSeveralAreWholeDocumentsInOrder)
{
    for (const int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        SyncBatch batch{device, 2, {}};
        for (int i = 0; i < count; ++i)
            batch.records.push_back(SyncRecord{EntityKind::Snippet, QUuid::createUuid(), {1768478400000 + i, 0, device}, true, {}});
        const QByteArray bytes = SyncFileCodec::encode(SyncFileCodec::Kind::Snapshot, batch);

        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << bytes.toStdString();
        EXPECT_EQ(document.object().value(QStringLiteral("records")).toArray().size(), count);

        QString error;
        const auto decoded = SyncFileCodec::decode(SyncFileCodec::Kind::Snapshot, bytes, device, 2, error);
        ASSERT_TRUE(decoded) << error.toStdString();
        ASSERT_EQ(decoded->records.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(decoded->records[static_cast<size_t>(i)].id, batch.records[static_cast<size_t>(i)].id);
    }
}

TEST(SyncFileCodec, HostileFilesAreRefusedWhole)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not JSON", QByteArray("{\"format\":")},
        {"not UTF-8", QByteArray("{\"format\":\"quillmark-sync\xff\xfe\"}")},
        {"an array", QByteArray("[1,2,3]")},
        {"another format", batchWith(QString()).replace("quillmark-sync", "something-else")},
        {"a newer version", batchWith(QString()).replace("\"version\":1", "\"version\":2")},
        {"written by another device", batchWith(QString(), otherDevice)},
        {"under another number", batchWith(QString(), device, QStringLiteral("4"))},
        {"a fractional number", batchWith(QString(), device, QStringLiteral("3.5"))},
        {"records not a list", batchWith(QString()).replace("\"records\":[]", "\"records\":{}")},
        {"a record not an object", batchWith(QStringLiteral("17"))},
        {"an unknown entity", batchWith(snippetRecord(QString()).replace("\"snippet\"", "\"folder\""))},
        {"an id that is no UUID", batchWith(snippetRecord(QString()).replace(id, "../../etc/passwd"))},
        {"a clock of two parts", batchWith(snippetRecord(QString(), QStringLiteral("[1,0]")))},
        {"a negative clock", batchWith(snippetRecord(QString(), QStringLiteral("[-1,0,\"%1\"]").arg(device)))},
        {"a clock counter past 32 bits", batchWith(snippetRecord(QString(), QStringLiteral("[1,4294967296,\"%1\"]").arg(device)))},
        {"a clock of a device that is no name", batchWith(snippetRecord(QString(), QStringLiteral("[1,0,\"../x\"]")))},
        {"text that is a number", batchWith(snippetRecord(QStringLiteral("\"title\":5")))},
        {"a date that is text", batchWith(snippetRecord(QStringLiteral("\"createdAt\":\"2026-01-15\"")))},
        {"a fractional date", batchWith(snippetRecord(QStringLiteral("\"createdAt\":1.5")))},
        {"a date past any calendar", batchWith(snippetRecord(QStringLiteral("\"createdAt\":1e300")))},
        {"a flag that is a number", batchWith(snippetRecord(QStringLiteral("\"isRichText\":1")))},
        {"a flag that is null", batchWith(snippetRecord(QStringLiteral("\"isRichText\":null")))},
        {"bytes that are not Base64", batchWith(snippetRecord(QStringLiteral("\"expandedTextRTF\":\"***\"")))},
        {"a category that is no UUID", batchWith(snippetRecord(QStringLiteral("\"category\":\"Work\"")))},
        {"a deleted mark that is false", batchWith(snippetRecord(QString()).replace("\"fields\":{}", "\"deleted\":false"))},
        {"neither fields nor a deleted mark", batchWith(snippetRecord(QString()).remove(QStringLiteral(",\"fields\":{}")))},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(SyncFileCodec::decode(SyncFileCodec::Kind::Batch, c.bytes, device, 3, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_TRUE(SyncFileCodec::decode(SyncFileCodec::Kind::Batch, batchWith(snippetRecord(QStringLiteral("\"addedLater\":[1]"))), device, 3,
                                      error))
        << "a field a later version added is left alone: " << error.toStdString();
}

TEST(SyncFileCodec, KeyValuesKeepTheirTypesAndRemovals)
{
    SyncFileCodec::KeyValues values{device, 2, {}};
    values.entries.emplace(QStringLiteral("bl_soundVolume"), SyncFileCodec::KeyValueEntry{{5, 1, device}, 0.5});
    values.entries.emplace(QStringLiteral("bl_soundEnabled"), SyncFileCodec::KeyValueEntry{{5, 2, device}, false});
    values.entries.emplace(QStringLiteral("bl_selectedSound"), SyncFileCodec::KeyValueEntry{{5, 3, device}, QStringLiteral("Glass")});
    values.entries.emplace(QStringLiteral("bl_expansionEnabled"), SyncFileCodec::KeyValueEntry{{5, 4, device}, QVariant()});
    QString error;
    const auto decoded = SyncFileCodec::decodeKeyValues(SyncFileCodec::encodeKeyValues(values), device, 2, error);
    ASSERT_TRUE(decoded) << error.toStdString();
    ASSERT_EQ(decoded->entries.size(), 4u);
    EXPECT_EQ(decoded->entries.at(QStringLiteral("bl_soundVolume")).value.typeId(), QMetaType::Double);
    EXPECT_EQ(decoded->entries.at(QStringLiteral("bl_soundEnabled")).value, QVariant(false));
    EXPECT_EQ(decoded->entries.at(QStringLiteral("bl_selectedSound")).value, QVariant(QStringLiteral("Glass")));
    EXPECT_FALSE(decoded->entries.at(QStringLiteral("bl_expansionEnabled")).value.isValid());
    EXPECT_EQ(decoded->entries.at(QStringLiteral("bl_selectedSound")).clock, (HlcTimestamp{5, 3, device}));

    const QByteArray objectValue = SyncFileCodec::encodeKeyValues(values).replace("\"value\":\"Glass\"", "\"value\":{\"a\":1}");
    EXPECT_FALSE(SyncFileCodec::decodeKeyValues(objectValue, device, 2, error));
}

TEST(SyncFolderLayout, OnlyOurCompleteNamesAndTheirConflictCopiesAreTaken)
{
    enum Taken { No, Ours, Copy };
    struct Case {
        const char* name;
        Taken taken;
    };
    const Case cases[] = {
        {"batch-0000000000000001.json", Ours},
        {"snapshot-0000000000000042.json", Ours},
        {"keyvalues-0000000000000003.json", Ours},
        {"batch-0000000000000000.json", No},
        {"batch-1.json", No},
        {"batch-00000000000000001.json", No},
        {".batch-0000000000000001.json.3f2a.tmp", No},
        {".syncthing.batch-0000000000000001.json.tmp", No},
        {"batch-0000000000000001.json~", No},
        {"Batch-0000000000000001.json", No},
        {"batch-0000000000000001.json\n", No},
        // Syncthing's copy of the version that lost the name, with the writer's short id or, from
        // old versions, without.
        {"batch-0000000000000001.sync-conflict-20260115-120000-ABCDEFG.json", Copy},
        {"snapshot-0000000000000002.sync-conflict-20260115-120000.json", Copy},
        {"keyvalues-0000000000000003.sync-conflict-20260115-120000-Z2345QR.json", Copy},
        {".syncthing.batch-0000000000000001.sync-conflict-20260115-120000-ABCDEFG.json.tmp", No},
        {"batch-0000000000000001.sync-conflict-20260115-120000-ABCDEFG.json.tmp", No},
        {"batch-0000000000000001.sync-conflict-2026011-120000-ABCDEFG.json", No},
        {"batch-0000000000000001.sync-conflict-20260115-120000-abcdefg.json", No},
        {"batch-0000000000000001.sync-conflict-20260115-120000-ABCDEFG.sync-conflict-20260115-120001-ABCDEFG.json", No},
        {"batch-0000000000000001.json.sync-conflict-20260115-120000-ABCDEFG", No},
        {"batch-0000000000000000.sync-conflict-20260115-120000-ABCDEFG.json", No},
    };
    for (const Case& c : cases) {
        const auto parsed = SyncFolderLayout::parseFileName(QString::fromLatin1(c.name));
        EXPECT_EQ(parsed.has_value(), c.taken != No) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->copy, c.taken == Copy) << c.name;
        }
    }

    EXPECT_TRUE(SyncFolderLayout::isDeviceName(SyncFolderLayout::newDeviceName()));
    for (const char* name : {"..", ".stfolder", "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde",
                             "0123456789abcdef0123456789abcdef/..", "0123456789abcdef0123456789abcdef\n"})
        EXPECT_FALSE(SyncFolderLayout::isDeviceName(QString::fromLatin1(name))) << name;
}

} // namespace
