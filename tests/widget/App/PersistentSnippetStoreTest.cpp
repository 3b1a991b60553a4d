#include "App/PersistentSnippetStore.h"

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
