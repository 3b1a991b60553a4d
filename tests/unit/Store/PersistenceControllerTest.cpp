#include "ControllerFixture.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::ControllerFixture;

namespace {

std::vector<QString> abbreviations(const std::vector<SnippetEntity*>& snippets)
{
    std::vector<QString> result;
    for (const auto* s : snippets)
        result.push_back(s->abbreviation().value_or(QString()));
    return result;
}

struct PurgeCase {
    const char* name;
    qint64 trashedSecondsAgo;
    bool purged;
};

class PurgeAtTheCutoff : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(PurgeAtTheCutoff, OnlyWhatIsStrictlyOlderThanThirtyDaysGoes)
{
    const PurgeCase c = GetParam();
    ControllerFixture f;
    SnippetEntity* snippet = f.addSnippet(QStringLiteral("s"));
    snippet->setTrashedAt(f.clock.now().addSecs(-c.trashedSecondsAgo));
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("c"), QStringLiteral("#000000"));
    category->setTrashedAt(f.clock.now().addSecs(-c.trashedSecondsAgo));
    f.controller->save();

    f.reopen().purgeExpiredTrash();
    EXPECT_EQ(f.context().count(SnippetEntity::fetchRequest()), c.purged ? 0 : 1);
    EXPECT_EQ(f.context().count(CategoryEntity::fetchRequest()), c.purged ? 0 : 1);
    f.reopen();
    EXPECT_EQ(f.context().count(SnippetEntity::fetchRequest()), c.purged ? 0 : 1) << "the purge is saved";
}

INSTANTIATE_TEST_SUITE_P(Cutoff, PurgeAtTheCutoff,
                         ::testing::Values(PurgeCase{"OneSecondYounger", 2'592'000 - 1, false},
                                           PurgeCase{"ExactlyAtTheCutoff", 2'592'000, false},
                                           PurgeCase{"OneSecondOlder", 2'592'000 + 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PersistenceController, ACategoryExpiresWithTheSnippetsTrashedWithItAndKeepsLiveOnes)
{
    ControllerFixture f;
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("Work"), QStringLiteral("#4A90D9"));
    f.addSnippet(QStringLiteral("withIt"), std::nullopt, category);
    SnippetEntity* earlier = f.addSnippet(QStringLiteral("earlier"), std::nullopt, category);
    f.controller->save();

    f.controller->trashSnippets({earlier});
    f.clock.advance(3'600'000);
    f.controller->trashCategory(category);
    // Only a restore can put a live snippet into a trashed category.
    SnippetEntity* restored = f.addSnippet(QStringLiteral("restored"), std::nullopt, category);
    f.controller->save();

    // 30 days after the earlier snippet, before the category: only that one goes.
    f.clock.advance(2'592'000'000 - 3'600'000 + 1000);
    f.controller->purgeExpiredTrash();
    EXPECT_TRUE(earlier->isDeleted());
    EXPECT_EQ(abbreviations(category->sortedSnippets()), (std::vector<QString>{QStringLiteral("restored"), QStringLiteral("withIt")}));

    f.clock.advance(3'600'000);
    f.controller->purgeExpiredTrash();
    EXPECT_TRUE(category->isDeleted());
    EXPECT_FALSE(restored->isDeleted()) << "a live snippet never goes with its category";
    EXPECT_EQ(restored->category(), nullptr);
    EXPECT_EQ(abbreviations(f.controller->fetchAllSnippets()), std::vector<QString>{QStringLiteral("restored")});
}

TEST(PersistenceController, FetchesOrderAndFilterAsTheirCallersNeed)
{
    ControllerFixture f;
    const QDateTime now = f.clock.now();
    f.addSnippet(QStringLiteral("old"), now.addDays(-2));
    SnippetEntity* trashed = f.addSnippet(QStringLiteral("trashed"), now.addDays(-1));
    f.addSnippet(QStringLiteral("new"), now);
    trashed->setTrashedAt(now);
    CategoryEntity* first = f.controller->createCategory(QStringLiteral("first"), QString());
    CategoryEntity* second = f.controller->createCategory(QStringLiteral("second"), QString());
    f.controller->createCategory(QStringLiteral("live"), QString());
    first->setTrashedAt(now.addSecs(-10));
    second->setTrashedAt(now);

    EXPECT_EQ(abbreviations(f.controller->fetchActiveSnippets()), (std::vector<QString>{QStringLiteral("new"), QStringLiteral("old")}));
    EXPECT_EQ(abbreviations(f.controller->fetchAllSnippets()),
              (std::vector<QString>{QStringLiteral("new"), QStringLiteral("trashed"), QStringLiteral("old")}));
    EXPECT_EQ(f.controller->fetchTrashedCategories(), (std::vector<CategoryEntity*>{second, first}));
}

TEST(PersistenceController, CreateCategoryCountsEveryCategoryIncludingItself)
{
    ControllerFixture f;
    CategoryEntity* a = f.controller->createCategory(QStringLiteral("A"), QStringLiteral(" not a colour "));
    EXPECT_EQ(a->sortOrder(), 1);
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_EQ(a->colorHex(), QStringLiteral(" not a colour ")) << "stored unvalidated";
    EXPECT_EQ(a->createdAt(), f.clock.now());
    EXPECT_EQ(a->updatedAt(), f.clock.now());
    EXPECT_TRUE(a->id().has_value());
    EXPECT_FALSE(f.context().hasChanges()) << "saved";

    CategoryEntity* b = f.controller->createCategory(QStringLiteral("B"), QString());
    b->setTrashedAt(f.clock.now());
    f.context().insertCategory(); // unsaved, counted too
    EXPECT_EQ(f.controller->createCategory(QStringLiteral("C"), QString())->sortOrder(), 4);

    f.context().deleteObject(a);
    f.controller->save();
    EXPECT_EQ(f.controller->createCategory(QStringLiteral("D"), QString())->sortOrder(), 4) << "the same order as C";
}

TEST(PersistenceController, TrashingACategorySharesOneMomentAndKeepsEarlierTrash)
{
    ControllerFixture f;
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("c"), QString());
    SnippetEntity* live1 = f.addSnippet(QStringLiteral("1"), std::nullopt, category);
    SnippetEntity* live2 = f.addSnippet(QStringLiteral("2"), std::nullopt, category);
    SnippetEntity* trashed = f.addSnippet(QStringLiteral("3"), std::nullopt, category);
    const QDateTime earlier = f.clock.now().addDays(-3);
    trashed->setTrashedAt(earlier);
    f.controller->save();
    const auto updatedBefore = live1->updatedAt();

    f.clock.advance(5000);
    f.controller->trashCategory(category);
    EXPECT_EQ(category->trashedAt(), f.clock.now());
    EXPECT_EQ(live1->trashedAt(), category->trashedAt());
    EXPECT_EQ(live2->trashedAt(), category->trashedAt());
    EXPECT_EQ(trashed->trashedAt(), earlier);
    EXPECT_EQ(live1->updatedAt(), updatedBefore) << "trashing is no edit";
    EXPECT_FALSE(f.context().hasChanges());

    f.clock.advance(5000);
    f.controller->trashSnippets({live1});
    EXPECT_EQ(live1->trashedAt(), f.clock.now());
}

TEST(PersistenceController, RestoringASnippetBringsBackItsCategoryButNotItsSiblings)
{
    ControllerFixture f;
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("c"), QString());
    SnippetEntity* a = f.addSnippet(QStringLiteral("a"), std::nullopt, category);
    SnippetEntity* b = f.addSnippet(QStringLiteral("b"), std::nullopt, category);
    f.controller->trashCategory(category);

    f.controller->restoreSnippet(a);
    EXPECT_FALSE(a->trashedAt());
    EXPECT_FALSE(category->trashedAt());
    EXPECT_TRUE(b->trashedAt());
    EXPECT_FALSE(f.context().hasChanges());
}

TEST(PersistenceController, RestoringACategoryBringsBackAllItsTrashedSnippets)
{
    ControllerFixture f;
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("c"), QString());
    SnippetEntity* alone = f.addSnippet(QStringLiteral("alone"), std::nullopt, category);
    SnippetEntity* together = f.addSnippet(QStringLiteral("together"), std::nullopt, category);
    f.controller->trashSnippets({alone});
    f.clock.advance(1000);
    f.controller->trashCategory(category);

    f.controller->restoreCategory(category);
    EXPECT_FALSE(category->trashedAt());
    EXPECT_FALSE(alone->trashedAt());
    EXPECT_FALSE(together->trashedAt());
}

TEST(PersistenceController, DeletingACategoryForGoodKeepsItsLiveSnippets)
{
    ControllerFixture f;
    CategoryEntity* category = f.controller->createCategory(QStringLiteral("c"), QString());
    SnippetEntity* trashed = f.addSnippet(QStringLiteral("trashed"), std::nullopt, category);
    f.controller->trashCategory(category);
    SnippetEntity* live = f.addSnippet(QStringLiteral("live"), std::nullopt, category);
    f.controller->save();

    f.controller->deleteCategoryPermanently(category);
    EXPECT_TRUE(category->isDeleted());
    EXPECT_TRUE(trashed->isDeleted());
    EXPECT_FALSE(live->isDeleted());
    EXPECT_EQ(live->category(), nullptr);
    f.reopen();
    EXPECT_EQ(abbreviations(f.controller->fetchAllSnippets()), std::vector<QString>{QStringLiteral("live")});
    EXPECT_EQ(f.context().count(CategoryEntity::fetchRequest()), 0);
}

TEST(PersistenceController, AFailedSaveGoesToSyncErrorAndTheNextSaveWritesTheChanges)
{
    ControllerFixture f;
    QSignalSpy errorChanged(f.controller.get(), &PersistenceController::syncErrorChanged);
    QSignalSpy didSave(&f.context(), &ViewContext::didSave);
    f.addSnippet(QStringLiteral("kept"));
    test::refuseWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.controller->save();
    ASSERT_TRUE(f.controller->syncError());
    EXPECT_EQ(f.controller->syncError()->code(), StoreError::saveFailed);
    EXPECT_EQ(errorChanged.count(), 1);
    EXPECT_EQ(didSave.count(), 0);
    f.controller->save(); // still failing: the error is replaced by the new one
    test::allowWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.controller->save();
    EXPECT_EQ(didSave.count(), 1);
    EXPECT_FALSE(f.controller->syncError()) << "the failed save's edits are stored now";

    f.reopen();
    EXPECT_EQ(abbreviations(f.controller->fetchAllSnippets()), std::vector<QString>{QStringLiteral("kept")});
}

TEST(PersistenceController, AStoreThatCannotBeLoadedReportsItAndLosesNothing)
{
    const QString path = test::storeFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x7f'));
    }
    ControllerFixture f(path);
    EXPECT_FALSE(f.controller->syncError()) << "reported on the main queue, not during construction";
    ASSERT_TRUE(test::waitUntil([&] { return f.controller->syncError().has_value(); }));
    EXPECT_EQ(f.controller->syncError()->code(), StoreError::storeUnavailable);

    f.addSnippet(QStringLiteral("x"));
    f.controller->save();
    EXPECT_TRUE(f.context().hasChanges());
    EXPECT_EQ(QFileInfo(path).size(), 8192);
}

} // namespace
