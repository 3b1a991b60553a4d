#include "LibraryFixture.h"

#include "Library/TrashActions.h"
#include "Store/ViewContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

TrashSelection item(SnippetEntity* snippet)
{
    return TrashSelection::snippet(snippet->objectID());
}

TrashSelection item(CategoryEntity* category)
{
    return TrashSelection::category(category->objectID());
}

// A category trashed with one snippet, after another of its snippets was trashed on its own, and
// a snippet trashed without a category.
struct TrashFixture : LibraryFixture {
    CategoryEntity* work = category(QStringLiteral("Work"));
    SnippetEntity* earlier = snippet(QStringLiteral("earlier"), {}, {}, work);
    SnippetEntity* withCategory = snippet(QStringLiteral("with category"), {}, {}, work);
    SnippetEntity* loose = snippet(QStringLiteral("loose"));
    TrashActions actions{*persistence};

    TrashFixture()
    {
        persistence->trashSnippets({earlier});
        clock.advance(60'000);
        persistence->trashCategory(work);
        persistence->trashSnippets({loose});
    }

    bool exists(ManagedObject* object) { return context().existingObject(object->objectID()) != nullptr; }
    bool stored() { return !context().hasChanges() && !persistence->syncError(); }
};

} // namespace

TEST(TrashActions, restoringOneSnippetBringsItsCategoryButNotTheCategorysOtherSnippets)
{
    TrashFixture f;
    f.actions.restore(item(f.withCategory));
    EXPECT_FALSE(f.withCategory->trashedAt());
    EXPECT_FALSE(f.work->trashedAt());
    EXPECT_TRUE(f.earlier->trashedAt());
    EXPECT_TRUE(f.loose->trashedAt());
    EXPECT_TRUE(f.stored());
}

TEST(TrashActions, restoringACategoryBringsEverySnippetOfItInTheTrash)
{
    TrashFixture f;
    f.actions.restore(item(f.work));
    EXPECT_FALSE(f.work->trashedAt());
    EXPECT_FALSE(f.withCategory->trashedAt());
    EXPECT_FALSE(f.earlier->trashedAt()) << "also the one trashed on its own before the category";
    EXPECT_TRUE(f.loose->trashedAt());
    EXPECT_TRUE(f.stored());
}

TEST(TrashActions, aSnippetAndItsOwnCategoryInOneActionWhicheverComesFirst)
{
    for (bool snippetFirst : {true, false}) {
        SCOPED_TRACE(snippetFirst ? "snippet first" : "category first");
        {
            TrashFixture f;
            std::vector<TrashSelection> items{item(f.withCategory), item(f.work)};
            if (!snippetFirst)
                std::reverse(items.begin(), items.end());
            f.actions.restoreAll(items);
            // Restoring the snippet first already brings the category back; the category,
            // selected too, must still bring back its other snippet.
            EXPECT_FALSE(f.work->trashedAt());
            EXPECT_FALSE(f.withCategory->trashedAt());
            EXPECT_FALSE(f.earlier->trashedAt());
            EXPECT_TRUE(f.loose->trashedAt());
            EXPECT_TRUE(f.stored());
        }
        {
            TrashFixture f;
            std::vector<TrashSelection> items{item(f.withCategory), item(f.work)};
            if (!snippetFirst)
                std::reverse(items.begin(), items.end());
            f.actions.deleteAllPermanently(items);
            EXPECT_FALSE(f.exists(f.work));
            EXPECT_FALSE(f.exists(f.withCategory));
            EXPECT_FALSE(f.exists(f.earlier)) << "in the trash with its category";
            EXPECT_TRUE(f.exists(f.loose));
            EXPECT_TRUE(f.stored()) << "the second item finds nothing left and is skipped";
        }
    }
}

TEST(TrashActions, deletingACategoryKeepsALiveSnippetThatARestoreAttachedToIt)
{
    TrashFixture f;
    // A restore from a backup attaches a snippet to the trashed category of the same name.
    SnippetEntity* attached = f.snippet(QStringLiteral("restored from a backup"), {}, {}, f.work);
    ASSERT_FALSE(attached->trashedAt());

    f.actions.deletePermanently(item(f.work));
    EXPECT_FALSE(f.exists(f.work));
    EXPECT_FALSE(f.exists(f.withCategory));
    EXPECT_FALSE(f.exists(f.earlier));
    ASSERT_TRUE(f.exists(attached));
    EXPECT_EQ(attached->category(), nullptr);
    EXPECT_FALSE(attached->trashedAt());
    EXPECT_TRUE(f.stored());
}

TEST(TrashActions, itemsGoneOrLiveAgainBeforeTheActionAreSkippedSilently)
{
    struct Case {
        const char* name;
        std::function<void(TrashFixture&)> meanwhile;
        std::function<void(TrashFixture&, const std::vector<TrashSelection>&)> act;
        bool looseRestored;
        bool looseExists;
        bool withCategoryTrashed;
    };
    const auto restoreAll = [](TrashFixture& f, const std::vector<TrashSelection>& items) { f.actions.restoreAll(items); };
    const auto deleteAll = [](TrashFixture& f, const std::vector<TrashSelection>& items) { f.actions.deleteAllPermanently(items); };
    const auto purgeLoose = [](TrashFixture& f) {
        f.context().deleteObject(f.loose);
        f.persistence->save();
    };
    // Another machine restores the snippet; the merge brings it back to life here.
    const auto restoreLooseElsewhere = [](TrashFixture& f) {
        f.loose->setTrashedAt(std::nullopt);
        f.persistence->save();
    };
    const Case cases[] = {
        {"purged, then restore all", purgeLoose, restoreAll, false, false, false},
        {"purged, then delete all", purgeLoose, deleteAll, false, false, true},
        {"restored elsewhere, then delete all", restoreLooseElsewhere, deleteAll, true, true, true},
        {"restored here, then delete all", [](TrashFixture& f) { f.actions.restore(item(f.loose)); }, deleteAll, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        const std::vector<TrashSelection> selection{item(f.loose), item(f.withCategory)};
        c.meanwhile(f);
        f.persistence->setSyncError(std::nullopt);
        c.act(f, selection);
        EXPECT_EQ(f.exists(f.loose), c.looseExists);
        if (c.looseExists) {
            EXPECT_EQ(!f.loose->trashedAt(), c.looseRestored);
        }
        // The other item is acted on all the same.
        if (c.withCategoryTrashed)
            EXPECT_FALSE(f.exists(f.withCategory));
        else
            EXPECT_FALSE(f.withCategory->trashedAt());
        EXPECT_TRUE(f.stored());
    }
}

TEST(TrashActions, aCategoryRestoredMeanwhileDoesNotBringBackSnippetsTrashedSinceOnTheirOwn)
{
    TrashFixture f;
    const TrashSelection stale = item(f.work);
    f.actions.restore(stale);
    f.persistence->trashSnippets({f.withCategory}); // the user trashes one of its snippets again

    f.actions.restoreAll({stale, item(f.loose)});
    EXPECT_TRUE(f.withCategory->trashedAt()) << "the category is no longer in the trash: nothing to restore";
    EXPECT_FALSE(f.loose->trashedAt());
}

TEST(TrashActions, lookupTellsTheKindsApartAndSeesWhatIsInTheTrash)
{
    TrashFixture f;
    SnippetEntity* live = f.snippet(QStringLiteral("live"));
    EXPECT_EQ(f.actions.resolve(item(f.loose)), f.loose);
    // An identifier of a snippet named as a category finds nothing.
    EXPECT_EQ(f.actions.resolve(TrashSelection::category(f.loose->objectID())), nullptr);
    EXPECT_TRUE(f.actions.isInTrash(item(f.work)));
    EXPECT_FALSE(f.actions.isInTrash(item(live)));
    EXPECT_EQ(TrashActions::snippetsInTrash(*f.work), (std::vector<SnippetEntity*>{f.withCategory, f.earlier}));
}
