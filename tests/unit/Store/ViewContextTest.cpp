#include "Store/LiveFetch.h"
#include "Foundation/Clock.h"
#include "Store/ViewContext.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillmark;
using quillmark::test::openContext;
using quillmark::test::storeFilePath;

namespace {

const QDateTime t0(QDate(2026, 3, 4), QTime(5, 6, 7, 891), Qt::UTC);

struct SnippetValues {
    const char* name;
    std::optional<QString> text; // used for every text attribute
    std::optional<QByteArray> bytes;
    std::optional<QDateTime> date;
    std::optional<QUuid> id;
    bool flag;
    qint32 sortOrder;
};

class StoreRoundTrip : public ::testing::TestWithParam<SnippetValues> {};

TEST_P(StoreRoundTrip, EveryAttributeComesBackAsStoredAfterReopening)
{
    const SnippetValues v = GetParam();
    ObjectID snippetID;
    {
        auto context = openContext();
        CategoryEntity* category = context->insertCategory();
        category->setColorHex(v.text);
        category->setCreatedAt(v.date);
        category->setId(v.id);
        category->setName(v.text);
        category->setSortOrder(v.sortOrder);
        category->setTrashedAt(v.date);
        category->setUpdatedAt(v.date);
        SnippetEntity* snippet = context->insertSnippet();
        snippet->setAbbreviation(v.text);
        snippet->setCodeLanguage(v.text);
        snippet->setCreatedAt(v.date);
        snippet->setExpandedText(v.text);
        snippet->setExpandedTextRTF(v.bytes);
        snippet->setId(v.id);
        snippet->setIsCodeSnippet(v.flag);
        snippet->setIsRichText(v.flag);
        snippet->setTitle(v.text);
        snippet->setTrashedAt(v.date);
        snippet->setUpdatedAt(v.date);
        snippet->setCategory(category);
        ASSERT_FALSE(context->save());
    }
    auto context = openContext();
    const auto snippets = context->fetch(SnippetEntity::fetchRequest());
    const auto categories = context->fetch(CategoryEntity::fetchRequest());
    ASSERT_EQ(snippets.size(), 1u);
    ASSERT_EQ(categories.size(), 1u);
    const SnippetEntity* s = snippets[0];
    const CategoryEntity* c = categories[0];
    EXPECT_EQ(s->abbreviation(), v.text);
    EXPECT_EQ(s->codeLanguage(), v.text);
    EXPECT_EQ(s->createdAt(), v.date);
    EXPECT_EQ(s->expandedText(), v.text);
    EXPECT_EQ(s->expandedTextRTF(), v.bytes);
    EXPECT_EQ(s->id(), v.id);
    EXPECT_EQ(s->isCodeSnippet(), v.flag);
    EXPECT_EQ(s->isRichText(), v.flag);
    EXPECT_EQ(s->title(), v.text);
    EXPECT_EQ(s->trashedAt(), v.date);
    EXPECT_EQ(s->updatedAt(), v.date);
    EXPECT_EQ(s->category(), c);
    EXPECT_EQ(c->colorHex(), v.text);
    EXPECT_EQ(c->createdAt(), v.date);
    EXPECT_EQ(c->id(), v.id);
    EXPECT_EQ(c->name(), v.text);
    EXPECT_EQ(c->sortOrder(), v.sortOrder);
    EXPECT_EQ(c->trashedAt(), v.date);
    EXPECT_EQ(c->updatedAt(), v.date);
    ASSERT_EQ(c->snippets().size(), 1u);
    EXPECT_FALSE(context->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoreRoundTrip,
    ::testing::Values(
        SnippetValues{"Absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, 0},
        SnippetValues{"Empty", QString(""), QByteArray(""), t0, QUuid(), false, 0},
        SnippetValues{"Full", QStringLiteral("é\u0301 👩🏽‍💻 \"quoted\" '; DROP TABLE x; --\n\t"), QByteArray("{\\rtf1\0\xff}", 10),
                      t0, QUuid::fromString(QStringLiteral("6f1a2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b")), true, -2147483647 - 1},
        SnippetValues{"Extremes", QString(100000, QLatin1Char('x')), QByteArray(200000, '\x01'),
                      QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1), Qt::UTC), QUuid::createUuid(), true, 2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewContext, FetchesSeeUnsavedInsertsChangesAndDeletes)
{
    auto context = openContext();
    SnippetEntity* saved = context->insertSnippet();
    saved->setAbbreviation(QStringLiteral("saved"));
    SnippetEntity* doomed = context->insertSnippet();
    doomed->setAbbreviation(QStringLiteral("doomed"));
    ASSERT_FALSE(context->save());

    SnippetEntity* fresh = context->insertSnippet();
    fresh->setAbbreviation(QStringLiteral("fresh"));
    saved->setTrashedAt(t0);
    context->deleteObject(doomed);

    FetchRequest<SnippetEntity> live;
    live.predicate = [](const SnippetEntity& s) { return !s.trashedAt(); };
    EXPECT_EQ(context->fetch(live), std::vector<SnippetEntity*>{fresh});
    EXPECT_EQ(context->count(SnippetEntity::fetchRequest()), 2);
    EXPECT_TRUE(context->hasChanges());
}

TEST(ViewContext, SortsMissingValuesAsTheStoreSortsNullAndKeepsStoreOrderForTies)
{
    auto context = openContext();
    auto make = [&](const char* abbreviation, std::optional<QDateTime> created) {
        SnippetEntity* s = context->insertSnippet();
        s->setAbbreviation(QString::fromLatin1(abbreviation));
        s->setCreatedAt(created);
        return s;
    };
    SnippetEntity* none = make("none", std::nullopt);
    SnippetEntity* tieA = make("tieA", t0);
    SnippetEntity* newest = make("newest", t0.addSecs(10));
    SnippetEntity* tieB = make("tieB", t0);

    FetchRequest<SnippetEntity> request;
    request.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::createdAt, false)};
    EXPECT_EQ(context->fetch(request), (std::vector<SnippetEntity*>{newest, tieA, tieB, none}));
    request.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::createdAt, true)};
    EXPECT_EQ(context->fetch(request), (std::vector<SnippetEntity*>{none, tieA, tieB, newest}));
    request.fetchLimit = 2;
    EXPECT_EQ(context->fetch(request), (std::vector<SnippetEntity*>{none, tieA}));
    EXPECT_EQ(context->count(request), 2);
}

// A sort by dates or numbers reads each object's keys once and compares numbers; the order is
// the one the comparisons give: missing values first, invalid moments next, one moment written in
// two time zones a tie, ties in the store's order, later keys breaking ties of earlier ones.
TEST(ViewContext, SortsByNumbersExactlyAsByComparisons)
{
    auto context = openContext();
    const QDateTime utc = t0;
    const QDateTime sameMomentElsewhere = t0.toOffsetFromUtc(2 * 3600);
    const std::vector<std::optional<QDateTime>> moments{std::nullopt, QDateTime(), utc, sameMomentElsewhere, utc.addSecs(-60),
                                                        utc.addSecs(3600), utc.addMSecs(1)};
    quint32 seed = 3;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        SnippetEntity* s = context->insertSnippet();
        s->setCreatedAt(moments[(seed >> 8) % moments.size()]);
        s->setUpdatedAt(moments[(seed >> 16) % moments.size()]);
    }
    for (bool firstAscending : {false, true}) {
        FetchRequest<SnippetEntity> byNumbers;
        byNumbers.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::createdAt, firstAscending),
                                     SortDescriptor<SnippetEntity>::by(&SnippetEntity::updatedAt, true)};
        ASSERT_TRUE(byNumbers.sortDescriptors[0].number && byNumbers.sortDescriptors[1].number);
        FetchRequest<SnippetEntity> byComparisons = byNumbers;
        for (auto& sort : byComparisons.sortDescriptors)
            sort.number = nullptr;
        EXPECT_EQ(context->fetch(byNumbers), context->fetch(byComparisons)) << (firstAscending ? "ascending" : "descending");
    }
}

TEST(ViewContext, OneObjectPerRowEverywhere)
{
    {
        auto context = openContext();
        CategoryEntity* category = context->insertCategory();
        context->insertSnippet()->setCategory(category);
        ASSERT_FALSE(context->save());
    }
    auto context = openContext();
    SnippetEntity* first = context->fetch(SnippetEntity::fetchRequest()).at(0);
    SnippetEntity* second = context->fetch(SnippetEntity::fetchRequest()).at(0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->category()->snippets().at(0), first);
    EXPECT_EQ(context->existingObject<SnippetEntity>(first->objectID()), first);
}

TEST(ViewContext, IdentifiersTellEntitiesApartAndOutliveTheirObjects)
{
    auto context = openContext();
    SnippetEntity* snippet = context->insertSnippet();
    CategoryEntity* category = context->insertCategory();
    const ObjectID snippetID = snippet->objectID();
    const ObjectID categoryID = category->objectID();
    EXPECT_NE(snippetID, categoryID);
    EXPECT_EQ(context->existingObject<CategoryEntity>(snippetID), nullptr);
    ASSERT_FALSE(context->save());
    EXPECT_EQ(snippet->objectID(), snippetID) << "saving must not change the identifier";

    context->deleteObject(snippet);
    EXPECT_EQ(context->existingObject(snippetID), nullptr) << "deleted, not saved yet";
    ASSERT_FALSE(context->save());
    EXPECT_EQ(context->existingObject(snippetID), nullptr);
    EXPECT_TRUE(snippet->isDeleted()) << "the pointer stays valid after the delete";
    EXPECT_EQ(context->existingObject(categoryID), category);
    EXPECT_EQ(context->existingObject(ObjectID()), nullptr);
}

TEST(ViewContext, RelationshipKeepsItsInverseAndDeletesNullify)
{
    auto context = openContext();
    CategoryEntity* work = context->insertCategory();
    CategoryEntity* home = context->insertCategory();
    SnippetEntity* a = context->insertSnippet();
    SnippetEntity* b = context->insertSnippet();
    a->setCategory(work);
    work->addSnippet(b);
    EXPECT_EQ(work->snippets(), (std::vector<SnippetEntity*>{a, b}));
    EXPECT_EQ(b->category(), work);

    a->setCategory(home);
    EXPECT_EQ(work->snippets(), std::vector<SnippetEntity*>{b});
    EXPECT_EQ(home->snippets(), std::vector<SnippetEntity*>{a});
    ASSERT_FALSE(context->save());

    context->deleteObject(work);
    EXPECT_EQ(b->category(), nullptr) << "nullified at once";
    EXPECT_FALSE(b->isDeleted()) << "a category's delete never takes its snippets";
    context->deleteObject(a);
    EXPECT_TRUE(home->snippets().empty());
    ASSERT_FALSE(context->save());

    const QString path = context->storePath();
    context.reset();
    auto reopened = openContext(path);
    const auto snippets = reopened->fetch(SnippetEntity::fetchRequest());
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_EQ(snippets[0]->category(), nullptr);
    EXPECT_EQ(reopened->count(CategoryEntity::fetchRequest()), 1);
}

TEST(ViewContext, ASaveIsAllOrNothingAndAFailedOneKeepsItsChanges)
{
    const QString path = storeFilePath();
    auto context = openContext(path);
    QSignalSpy didSave(context.get(), &ViewContext::didSave);
    CategoryEntity* category = context->insertCategory();
    category->setName(QStringLiteral("Work"));
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setAbbreviation(QStringLiteral(";sig"));
    snippet->setCategory(category);

    test::refuseWrites(path, QStringLiteral("SnippetEntity"));
    const auto error = context->save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), StoreError::storeDomain);
    EXPECT_FALSE(error->localizedDescription().isEmpty());
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(snippet->isInserted());
    EXPECT_EQ(didSave.count(), 0);
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT count(*) FROM CategoryEntity")), QStringLiteral("0"))
        << "the category went in before the snippet failed, and must have been rolled back";

    test::allowWrites(path, QStringLiteral("SnippetEntity"));
    EXPECT_FALSE(context->save());
    EXPECT_FALSE(context->hasChanges());
    ASSERT_EQ(didSave.count(), 1);
    const auto changes = didSave.at(0).at(0).value<ObjectChanges>();
    EXPECT_EQ(changes.inserted.size(), 2u);

    context.reset();
    auto reopened = openContext(path);
    const auto snippets = reopened->fetch(SnippetEntity::fetchRequest());
    ASSERT_EQ(snippets.size(), 1u);
    ASSERT_NE(snippets[0]->category(), nullptr);
    EXPECT_EQ(snippets[0]->category()->name(), QStringLiteral("Work"));
}

TEST(ViewContext, DidSaveNamesInsertedUpdatedAndDeletedObjects)
{
    auto context = openContext();
    SnippetEntity* kept = context->insertSnippet();
    SnippetEntity* removed = context->insertSnippet();
    ASSERT_FALSE(context->save());

    QSignalSpy didSave(context.get(), &ViewContext::didSave);
    EXPECT_FALSE(context->save()) << "nothing to save";
    EXPECT_EQ(didSave.count(), 0);

    kept->setTitle(QStringLiteral("Edited"));
    context->deleteObject(removed);
    SnippetEntity* added = context->insertSnippet();
    SnippetEntity* transient = context->insertSnippet();
    context->deleteObject(transient);
    ASSERT_FALSE(context->save());
    ASSERT_EQ(didSave.count(), 1);
    const auto changes = didSave.at(0).at(0).value<ObjectChanges>();
    EXPECT_EQ(changes.inserted, std::vector<ManagedObject*>{added});
    EXPECT_EQ(changes.updated, std::vector<ManagedObject*>{kept});
    EXPECT_EQ(changes.deleted, std::vector<ManagedObject*>{removed});
}

TEST(ViewContext, EveryWriteMarksTheObjectChangedEvenWithTheSameValue)
{
    auto context = openContext();
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setTitle(QStringLiteral("Same"));
    ASSERT_FALSE(context->save());
    QSignalSpy changed(snippet, &ManagedObject::changed);
    snippet->setTitle(QStringLiteral("Same"));
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(snippet->isUpdated());
    EXPECT_EQ(changed.count(), 1);
}

TEST(ViewContext, ObjectsDidChangeIsCoalescedPerEventLoopTurn)
{
    auto context = openContext();
    QSignalSpy didChange(context.get(), &ViewContext::objectsDidChange);
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setTitle(QStringLiteral("a"));
    snippet->setAbbreviation(QStringLiteral("b"));
    CategoryEntity* category = context->insertCategory();
    EXPECT_EQ(didChange.count(), 0) << "delivered on the next turn, not synchronously";
    ASSERT_TRUE(test::waitUntil([&] { return didChange.count() > 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(didChange.count(), 1);
    const auto changes = didChange.at(0).at(0).value<ObjectChanges>();
    EXPECT_EQ(changes.inserted, (std::vector<ManagedObject*>{snippet, category}));
    EXPECT_TRUE(changes.updated.empty());
}

TEST(ViewContext, MergedOutsideChangesLoseToUnsavedValuesPropertyByProperty)
{
    const QString path = storeFilePath();
    auto context = openContext(path);
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setTitle(QStringLiteral("old title"));
    snippet->setAbbreviation(QStringLiteral("old"));
    SnippetEntity* goner = context->insertSnippet();
    ASSERT_FALSE(context->save());

    snippet->setAbbreviation(QStringLiteral("mine")); // unsaved, must win
    test::executeOnFile(path, QStringLiteral("UPDATE SnippetEntity SET title = 'theirs', abbreviation = 'theirs' WHERE abbreviation = 'old'"));
    test::executeOnFile(path, QStringLiteral("INSERT INTO CategoryEntity (name, sortOrder) VALUES ('Imported', 3)"));
    test::executeOnFile(path, QStringLiteral("DELETE FROM SnippetEntity WHERE abbreviation IS NULL"));

    QSignalSpy didChange(context.get(), &ViewContext::objectsDidChange);
    context->refreshAllObjects();
    EXPECT_EQ(snippet->title(), QStringLiteral("theirs"));
    EXPECT_EQ(snippet->abbreviation(), QStringLiteral("mine"));
    EXPECT_TRUE(goner->isDeleted());
    const auto categories = context->fetch(CategoryEntity::fetchRequest());
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0]->name(), QStringLiteral("Imported"));
    EXPECT_EQ(categories[0]->sortOrder(), 3);
    ASSERT_TRUE(test::waitUntil([&] { return didChange.count() > 0; }));

    // The unsaved abbreviation still goes with the next save.
    ASSERT_FALSE(context->save());
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT abbreviation FROM SnippetEntity")), QStringLiteral("mine"));
}

// The sync mirror writes rows on its own thread and the context merges them a moment later; a save
// in between writes only what was changed here, never the old values of the other fields.
TEST(ViewContext, ASaveBeforeTheMergeOfARowChangedUnderneathKeepsThatRowsOtherFields)
{
    const QString path = storeFilePath();
    auto context = openContext(path);
    CategoryEntity* work = context->insertCategory();
    work->setName(QStringLiteral("Work"));
    CategoryEntity* home = context->insertCategory();
    home->setName(QStringLiteral("Home"));
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setTitle(QStringLiteral("old title"));
    snippet->setExpandedText(QStringLiteral("old body"));
    snippet->setCategory(work);
    ASSERT_FALSE(context->save());

    test::executeOnFile(path, QStringLiteral("UPDATE SnippetEntity SET title = 'renamed elsewhere', "
                                             "category = (SELECT pk FROM CategoryEntity WHERE name = 'Home')"));
    snippet->setExpandedText(QStringLiteral("new body"));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT title || '|' || expandedText FROM SnippetEntity")),
              QStringLiteral("renamed elsewhere|new body"));
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT c.name FROM SnippetEntity s JOIN CategoryEntity c ON c.pk = s.category")),
              QStringLiteral("Home"));

    // A field changed here goes over what is underneath.
    snippet->setCategory(work);
    snippet->setTitle(QStringLiteral("mine"));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT title FROM SnippetEntity")), QStringLiteral("mine"));
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT c.name FROM SnippetEntity s JOIN CategoryEntity c ON c.pk = s.category")),
              QStringLiteral("Work"));
}

TEST(ViewContext, MergeOfNamedRowsBringsImportsIntoTheGraph)
{
    const QString path = storeFilePath();
    auto context = openContext(path);
    CategoryEntity* category = context->insertCategory();
    ASSERT_FALSE(context->save());
    test::executeOnFile(path, QStringLiteral("INSERT INTO SnippetEntity (pk, abbreviation, category) VALUES (77, 'imp', "
                                             "(SELECT pk FROM CategoryEntity))"));
    context->mergeChangesFromStore({{{EntityKind::Snippet, 77}}, {}});
    ASSERT_EQ(category->snippets().size(), 1u);
    EXPECT_EQ(category->snippets()[0]->abbreviation(), QStringLiteral("imp"));

    test::executeOnFile(path, QStringLiteral("DELETE FROM SnippetEntity WHERE pk = 77"));
    context->mergeChangesFromStore({{}, {{EntityKind::Snippet, 77}}});
    EXPECT_TRUE(category->snippets().empty());
    EXPECT_EQ(context->count(SnippetEntity::fetchRequest()), 0);
}

TEST(ViewContext, PerformAndWaitRunsOnTheContextThreadAndInlineThere)
{
    auto context = openContext();
    bool ranInline = false;
    context->performAndWait([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    std::atomic<bool> onContextThread = false;
    std::atomic<bool> done = false;
    ViewContext* raw = context.get();
    std::thread worker([&] {
        raw->performAndWait([&] {
            onContextThread = QThread::currentThread() == raw->thread();
            raw->insertSnippet();
        });
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(onContextThread);
    EXPECT_EQ(context->count(SnippetEntity::fetchRequest()), 1);
}

TEST(ViewContext, LiveFetchFollowsTheContext)
{
    auto context = openContext();
    FetchRequest<SnippetEntity> live;
    live.predicate = [](const SnippetEntity& s) { return !s.trashedAt(); };
    LiveFetch<SnippetEntity> fetch(context.get(), live);
    QSignalSpy changed(&fetch, &LiveFetchBase::resultsChanged);
    EXPECT_TRUE(fetch.results().empty());

    SnippetEntity* snippet = context->insertSnippet();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(fetch.results(), std::vector<SnippetEntity*>{snippet});
    EXPECT_TRUE(changed.at(0).at(0).toBool());

    snippet->setTrashedAt(t0);
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 2; }));
    EXPECT_TRUE(fetch.results().empty());
}

TEST(ViewContextFile, StoreFileIsPrivateToItsOwner)
{
    const QString path = storeFilePath();
    auto context = openContext(path);
    context->insertSnippet();
    ASSERT_FALSE(context->save());
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0)
            << file.toStdString();
    }
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

TEST(ViewContextFile, AnUnreadableFileIsNeverReplacedAndSavesFailClearly)
{
    const QString path = storeFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray garbage = QByteArray("this is not a database, but it is the user's file\n").repeated(200);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    ViewContext context{SystemClock::shared()};
    EXPECT_FALSE(context.open(path, test::compiledModel()));
    ASSERT_TRUE(context.loadError());
    EXPECT_TRUE(context.loadError()->localizedDescription().contains(path));

    context.insertSnippet()->setAbbreviation(QStringLiteral("x"));
    const auto error = context.save();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->localizedDescription().contains(QStringLiteral("not available")));
    EXPECT_TRUE(context.hasChanges());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST(ViewContextFile, ASecondInstanceIsKeptOut)
{
    auto first = openContext();
    ViewContext second{SystemClock::shared()};
    EXPECT_FALSE(second.open(storeFilePath(), test::compiledModel()));
    ASSERT_TRUE(second.loadError());
    EXPECT_TRUE(second.loadError()->localizedDescription().contains(QStringLiteral("another running")));
    first.reset();
    ViewContext third{SystemClock::shared()};
    EXPECT_TRUE(third.open(storeFilePath(), test::compiledModel())) << "the lock goes with its holder";
}

TEST(ViewContextFile, AnOlderSchemaGainsTheNewColumnsAndKeepsItsRows)
{
    const QString path = storeFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A file of an earlier version: no codeLanguage, no isCodeSnippet, no category table yet.
    test::executeOnFile(path,
                        QStringLiteral("CREATE TABLE SnippetEntity (pk INTEGER PRIMARY KEY AUTOINCREMENT, abbreviation TEXT, "
                                       "createdAt INTEGER, expandedText TEXT, expandedTextRTF BLOB, id TEXT, isRichText INTEGER "
                                       "NOT NULL DEFAULT 0, title TEXT, trashedAt INTEGER, updatedAt INTEGER, legacy TEXT);"
                                       "INSERT INTO SnippetEntity (abbreviation, expandedText, legacy) VALUES (';old', 'kept', 'keep me');"),
                        true);
    auto context = openContext(path);
    const auto snippets = context->fetch(SnippetEntity::fetchRequest());
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_EQ(snippets[0]->abbreviation(), QStringLiteral(";old"));
    EXPECT_EQ(snippets[0]->expandedText(), QStringLiteral("kept"));
    EXPECT_FALSE(snippets[0]->codeLanguage());
    EXPECT_FALSE(snippets[0]->isCodeSnippet());
    snippets[0]->setCodeLanguage(QStringLiteral("swift"));
    context->insertCategory()->setName(QStringLiteral("New"));
    ASSERT_FALSE(context->save());
    EXPECT_EQ(test::queryOnFile(path, QStringLiteral("SELECT legacy || '/' || codeLanguage FROM SnippetEntity")),
              QStringLiteral("keep me/swift"))
        << "columns the model no longer names are kept";
}

} // namespace

namespace {

TEST(ViewContext, ARefreshNeverRevivesAnUnsavedDelete)
{
    auto context = openContext();
    CategoryEntity* category = context->insertCategory();
    SnippetEntity* snippet = context->insertSnippet();
    snippet->setCategory(category);
    ASSERT_FALSE(context->save());

    context->deleteObject(snippet);
    context->refreshAllObjects();
    EXPECT_TRUE(snippet->isDeleted());
    EXPECT_TRUE(category->snippets().empty());
    EXPECT_EQ(context->count(SnippetEntity::fetchRequest()), 0);
    ASSERT_FALSE(context->save());
    EXPECT_EQ(test::queryOnFile(context->storePath(), QStringLiteral("SELECT count(*) FROM SnippetEntity")), QStringLiteral("0"));
}

} // namespace
