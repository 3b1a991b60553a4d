// Three computers on one sync folder, each with its own copy of it that a file-sync engine brings
// together only while the links are up: a snippet deleted for good on one of them while another
// edits it.
#include "StoreTestSupport.h"
#include "SyncDeviceFixture.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderLayout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quillmark;
using quillmark::test::SyncDevice;

// A snippet's move to the trash as a time, not as bytes.
inline void PrintTo(const QDateTime& time, std::ostream* os)
{
    *os << time.toString(Qt::ISODateWithMs).toStdString();
}

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Every computer keeps its own copy of the folder; `deliver` is the file-sync engine bringing one
// computer's files to another's copy, so that nothing travels while the links are down.
struct ThreeComputers {
    // The character each device name is made of: the order of the names is the order in which a
    // reader meets the devices' files.
    ThreeComputers(int round, char nameA, char nameB, char nameC)
        : a(make(QStringLiteral("a"), round, nameA)), b(make(QStringLiteral("b"), round, nameB)), c(make(QStringLiteral("c"), round, nameC))
    {
        for (SyncDevice* each : all())
            each->start();
    }

    static std::unique_ptr<SyncDevice> make(const QString& label, int round, char name)
    {
        const QString home = QStringLiteral("purge%1-%2").arg(round).arg(label);
        const QString folder = test::testHome() + QLatin1Char('/') + home + QStringLiteral("/QuillmarkSync");
        QDir().mkpath(folder);
        return std::make_unique<SyncDevice>(home, folder, test::deviceName(name));
    }

    std::vector<SyncDevice*> all() { return {a.get(), b.get(), c.get()}; }

    // What `from` wrote reaches `to`'s copy of the folder; whether any file was new there.
    static bool deliver(const SyncDevice& from, const SyncDevice& to)
    {
        bool brought = false;
        const QString there = to.folder() + QLatin1Char('/') + from.deviceName;
        QDir().mkpath(there);
        for (const QString& name : filesIn(from.ownFolder())) {
            const QByteArray bytes = readAll(from.ownFolder() + QLatin1Char('/') + name);
            if (readAll(there + QLatin1Char('/') + name) == bytes && QFile::exists(there + QLatin1Char('/') + name))
                continue;
            test::bringInPlace(there + QLatin1Char('/') + name, bytes);
            brought = true;
        }
        return brought;
    }

    // The links are up among the running computers until nothing new is written: each says what
    // it has, every file reaches every running computer's copy, each reads.
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            bool brought = false;
            for (SyncDevice* each : all())
                if (each->mirror->isRunning())
                    each->mirror->exportNow();
            for (SyncDevice* from : all())
                for (SyncDevice* to : all())
                    if (from != to && from->mirror->isRunning() && to->mirror->isRunning())
                        brought = deliver(*from, *to) || brought;
            for (SyncDevice* each : all())
                if (each->mirror->isRunning())
                    each->mirror->importNow();
            if (!brought)
                return;
        }
        ADD_FAILURE() << "the computers never stopped writing";
    }

    std::unique_ptr<SyncDevice> a;
    std::unique_ptr<SyncDevice> b;
    std::unique_ptr<SyncDevice> c;
};

// Every record about `id` in the files a device wrote into its own folder.
int recordsAbout(const SyncDevice& device, const QUuid& id)
{
    int found = 0;
    for (const QString& name : filesIn(device.ownFolder())) {
        const auto parsed = SyncFolderLayout::parseFileName(name);
        if (!parsed)
            continue;
        const auto kind = parsed->kind == SyncFolderLayout::FileKind::Snapshot ? SyncFileCodec::Kind::Snapshot : SyncFileCodec::Kind::Batch;
        QString error;
        const auto batch = SyncFileCodec::decode(kind, readAll(device.ownFolder() + QLatin1Char('/') + name), device.deviceName, parsed->sequence, error);
        if (!batch)
            continue;
        for (const SyncRecord& record : batch->records)
            found += record.id == id ? 1 : 0;
    }
    return found;
}

} // namespace

// A purge and an edit of the same snippet on two computers while the links are down: both are
// deliberate. The purge is what the window does: a move to Recently Deleted, then Delete
// Permanently there. An edit later than the purge (by the clocks) lives on as one new snippet, live,
// the same on every computer whatever order the files reach it in and whoever was not running
// meanwhile; an edit before the purge goes with the snippet. An edit later than a move to the
// trash alone brings the snippet back; a move to the trash later than the edit keeps it there.
// Only a computer that made such an edit writes the new snippet; the others take it from there.
// The snippet sits in a category with two more snippets, one live and one moved to Recently Deleted
// on its own before. When the whole category went to the trash and the edit came later, the edit
// brings the category back as a restore of the snippet would, not the category's other snippets:
// a live snippet never sits in a trashed category, where Delete Permanently on the category
// would take it.
TEST(SyncPurgeAndEdit, AnEditBeatenOrBeatingATrashOrAPurgeEndsTheSameOnEveryComputer)
{
    enum class Acts {
        PurgeThenEdit,
        EditThenPurge,
        PurgeThenEditThenTrashOnB, // b's user moves it to the trash after the edit, unaware of the purge
        TrashThenEdit,             // a only moves it to the trash
        EditThenTrash,
        CategoryTrashThenEdit,     // a moves its category to the trash, which takes its live snippets
        EditThenCategoryTrash,
        CategoryTrashThenPurgeThenEdit, // then Delete Permanently on the snippet alone in Recently Deleted
        CategoryPurgeThenEdit,          // then Delete Permanently on the category
    };
    enum class Third {
        ReadsThePurgeFirst,
        ReadsTheEditFirst,
        ReadsBothInOneLook,
        OfflineThenStartedLast,    // not running during the partition; starts after the editor made the new snippet
        StartedBeforeTheEditor,    // not running during the partition; starts while the editor is still off
        EditsTheBodyLater,         // edits too, later than the editor, which takes the purge first
        EditsTheBodyLaterReadLast, // edits too, later than the editor, which takes the purge last
        EditorQuitsBeforeWriting,  // the editor takes the purge and quits before it wrote the new snippet
    };
    enum class Ends { Gone, Live, RecentlyDeleted };
    struct Case {
        const char* what;
        Acts acts;
        Third third;
        char purgerName, editorName, thirdName; // what each device name is made of: the names' order is the folders'
        const char* body; // what the one snippet left holds; none when nothing is left
        Ends ends;
        Ends category = Ends::Live; // where the snippet's category ends
    };
    const Case cases[] = {
        {"purge, later edit; c reads the purge first", Acts::PurgeThenEdit, Third::ReadsThePurgeFirst, '2', '1', '3', "edited on b", Ends::Live},
        {"purge, later edit; c reads the edit first", Acts::PurgeThenEdit, Third::ReadsTheEditFirst, '2', '1', '3', "edited on b", Ends::Live},
        {"purge, later edit; c reads both at once, the editor's folder first", Acts::PurgeThenEdit, Third::ReadsBothInOneLook, '2', '1', '3',
         "edited on b", Ends::Live},
        {"purge, later edit; c reads both at once, the purger's folder first", Acts::PurgeThenEdit, Third::ReadsBothInOneLook, '1', '2', '3',
         "edited on b", Ends::Live},
        {"purge, later edit; c was off and starts last", Acts::PurgeThenEdit, Third::OfflineThenStartedLast, '2', '1', '3', "edited on b",
         Ends::Live},
        {"purge, later edit; c was off and starts last, the purger's folder first", Acts::PurgeThenEdit, Third::OfflineThenStartedLast, '1',
         '2', '3', "edited on b", Ends::Live},
        {"purge, later edit; c starts while b is still off", Acts::PurgeThenEdit, Third::StartedBeforeTheEditor, '2', '1', '3', "edited on b",
         Ends::Live},
        {"purge, later edits on b and on c; b takes the purge first", Acts::PurgeThenEdit, Third::EditsTheBodyLater, '2', '1', '3',
         "edited on c", Ends::Live},
        {"purge, later edits on b and on c; b takes the purge last", Acts::PurgeThenEdit, Third::EditsTheBodyLaterReadLast, '2', '1', '3',
         "edited on c", Ends::Live},
        {"purge, later edit; b takes the purge and quits before it writes the new snippet", Acts::PurgeThenEdit,
         Third::EditorQuitsBeforeWriting, '2', '1', '3', "edited on b", Ends::Live},
        {"purge, later edit, then b moves it to the trash; c reads both at once", Acts::PurgeThenEditThenTrashOnB, Third::ReadsBothInOneLook,
         '2', '1', '3', "edited on b", Ends::RecentlyDeleted},
        {"edit, later purge; c reads both at once", Acts::EditThenPurge, Third::ReadsBothInOneLook, '2', '1', '3', nullptr, Ends::Gone},
        {"edit, later purge; c was off and starts last", Acts::EditThenPurge, Third::OfflineThenStartedLast, '2', '1', '3', nullptr, Ends::Gone},
        {"trash, later edit; c reads the trash first", Acts::TrashThenEdit, Third::ReadsThePurgeFirst, '2', '1', '3', "edited on b", Ends::Live},
        {"trash, later edit; c reads the edit first", Acts::TrashThenEdit, Third::ReadsTheEditFirst, '2', '1', '3', "edited on b", Ends::Live},
        {"trash, later edit; c reads both at once", Acts::TrashThenEdit, Third::ReadsBothInOneLook, '1', '2', '3', "edited on b", Ends::Live},
        {"trash, later edit; c was off and starts last", Acts::TrashThenEdit, Third::OfflineThenStartedLast, '2', '1', '3', "edited on b",
         Ends::Live},
        {"edit, later trash; c reads both at once", Acts::EditThenTrash, Third::ReadsBothInOneLook, '2', '1', '3', "edited on b",
         Ends::RecentlyDeleted},
        {"edit, later trash; c reads the edit first", Acts::EditThenTrash, Third::ReadsTheEditFirst, '2', '1', '3', "edited on b",
         Ends::RecentlyDeleted},
        {"category trash, later edit; c reads the trash first", Acts::CategoryTrashThenEdit, Third::ReadsThePurgeFirst, '2', '1', '3',
         "edited on b", Ends::Live},
        {"category trash, later edit; c reads the edit first", Acts::CategoryTrashThenEdit, Third::ReadsTheEditFirst, '2', '1', '3',
         "edited on b", Ends::Live},
        {"category trash, later edit; c reads both at once, the editor's folder first", Acts::CategoryTrashThenEdit,
         Third::ReadsBothInOneLook, '2', '1', '3', "edited on b", Ends::Live},
        {"category trash, later edit; c reads both at once, the trasher's folder first", Acts::CategoryTrashThenEdit,
         Third::ReadsBothInOneLook, '1', '2', '3', "edited on b", Ends::Live},
        {"category trash, later edit; c was off and starts last", Acts::CategoryTrashThenEdit, Third::OfflineThenStartedLast, '2', '1',
         '3', "edited on b", Ends::Live},
        {"category trash, later edit; c starts while b is still off", Acts::CategoryTrashThenEdit, Third::StartedBeforeTheEditor, '2',
         '1', '3', "edited on b", Ends::Live},
        {"category trash, later edits on b and on c; b takes the trash first", Acts::CategoryTrashThenEdit, Third::EditsTheBodyLater, '2',
         '1', '3', "edited on c", Ends::Live},
        {"category trash, later edits on b and on c; b takes the trash last", Acts::CategoryTrashThenEdit,
         Third::EditsTheBodyLaterReadLast, '2', '1', '3', "edited on c", Ends::Live},
        {"edit, later category trash; c reads both at once", Acts::EditThenCategoryTrash, Third::ReadsBothInOneLook, '2', '1', '3',
         "edited on b", Ends::RecentlyDeleted, Ends::RecentlyDeleted},
        {"edit, later category trash; c reads the edit first", Acts::EditThenCategoryTrash, Third::ReadsTheEditFirst, '2', '1', '3',
         "edited on b", Ends::RecentlyDeleted, Ends::RecentlyDeleted},
        {"edit, later category trash; c was off and starts last", Acts::EditThenCategoryTrash, Third::OfflineThenStartedLast, '1', '2',
         '3', "edited on b", Ends::RecentlyDeleted, Ends::RecentlyDeleted},
        {"category trash and purge of the snippet, later edit; c reads the purge first", Acts::CategoryTrashThenPurgeThenEdit,
         Third::ReadsThePurgeFirst, '2', '1', '3', "edited on b", Ends::Live},
        {"category trash and purge of the snippet, later edit; c reads both at once", Acts::CategoryTrashThenPurgeThenEdit,
         Third::ReadsBothInOneLook, '1', '2', '3', "edited on b", Ends::Live},
        {"category trash and purge of the snippet, later edit; c was off and starts last", Acts::CategoryTrashThenPurgeThenEdit,
         Third::OfflineThenStartedLast, '2', '1', '3', "edited on b", Ends::Live},
        {"category trash and purge of the snippet, later edit; b quits before it writes the new snippet",
         Acts::CategoryTrashThenPurgeThenEdit, Third::EditorQuitsBeforeWriting, '2', '1', '3', "edited on b", Ends::Live},
        {"category purge, later edit; c reads both at once", Acts::CategoryPurgeThenEdit, Third::ReadsBothInOneLook, '2', '1', '3',
         "edited on b", Ends::Live, Ends::Gone},
        {"category purge, later edit; c was off and starts last", Acts::CategoryPurgeThenEdit, Third::OfflineThenStartedLast, '1', '2',
         '3', "edited on b", Ends::Live, Ends::Gone},
    };
    // One case; a failed assertion ends that case only.
    auto run = [](const Case& k, int round) {
        ThreeComputers three(round, k.purgerName, k.editorName, k.thirdName);
        SyncDevice& a = *three.a;
        SyncDevice& b = *three.b;
        SyncDevice& c = *three.c;
        CategoryEntity* work = a.addCategory(QStringLiteral("work"));
        SnippetEntity* original = a.addSnippet(QStringLiteral("gone"), work);
        original->setTitle(QStringLiteral("seed title"));
        a.addSnippet(QStringLiteral("other"), work);
        const QDateTime oldTrash = a.clock.now();
        a.addSnippet(QStringLiteral("old"), work)->setTrashedAt(oldTrash);
        a.save();
        three.settle();
        ASSERT_TRUE(b.snippet(QStringLiteral("gone")) && c.snippet(QStringLiteral("gone")));
        ASSERT_TRUE(b.category(QStringLiteral("work")) && c.category(QStringLiteral("work")));
        const QUuid originalId = *original->id();

        const bool cOffline = k.third == Third::OfflineThenStartedLast || k.third == Third::StartedBeforeTheEditor;
        if (cOffline)
            c.mirror->stop();

        // The links are down from here on. What the window does: the Delete button moves the
        // snippet to Recently Deleted, and Delete Permanently there deletes it.
        std::optional<QDateTime> lastTrash;
        auto trash = [&](SyncDevice& on) {
            on.clock.advance(1'000);
            lastTrash = on.clock.now();
            on.snippet(QStringLiteral("gone"))->setTrashedAt(lastTrash);
            on.save();
            on.mirror->exportNow();
        };
        auto purge = [&] {
            trash(a);
            a.clock.advance(1'000);
            a.context->deleteObject(a.snippet(QStringLiteral("gone")));
            a.save();
            a.mirror->exportNow();
        };
        // The category's Delete: one time for the category and its live snippets.
        std::optional<QDateTime> categoryTrash;
        auto trashCategory = [&](SyncDevice& on) {
            on.clock.advance(1'000);
            categoryTrash = on.clock.now();
            CategoryEntity* category = on.category(QStringLiteral("work"));
            for (SnippetEntity* snippet : category->activeSnippets())
                snippet->setTrashedAt(categoryTrash);
            category->setTrashedAt(categoryTrash);
            on.save();
            on.mirror->exportNow();
        };
        // Delete Permanently in Recently Deleted; a category goes with its snippets, all in the trash
        // with it here.
        auto deleteForGood = [&](SyncDevice& on, ManagedObject* object) {
            on.clock.advance(1'000);
            if (auto* category = dynamic_cast<CategoryEntity*>(object))
                for (SnippetEntity* snippet : category->sortedSnippets())
                    on.context->deleteObject(snippet);
            on.context->deleteObject(object);
            on.save();
            on.mirror->exportNow();
        };
        auto edit = [](SyncDevice& on, const QString& body) {
            on.snippet(QStringLiteral("gone"))->setExpandedText(body);
            on.save();
            on.mirror->exportNow();
        };
        switch (k.acts) {
        case Acts::PurgeThenEdit:
        case Acts::PurgeThenEditThenTrashOnB:
            purge();
            b.clock.advance(8'000);
            edit(b, QStringLiteral("edited on b"));
            if (k.acts == Acts::PurgeThenEditThenTrashOnB)
                trash(b);
            break;
        case Acts::EditThenPurge:
            edit(b, QStringLiteral("edited on b"));
            a.clock.advance(60'000);
            purge();
            break;
        case Acts::TrashThenEdit:
            trash(a);
            b.clock.advance(8'000);
            edit(b, QStringLiteral("edited on b"));
            lastTrash.reset();
            break;
        case Acts::EditThenTrash:
            edit(b, QStringLiteral("edited on b"));
            a.clock.advance(60'000);
            trash(a);
            break;
        case Acts::CategoryTrashThenEdit:
        case Acts::CategoryTrashThenPurgeThenEdit:
        case Acts::CategoryPurgeThenEdit:
            trashCategory(a);
            if (k.acts == Acts::CategoryTrashThenPurgeThenEdit)
                deleteForGood(a, a.snippet(QStringLiteral("gone")));
            if (k.acts == Acts::CategoryPurgeThenEdit)
                deleteForGood(a, a.category(QStringLiteral("work")));
            b.clock.advance(8'000);
            edit(b, QStringLiteral("edited on b"));
            break;
        case Acts::EditThenCategoryTrash:
            edit(b, QStringLiteral("edited on b"));
            a.clock.advance(60'000);
            trashCategory(a);
            lastTrash = categoryTrash;
            break;
        }
        const bool purged = k.acts == Acts::PurgeThenEdit || k.acts == Acts::EditThenPurge || k.acts == Acts::PurgeThenEditThenTrashOnB
                            || k.acts == Acts::CategoryTrashThenPurgeThenEdit || k.acts == Acts::CategoryPurgeThenEdit;
        const bool cEdits = k.third == Third::EditsTheBodyLater || k.third == Third::EditsTheBodyLaterReadLast;
        if (cEdits) {
            c.clock.advance(16'000);
            edit(c, QStringLiteral("edited on c"));
        }
        auto filesOf = [](const SyncDevice& device) { return filesIn(device.ownFolder()); };
        const QStringList aFiles = filesOf(a);
        const QStringList bFiles = filesOf(b);
        const QStringList cFiles = filesOf(c);

        // The links come back, the files reaching the third computer in the case's order.
        switch (k.third) {
        case Third::EditsTheBodyLater:
            ThreeComputers::deliver(a, b);
            b.mirror->importNow();
            b.mirror->exportNow();
            ThreeComputers::deliver(b, c);
            ThreeComputers::deliver(a, c);
            c.mirror->importNow();
            break;
        case Third::EditorQuitsBeforeWriting:
            ThreeComputers::deliver(a, b);
            b.mirror->importNow();
            b.reopen();
            b.start();
            break;
        case Third::ReadsThePurgeFirst:
            ThreeComputers::deliver(a, c);
            c.mirror->importNow();
            ThreeComputers::deliver(b, c);
            c.mirror->importNow();
            break;
        case Third::ReadsTheEditFirst:
            ThreeComputers::deliver(b, c);
            c.mirror->importNow();
            ThreeComputers::deliver(a, c);
            c.mirror->importNow();
            break;
        case Third::ReadsBothInOneLook:
            ThreeComputers::deliver(a, c);
            ThreeComputers::deliver(b, c);
            c.mirror->importNow();
            break;
        case Third::EditsTheBodyLaterReadLast:
            ThreeComputers::deliver(a, c);
            c.mirror->importNow();
            c.mirror->exportNow();
            ThreeComputers::deliver(c, a);
            break;
        case Third::OfflineThenStartedLast:
            break;
        case Third::StartedBeforeTheEditor:
            b.mirror->stop();
            ThreeComputers::deliver(a, c);
            ThreeComputers::deliver(b, c);
            c.start();
            three.settle();
            if (purged) {
                ASSERT_FALSE(c.snippet(QStringLiteral("gone"))) << "the purge is taken while the editor is away";
            } else {
                ASSERT_TRUE(c.snippet(QStringLiteral("gone")) && !c.snippet(QStringLiteral("gone"))->trashedAt())
                    << "the later edit beats the trash while the editor is away";
            }
            b.start();
            break;
        }
        three.settle();
        if (k.third == Third::OfflineThenStartedLast) {
            c.reopen();
            c.start();
            three.settle();
        }

        std::optional<QUuid> kept;
        for (SyncDevice* device : three.all()) {
            SCOPED_TRACE(device->name.toStdString());
            device->reopen(); // what the store file holds, not only the open library
            std::vector<SnippetEntity*> snippets;
            for (SnippetEntity* each : device->context->fetch(SnippetEntity::fetchRequest()))
                if (each->abbreviation() == QStringLiteral("gone"))
                    snippets.push_back(each);

            // The category and the two snippets beside the edited one.
            CategoryEntity* category = device->category(QStringLiteral("work"));
            SnippetEntity* other = device->snippet(QStringLiteral("other"));
            SnippetEntity* old = device->snippet(QStringLiteral("old"));
            if (k.category == Ends::Gone) {
                EXPECT_FALSE(category);
                EXPECT_FALSE(other);
                EXPECT_FALSE(old);
            } else {
                ASSERT_TRUE(category && other && old);
                if (k.category == Ends::Live) {
                    EXPECT_EQ(category->trashedAt(), std::nullopt) << "the category is live, not in Recently Deleted";
                } else {
                    EXPECT_EQ(category->trashedAt(), categoryTrash) << "the category in Recently Deleted since its move there";
                }
                EXPECT_EQ(other->category(), category);
                EXPECT_EQ(other->trashedAt(), categoryTrash) << "the category's other snippet stays where the category's trash left it";
                EXPECT_EQ(old->category(), category);
                EXPECT_EQ(old->trashedAt(), oldTrash) << "a snippet trashed on its own before stays in Recently Deleted";
            }

            ASSERT_EQ(snippets.size(), k.ends == Ends::Gone ? 0u : 1u);
            if (k.ends == Ends::Gone)
                continue;
            SnippetEntity* left = snippets.front();
            if (k.category == Ends::Gone) {
                EXPECT_EQ(left->category(), nullptr);
            } else {
                EXPECT_EQ(left->category(), category) << "in the category it was in";
            }
            if (purged) {
                EXPECT_NE(left->id(), originalId) << "the deleted snippet itself never comes back";
            } else {
                EXPECT_EQ(left->id(), originalId);
            }
            EXPECT_EQ(left->expandedText(), QString::fromUtf8(k.body));
            EXPECT_EQ(left->abbreviation(), QStringLiteral("gone"));
            EXPECT_EQ(left->title(), QStringLiteral("seed title"));
            if (k.ends == Ends::Live) {
                EXPECT_EQ(left->trashedAt(), std::nullopt) << "live, not in Recently Deleted";
            } else {
                EXPECT_EQ(left->trashedAt(), lastTrash) << "in Recently Deleted since the last move there";
            }
            if (!kept)
                kept = left->id();
            EXPECT_EQ(left->id(), kept) << "one snippet, under one id everywhere";
        }
        EXPECT_EQ(filesOf(a), aFiles) << "the computer that trashed or purged wrote nothing more";
        if (!cEdits) {
            EXPECT_EQ(filesOf(c), cFiles) << "a computer with no edit of its own wrote nothing";
        }
        if (kept && purged) {
            EXPECT_EQ(recordsAbout(a, *kept), 0);
            if (!cEdits) {
                EXPECT_EQ(recordsAbout(c, *kept), 0);
            }
        }
        if (k.acts == Acts::EditThenPurge) {
            EXPECT_EQ(filesOf(b), bFiles) << "the editor made nothing new of an edit the purge beat";
        }
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run(k, ++round);
    }
}

// The files of a category's move to the trash on a and of a later edit of one of its snippets on b
// reach c one at a time, in every order: c ends as a and b do, with the category back and its other
// snippet still in Recently Deleted, and nobody writes anything for it. b may move the edited
// snippet to the trash itself afterwards (c may read that before the edit); c may join late,
// reading the edit before it has heard of the category.
TEST(SyncPurgeAndEdit, ACategoryBroughtBackByALaterEditEndsTheSameInEveryOrderOfTheFiles)
{
    struct Case {
        const char* what;
        bool editorTrashesItAfter;
        bool thirdJoinsLate;
    };
    const Case cases[] = {
        {"b moves the edited snippet to the trash afterwards", true, false},
        {"c joins late and reads the category's making among the rest", false, true},
    };
    auto run = [](const Case& k, int round, const std::vector<int>& order) {
        ThreeComputers three(round, '1', '2', '3');
        SyncDevice& a = *three.a;
        SyncDevice& b = *three.b;
        SyncDevice& c = *three.c;
        if (k.thirdJoinsLate)
            c.mirror->stop();
        CategoryEntity* work = a.addCategory(QStringLiteral("work"));
        a.addSnippet(QStringLiteral("gone"), work);
        a.addSnippet(QStringLiteral("other"), work);
        a.save();
        three.settle();
        if (!k.thirdJoinsLate)
            c.mirror->stop();

        a.clock.advance(1'000);
        const QDateTime categoryTrash = a.clock.now();
        for (SnippetEntity* snippet : a.category(QStringLiteral("work"))->activeSnippets())
            snippet->setTrashedAt(categoryTrash);
        a.category(QStringLiteral("work"))->setTrashedAt(categoryTrash);
        a.save();
        a.mirror->exportNow();
        b.clock.advance(8'000);
        b.snippet(QStringLiteral("gone"))->setExpandedText(QStringLiteral("edited on b"));
        b.save();
        b.mirror->exportNow();
        std::optional<QDateTime> editorTrash;
        if (k.editorTrashesItAfter) {
            b.clock.advance(1'000);
            editorTrash = b.clock.now();
            b.snippet(QStringLiteral("gone"))->setTrashedAt(editorTrash);
            b.save();
            b.mirror->exportNow();
        }

        // The files c has not got, each with its writer.
        std::vector<std::pair<SyncDevice*, QString>> files;
        for (SyncDevice* from : {&a, &b})
            for (const QString& name : filesIn(from->ownFolder()))
                if (!QFile::exists(c.folder() + QLatin1Char('/') + from->deviceName + QLatin1Char('/') + name))
                    files.emplace_back(from, name);
        ASSERT_EQ(files.size(), order.size());
        const QStringList aFiles = filesIn(a.ownFolder());
        const QStringList cFiles = filesIn(c.ownFolder());

        c.reopen();
        c.start();
        for (int index : order) {
            const auto& [from, name] = files[static_cast<size_t>(index)];
            QDir().mkpath(c.folder() + QLatin1Char('/') + from->deviceName);
            test::bringInPlace(c.folder() + QLatin1Char('/') + from->deviceName + QLatin1Char('/') + name,
                               readAll(from->ownFolder() + QLatin1Char('/') + name));
            c.mirror->importNow();
        }
        auto check = [&](SyncDevice& device) {
            SCOPED_TRACE(device.name.toStdString());
            CategoryEntity* category = device.category(QStringLiteral("work"));
            SnippetEntity* edited = device.snippet(QStringLiteral("gone"));
            SnippetEntity* other = device.snippet(QStringLiteral("other"));
            ASSERT_TRUE(category && edited && other);
            EXPECT_EQ(category->trashedAt(), std::nullopt) << "the category is back";
            EXPECT_EQ(edited->expandedText(), QStringLiteral("edited on b"));
            EXPECT_EQ(edited->trashedAt(), editorTrash);
            EXPECT_EQ(edited->category(), category);
            EXPECT_EQ(other->trashedAt(), categoryTrash) << "the category's other snippet stays in Recently Deleted";
        };
        check(c);
        three.settle();
        for (SyncDevice* device : three.all()) {
            device->reopen();
            check(*device);
        }
        EXPECT_EQ(filesIn(a.ownFolder()), aFiles) << "the computer that moved the category to the trash wrote nothing more";
        EXPECT_EQ(filesIn(c.ownFolder()), cFiles) << "the third computer wrote nothing";
    };
    int round = 100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int> order{0, 1, 2};
        do {
            SCOPED_TRACE(::testing::PrintToString(order));
            run(k, ++round, order);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}
