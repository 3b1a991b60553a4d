#include "Library/EditorState.h"
#include "Library/NavigationGuard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;

namespace {

struct GuardFixture {
    EditorState state;
    NavigationGuard guard{state};
    std::vector<QString> log;
    std::unique_ptr<QObject> editor = std::make_unique<QObject>();
    // False: the editor refuses the save and stays dirty, as it does over its limits or when the
    // store fails the write.
    bool saveTakes = true;

    GuardFixture()
    {
        state.setSaveAction(editor.get(), [this] {
            log.push_back(QStringLiteral("save"));
            if (saveTakes)
                state.setDirty(false);
        });
    }
    std::function<void()> navigation(const QString& name)
    {
        return [this, name] { log.push_back(name); };
    }
};

} // namespace

TEST(NavigationGuard, cleanEditorLetsNavigationRunAtOnce)
{
    GuardFixture f;
    QSignalSpy asking(&f.guard, &NavigationGuard::askingChanged);
    EXPECT_TRUE(f.guard.guardNavigation(f.navigation("go")));
    EXPECT_EQ(f.log, (std::vector<QString>{"go"}));
    EXPECT_FALSE(f.guard.isAsking());
    EXPECT_EQ(asking.count(), 0);
}

TEST(NavigationGuard, answersOfTheAlert)
{
    struct Case {
        const char* name;
        void (NavigationGuard::*answer)();
        std::vector<QString> log;
        bool dirtyAfter;
        bool saveTakes = true;
    };
    const Case cases[] = {
        {"save runs the save before the navigation", &NavigationGuard::save, {"save", "go"}, false},
        {"a refused save keeps the editor and drops the navigation", &NavigationGuard::save, {"save"}, true, false},
        {"discard cleans and navigates without saving", &NavigationGuard::discard, {"go"}, false},
        {"cancel runs nothing and keeps the edits", &NavigationGuard::cancel, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardFixture f;
        f.saveTakes = c.saveTakes;
        f.state.setDirty(true);
        EXPECT_FALSE(f.guard.guardNavigation(f.navigation("go")));
        EXPECT_TRUE(f.guard.isAsking());
        EXPECT_TRUE(f.log.empty()) << "held back until answered";
        (f.guard.*c.answer)();
        EXPECT_EQ(f.log, c.log);
        EXPECT_EQ(f.state.isDirty(), c.dirtyAfter);
        EXPECT_FALSE(f.guard.isAsking());
        EXPECT_FALSE(f.guard.hasPendingAction());
    }
}

TEST(NavigationGuard, aLaterNavigationReplacesTheHeldOne)
{
    GuardFixture f;
    f.state.setDirty(true);
    f.guard.guardNavigation(f.navigation("first"));
    f.guard.guardNavigation(f.navigation("second"));
    f.guard.discard();
    EXPECT_EQ(f.log, (std::vector<QString>{"second"}));
}

TEST(NavigationGuard, staleSaveActionOfAGoneEditorDoesNothing)
{
    GuardFixture f;
    f.state.setDirty(true);
    f.editor.reset(); // the editor left the screen without clearing the flag
    EXPECT_FALSE(f.state.hasSaveAction());
    f.guard.guardNavigation(f.navigation("go"));
    EXPECT_TRUE(f.guard.isAsking()) << "a dirty flag left behind still asks";
    f.guard.save();
    EXPECT_EQ(f.log, (std::vector<QString>{"go"})) << "no save through a dead editor";
}

TEST(NavigationGuard, navigationThatAsksAgainReopensTheAlert)
{
    // A failed save leaves the editor dirty; a navigation that itself goes through the guard must
    // be able to ask again rather than being swallowed by the closing alert.
    EditorState state;
    NavigationGuard guard(state);
    state.setDirty(true);
    int ran = 0;
    guard.guardNavigation([&] { guard.guardNavigation([&] { ++ran; }); });
    guard.save(); // no save action: still dirty
    EXPECT_TRUE(guard.isAsking());
    guard.discard();
    EXPECT_EQ(ran, 1);
}

TEST(EditorState, observersHearBeforeAndAfterAChange)
{
    EditorState state;
    std::vector<QString> events;
    QObject::connect(&state, &EditorState::isDirtyWillChange, [&](bool v) {
        events.push_back(QStringLiteral("will %1 (now %2)").arg(v).arg(state.isDirty()));
    });
    QObject::connect(&state, &EditorState::isDirtyChanged, [&](bool v) { events.push_back(QStringLiteral("did %1").arg(v)); });
    state.setDirty(true);
    state.setDirty(true);
    EXPECT_EQ(events, (std::vector<QString>{"will 1 (now 0)", "did 1"}));
}
