#include "App/AppDelegate.h"
#include "App/PersistentSnippetStore.h"
#include "FakeShellServices.h"
#include "Foundation/NotificationCenter.h"
#include "Platform/fake/FakeSoftwareUpdater.h"
#include "Store/DataModel.h"
#include "Store/SqliteStore.h"

#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>

using namespace quillmark;
using namespace quillmark::test;

namespace {

class PersistentSnippetStoreTest : public ::testing::Test {
protected:
    PersistentSnippetStoreTest()
        : data(QDir(testHome()).filePath(QStringLiteral("store.sqlite"))), controller(data.persistence.get()),
          store(std::make_unique<PersistentSnippetStore>(*controller))
    {
    }

    SnippetEntity* add(const QString& abbreviation, int ageSeconds)
    {
        SnippetEntity* snippet = controller->viewContext().insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setAbbreviation(abbreviation);
        snippet->setExpandedText(QStringLiteral("body of ") + abbreviation);
        snippet->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
        return snippet;
    }

    TestStore data;
    PersistenceController* controller;
    std::unique_ptr<PersistentSnippetStore> store;
};

TEST_F(PersistentSnippetStoreTest, ReportsEachViewContextSaveAndCountsTrashedSnippets)
{
    QSignalSpy saves(store.get(), &SnippetStore::viewContextDidSave);
    add(QStringLiteral(";old"), 100);
    SnippetEntity* rich = add(QStringLiteral(";rich"), 10);
    rich->setIsRichText(true);
    rich->setExpandedTextRTF(QByteArrayLiteral("{\\rtf1 x}"));
    SnippetEntity* trashed = add(QStringLiteral(";gone"), 1);
    trashed->setTrashedAt(QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(controller->viewContext().save().has_value());
    EXPECT_EQ(saves.count(), 1);

    // The tray window's count includes the trash; the engine gets only live snippets, newest first.
    EXPECT_EQ(store->storedSnippetCount(), 3);
    const auto active = store->fetchActiveSnippets();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].abbreviation, QStringLiteral(";rich"));
    EXPECT_TRUE(active[0].isRichText);
    EXPECT_EQ(active[0].expandedTextRTF, QByteArrayLiteral("{\\rtf1 x}"));
    EXPECT_EQ(active[1].abbreviation, QStringLiteral(";old"));
    EXPECT_EQ(active[1].expandedText, QStringLiteral("body of ;old"));

    // A save without changes writes nothing and is no save.
    ASSERT_FALSE(controller->viewContext().save().has_value());
    EXPECT_EQ(saves.count(), 1);

    // Deleting a snippet for good lowers the count, and the change is announced.
    QSignalSpy changes(store.get(), &SnippetStore::contentsChanged);
    controller->viewContext().deleteObject(trashed);
    controller->save();
    EXPECT_TRUE(waitUntil([&] { return changes.count() > 0; }));
    EXPECT_EQ(store->storedSnippetCount(), 2);
}

// Another writer of the store file, as the sync folder's imports are: it changes rows past the
// view context and then hands the context the rows it changed.
struct OtherWriter {
    explicit OtherWriter(const QString& path)
    {
        static const DataModel model = *DataModel::load(DataModel::defaultResourcePath());
        StoreError error;
        store = SqliteStore::openSecondConnection(path, model, error);
        EXPECT_TRUE(store) << error.localizedDescription().toStdString();
    }

    std::optional<SqliteStore::Row> row(const QString& abbreviation)
    {
        for (const auto& row : store->fetchRows(EntityKind::Snippet).value_or(std::vector<SqliteStore::Row>{}))
            if (row.values[SnippetEntity::Abbreviation] == StoreValue(abbreviation))
                return row;
        ADD_FAILURE() << "no stored snippet " << abbreviation.toStdString();
        return std::nullopt;
    }

    void set(const QString& abbreviation, SnippetEntity::Attribute attribute, const StoreValue& value)
    {
        auto stored = row(abbreviation);
        ASSERT_TRUE(stored);
        stored->values[attribute] = value;
        ASSERT_TRUE(store->updateRow(EntityKind::Snippet, stored->key, stored->values, stored->toOne));
        changes.insertedOrUpdated.push_back({EntityKind::Snippet, stored->key});
    }

    void insert(const QString& abbreviation, const QString& body, qint64 createdAt)
    {
        std::vector<StoreValue> values(SnippetEntity::StoredAttributeCount);
        values[SnippetEntity::Abbreviation] = abbreviation;
        values[SnippetEntity::ExpandedText] = body;
        values[SnippetEntity::Id] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        values[SnippetEntity::IsCodeSnippet] = qint64(0);
        values[SnippetEntity::IsRichText] = qint64(0);
        values[SnippetEntity::CreatedAt] = createdAt;
        values[SnippetEntity::UpdatedAt] = createdAt;
        const auto key = store->insertRow(EntityKind::Snippet, values, {});
        ASSERT_TRUE(key);
        changes.insertedOrUpdated.push_back({EntityKind::Snippet, *key});
    }

    void remove(const QString& abbreviation)
    {
        auto stored = row(abbreviation);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(store->deleteRow(EntityKind::Snippet, stored->key));
        changes.deleted.push_back({EntityKind::Snippet, stored->key});
    }

    std::unique_ptr<SqliteStore> store;
    StoreChanges changes;
};

// The engine as the running application feeds it: the delegate over this store.
struct LaunchedEngine {
    explicit LaunchedEngine(SnippetStore& store)
        : engine(log), defaults(QDir(testHome()).filePath(QStringLiteral("delegate-prefs.json"))),
          delegate(AppDelegate::Dependencies{.engine = engine, .store = store, .defaults = defaults, .scheduler = scheduler,
                                             .center = center, .updater = updater, .toolbarFilterTarget = &filterTarget})
    {
        delegate.applicationDidFinishLaunching();
        settle();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        scheduler.runDue();
    }

    std::map<QString, QString> expands() const
    {
        std::map<QString, QString> bodies;
        for (const SnippetRecord& record : engine.records)
            bodies[record.abbreviation] = record.expandedText;
        return bodies;
    }

    CallLog log;
    FakeExpansionEngine engine;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    NotificationCenter center;
    FakeSoftwareUpdater updater;
    QObject filterTarget;
    AppDelegate delegate;
};

TEST_F(PersistentSnippetStoreTest, WhatReachesTheLibraryFromAnotherWriterExpandsWithoutASave)
{
    const std::vector<std::pair<const char*, std::function<void(ViewContext&, const StoreChanges&)>>> ways = {
        {"merged, as an import is", [](ViewContext& context, const StoreChanges& changes) { context.mergeChangesFromStore(changes); }},
        {"refreshed, as Refresh does", [](ViewContext& context, const StoreChanges&) { context.refreshAllObjects(); }},
    };
    for (const auto& [way, reach] : ways) {
        SCOPED_TRACE(way);
        for (SnippetEntity* s : controller->fetchAllSnippets())
            controller->viewContext().deleteObject(s);
        add(QStringLiteral(";old"), 40);
        add(QStringLiteral(";gone"), 30);
        add(QStringLiteral(";purged"), 20);
        add(QStringLiteral(";keep"), 10);
        controller->save();
        LaunchedEngine launched(*store);
        ASSERT_EQ(launched.expands().size(), 4u);

        OtherWriter other(data.storePath);
        other.insert(QStringLiteral(";new"), QStringLiteral("fresh"), QDateTime::currentMSecsSinceEpoch());
        other.set(QStringLiteral(";old"), SnippetEntity::ExpandedText, QStringLiteral("changed body"));
        other.set(QStringLiteral(";gone"), SnippetEntity::TrashedAt, QDateTime::currentMSecsSinceEpoch());
        other.remove(QStringLiteral(";purged"));
        QSignalSpy saves(store.get(), &SnippetStore::viewContextDidSave);
        reach(controller->viewContext(), other.changes);
        launched.settle();
        launched.settle();

        EXPECT_EQ(saves.count(), 0) << "nothing was saved here";
        const std::map<QString, QString> expected = {{QStringLiteral(";new"), QStringLiteral("fresh")},
                                                     {QStringLiteral(";old"), QStringLiteral("changed body")},
                                                     {QStringLiteral(";keep"), QStringLiteral("body of ;keep")}};
        EXPECT_EQ(launched.expands(), expected) << "the engine expands what the library shows";
        EXPECT_EQ(launched.log.count(QStringLiteral("engine.updateSnippets(3)")), 1) << "one reload for one arrival";
    }
}

TEST(PersistentSnippetStore, TellsWhenTheLibraryCouldNotBeOpenedAndWhenOneIsOpenInstead)
{
    const QString path = QDir(testHome()).filePath(QStringLiteral("damaged/Quillmark.sqlite"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    TestStore data(path);
    PersistentSnippetStore store(*data.persistence);
    QSignalSpy opened(&store, &SnippetStore::libraryOpened);
    EXPECT_FALSE(store.isLibraryOpen());
    EXPECT_EQ(store.storedSnippetCount(), 0);

    ASSERT_TRUE(data.persistence->startWithEmptyLibrary().started);
    EXPECT_TRUE(store.isLibraryOpen());
    EXPECT_EQ(opened.count(), 1);
}

} // namespace
