#include "support/EngineHarness.h"

#include "Platform/KeyCodes.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace quillmark;
using namespace std::chrono_literals;
using quillmark::test::EngineHarness;

namespace {

// An engine whose index builds wait until the test runs them, in any order it likes.
struct HeldBuilds : EngineHarness {
    HeldBuilds()
    {
        buildIndex = [this](std::function<void()> build) { builds.push_back(std::move(build)); };
        makeEngine();
        engine->startEventTap();
    }

    void runBuild(std::size_t which)
    {
        auto build = std::move(builds.at(which));
        builds.erase(builds.begin() + static_cast<std::ptrdiff_t>(which));
        build();
    }

    // What typing `abbreviation` pastes, or nothing when it does not expand.
    std::optional<QString> expands(const QString& abbreviation)
    {
        log.clear();
        // A space first: no abbreviation holds one, so none spans what was typed before.
        type(QStringLiteral(" ") + abbreviation);
        scheduler.advance(2000ms);
        for (const QString& line : std::as_const(log)) {
            const qsizetype at = line.indexOf(QLatin1String("pasteboard text "));
            if (at >= 0)
                return line.mid(at + 16);
        }
        return std::nullopt;
    }

    std::vector<std::function<void()>> builds;
};

const std::vector<SnippetRecord> kBefore{
    {"sig", "Signature", false, {}},
    {"addr", "Address", false, {}},
    {"gone", "Removed", false, {}},
    {"tel", "Phone", false, {}},
};
// One save: "sig" renamed to "sg", "gone" removed, "new" added, the body of "addr" changed.
const std::vector<SnippetRecord> kAfter{
    {"new", "Added", false, {}},
    {"sg", "Signature", false, {}},
    {"addr", "Address 2", false, {}},
    {"tel", "Phone", false, {}},
};

} // namespace

TEST(SnippetIndexHandover, TypingMatchesTheWholeOldLibraryUntilTheNewIndexIsHandedOverThenOnlyTheNew)
{
    struct Case {
        const char* typed;
        std::optional<QString> whileBuilding;
        std::optional<QString> afterHandover;
    };
    const std::vector<Case> cases{
        {"sig", "Signature", std::nullopt},
        {"sg", std::nullopt, "Signature"},
        {"new", std::nullopt, "Added"},
        {"gone", "Removed", std::nullopt},
        // Its body changed in the same save: the old body with the old index, never the new one
        // before the new abbreviations are matched.
        {"addr", "Address", "Address 2"},
        {"tel", "Phone", "Phone"},
    };
    HeldBuilds h;
    h.records(kBefore);
    ASSERT_EQ(h.builds.size(), 1u) << "the first library's abbreviations are new too";
    h.runBuild(0);
    h.records(kAfter);
    ASSERT_EQ(h.builds.size(), 1u) << "a save that changed abbreviations is built off the caller";
    for (const Case& c : cases)
        EXPECT_EQ(h.expands(QString::fromLatin1(c.typed)), c.whileBuilding) << c.typed << " while the index is built";
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("gone")), QStringLiteral("Removed"));
    h.runBuild(0);
    for (const Case& c : cases)
        EXPECT_EQ(h.expands(QString::fromLatin1(c.typed)), c.afterHandover) << c.typed << " after the hand-over";
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(h.engine->snippets().size(), kAfter.size());
}

TEST(SnippetIndexHandover, TheLatestSaveWinsWhicheverBuildEndsLast)
{
    std::vector<SnippetRecord> third = kAfter;
    third[0].abbreviation = QStringLiteral("newer");
    std::vector<SnippetRecord> bodiesOnly = kBefore;
    bodiesOnly[2].expandedText = QStringLiteral("Kept after all");
    struct Case {
        const char* name;
        std::vector<std::vector<SnippetRecord>> saves; // after kBefore is in place
        std::vector<std::size_t> buildOrder;            // indexes into the builds still held
        std::vector<std::pair<const char*, std::optional<QString>>> expected;
    };
    const std::vector<Case> cases{
        {"two renames, the first build ends last", {kAfter, third}, {1, 0}, {{"newer", "Added"}, {"new", std::nullopt}, {"sig", std::nullopt}}},
        {"two renames in order", {kAfter, third}, {0, 0}, {{"newer", "Added"}, {"new", std::nullopt}}},
        // The second save puts the abbreviations back and is built first; the first one's build,
        // overtaken, must not bring back what the second removed.
        {"a rename undone, built first", {kAfter, bodiesOnly}, {1, 0}, {{"gone", "Kept after all"}, {"sg", std::nullopt}, {"new", std::nullopt}}},
    };
    for (const Case& c : cases) {
        HeldBuilds h;
        h.records(kBefore);
        h.runBuild(0);
        for (const auto& save : c.saves)
            h.records(save);
        for (std::size_t which : c.buildOrder)
            h.runBuild(which);
        ASSERT_TRUE(h.builds.empty()) << c.name;
        for (const auto& [typed, body] : c.expected)
            EXPECT_EQ(h.expands(QString::fromLatin1(typed)), body) << c.name << ": " << typed;
    }
}

// Keys go on arriving on another thread while saves rename every abbreviation, at a library size
// that takes the builder a while: every snapshot the keys see is one whole save, never one older
// than a snapshot seen before, and the last save is what stays. Run under the sanitizer build too.
TEST(SnippetIndexHandover, KeysOnAnotherThreadSeeWholeSavesInOrderWhileIndexesAreBuilt)
{
    constexpr int kSnippets = 20000;
    constexpr int kSaves = 12;
    const auto library = [](int save) {
        std::vector<SnippetRecord> records;
        records.reserve(kSnippets);
        for (int i = 0; i < kSnippets; ++i)
            records.push_back({QStringLiteral("v%1-%2").arg(save).arg(i), QStringLiteral("body %1").arg(i), false, {}});
        return records;
    };
    QThreadPool builder;
    builder.setMaxThreadCount(1);
    EngineHarness h;
    h.buildIndex = [&builder](std::function<void()> build) { builder.start(std::move(build)); };
    h.makeEngine();
    h.records(library(0));
    builder.waitForDone();

    std::atomic<bool> done{false};
    std::atomic<int> snapshots{0};
    std::vector<std::string> faults;
    std::thread keys([&] {
        // Stands for the tap thread: what it reads of the engine is the snapshot and the matching.
        int last = 0;
        const ActiveApplication target = h.target();
        while (!done.load() && faults.size() < 5) {
            h.engine->handleKeyDown({KeyCode::Other, 0, QStringLiteral("q")}, target);
            const std::vector<SnippetRecord> seen = h.engine->snippets();
            const int save = seen.front().abbreviation.section(QLatin1Char('-'), 0, 0).mid(1).toInt();
            const QString prefix = QStringLiteral("v%1-").arg(save);
            if (!std::all_of(seen.begin(), seen.end(), [&](const SnippetRecord& r) { return r.abbreviation.startsWith(prefix); }))
                faults.push_back("a snapshot mixes two saves");
            if (save < last)
                faults.push_back("save " + std::to_string(save) + " seen after save " + std::to_string(last));
            last = save;
            snapshots.fetch_add(1);
        }
    });
    for (int save = 1; save <= kSaves; ++save)
        h.records(library(save));
    builder.waitForDone();
    done.store(true);
    keys.join();
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_GT(snapshots.load(), 0);
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("v%1-%2").arg(kSaves).arg(kSnippets - 1)), QStringLiteral("body %1").arg(kSnippets - 1));
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("v%1-0").arg(kSaves - 1)), std::nullopt);
}
