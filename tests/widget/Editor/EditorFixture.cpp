#include "EditorFixture.h"

#include "RichText/RtfWriter.h"
#include "Store/ViewContext.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QLayout>
#include <QFileInfo>
#include <QTimeZone>
#include <QWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillmark::test {

namespace {

void execute(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace

EditorFixture::EditorFixture()
    : TestStore(testHome() + QStringLiteral("/data/Quillmark/Quillmark.sqlite"), QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC))
{
    EXPECT_TRUE(context().isStoreLoaded());
    // The providers' public addresses on a port where nothing listens: requests stay with the
    // fixture's transport until a test answers them.
    ai = std::make_unique<AIService>(AIService::Dependencies{
        .preferences = *preferences,
        .secrets = secrets,
        .network = network,
        .endpoints = AIEndpoints{QStringLiteral("http://127.0.0.1:9/openai/v1"), QStringLiteral("http://127.0.0.1:9/anthropic/v1"),
                                 QStringLiteral("http://127.0.0.1:9/grok/v1"), QStringLiteral("127.0.0.1")},
    });
}

EditorFixture::~EditorFixture()
{
    network.dropAll();
    ai.reset();
}

SnippetEditorView::Dependencies EditorFixture::editorDependencies()
{
    return {*persistence, clock, *ai,
            MacroProcessor::Environment{.clock = clock,
                                        .locale = QStringLiteral("en_US"),
                                        .timeZone = QStringLiteral("UTC"),
                                        .pasteboardText = [this] { return pasteboard; }}};
}

SnippetEntity* EditorFixture::richSnippet(const QString& title, const QString& abbreviation, const AttributedText& body)
{
    SnippetEntity* rich = snippet(title, abbreviation, body.string());
    rich->setIsRichText(true);
    rich->setExpandedTextRTF(RtfWriter::write(body));
    persistence->save();
    return rich;
}


std::vector<QVariantMap> EditorFixture::storedRows(const QString& table)
{
    std::vector<QVariantMap> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the store file";
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY pk").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(db);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        QVariantMap row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                row[name] = qint64(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                row[name] = sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
                row[name] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
                break;
            case SQLITE_BLOB:
                row[name] = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)), sqlite3_column_bytes(statement, i));
                break;
            default:
                row[name] = QVariant();
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

void EditorFixture::changeUnderneath(ManagedObject* object, const QString& assignments)
{
    const bool isSnippet = object->entity() == EntityKind::Snippet;
    const QString table = isSnippet ? QStringLiteral("SnippetEntity") : QStringLiteral("CategoryEntity");
    const auto id = isSnippet ? static_cast<SnippetEntity*>(object)->id() : static_cast<CategoryEntity*>(object)->id();
    ASSERT_TRUE(id.has_value());
    std::optional<qint64> key;
    for (const QVariantMap& row : storedRows(table))
        if (QUuid(row.value(QStringLiteral("id")).toString()) == *id)
            key = row.value(QStringLiteral("pk")).toLongLong();
    ASSERT_TRUE(key.has_value()) << "the object is not stored";
    execute(storePath, QStringLiteral("UPDATE \"%1\" SET %2 WHERE pk = %3").arg(table, assignments).arg(*key));
    StoreChanges changes;
    changes.insertedOrUpdated.push_back({object->entity(), *key});
    context().mergeChangesFromStore(changes);
}

void EditorFixture::refuseWrites(const QString& table)
{
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        execute(storePath, QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                               .arg(table, QString::fromLatin1(op)));
}

void EditorFixture::allowWrites(const QString& table)
{
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        execute(storePath, QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1_%2").arg(table, QString::fromLatin1(op)));
}

Pane::Pane(EditorFixture& fixture, SnippetEntity* snippet) : f(fixture)
{
    view = std::make_unique<SnippetEditorView>(
        snippet, f.editorState, f.editorDependencies(), [this] { ++deletes; },
        [this](SnippetEntity* other) { navigations.push_back(other); });
    view->resize(720, 620);
    view->show();
    QApplication::processEvents(); // the deferred reset after loading
}

Pane::~Pane() = default;

void Pane::activate()
{
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    // Whatever changed last is laid out before the picture is taken.
    for (QWidget* w : widget->findChildren<QWidget*>())
        if (w->layout())
            w->layout()->activate();
    if (widget->layout())
        widget->layout()->activate();
    QApplication::processEvents();
    const QString path = artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    return path;
}

} // namespace quillmark::test
