// The panes the library window shows while there is nothing to list or to edit, at the window's
// default size with a font half as large again, light and dark: every title, line and button
// shows whole, wrapped where the column is narrow.

#include "LibraryWindowFixture.h"

#include "Library/TrashListView.h"
#include "Library/SnippetListView.h"
#include "Store/CloudEvent.h"
#include "Widgets/EmptyStateView.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

void setSyncing(PersistenceController& persistence)
{
    CloudEvent event;
    event.type = CloudEvent::import;
    persistence.handleCloudKitEvent({{CloudEvent::userInfoKey, QVariant::fromValue(event)}});
    waitUntil([&] { return persistence.isSyncing(); });
}

struct PaneCase {
    const char* name;
    // Seeds the store before the window opens.
    std::function<void(LibraryWindowFixture&)> seed;
    // Brings the window to the pane.
    std::function<void(LibraryWindowFixture&)> go;
    // The empty states that must be on screen there.
    std::function<std::vector<EmptyStateView*>(LibraryWindowFixture&)> shown;
};

std::vector<PaneCase> paneCases()
{
    const auto none = [](LibraryWindowFixture&) {};
    return {
        {"no-snippets", none, none,
         [](LibraryWindowFixture& f) {
             return std::vector<EmptyStateView*>{f.view->snippetList()->emptyState(),
                                                 f.view->findChild<EmptyStateView*>(QStringLiteral("emptyDetail"))};
         }},
        {"syncing", none, [](LibraryWindowFixture& f) { setSyncing(*f.persistence); },
         [](LibraryWindowFixture& f) { return std::vector<EmptyStateView*>{f.view->snippetList()->emptyState()}; }},
        {"no-match", [](LibraryWindowFixture& f) { f.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hi")); },
         [](LibraryWindowFixture& f) { f.view->searchField()->setText(QStringLiteral("nothing like it")); },
         [](LibraryWindowFixture& f) { return std::vector<EmptyStateView*>{f.view->snippetList()->emptyState()}; }},
        {"recently-deleted-empty", none, [](LibraryWindowFixture& f) { f.vm().showRecentlyDeleted(); },
         [](LibraryWindowFixture& f) {
             return std::vector<EmptyStateView*>{f.view->trashList()->emptyState(),
                                                 f.view->findChild<EmptyStateView*>(QStringLiteral("trashPlaceholder"))};
         }},
        {"recently-deleted-nothing-chosen",
         [](LibraryWindowFixture& f) {
             f.persistence->trashSnippets({f.snippet(QStringLiteral("Old farewell"), QStringLiteral(";bye"), QStringLiteral("Bye"))});
         },
         [](LibraryWindowFixture& f) { f.vm().showRecentlyDeleted(); },
         [](LibraryWindowFixture& f) {
             return std::vector<EmptyStateView*>{f.view->findChild<EmptyStateView*>(QStringLiteral("trashPlaceholder"))};
         }},
    };
}

TEST(EmptyPanes, EveryTextAndButtonShowsWholeAtALargerFont)
{
    struct Look {
        const char* name;
        QFont font;
        QPalette palette;
    };
    // Half as large again as the tests' font, and as a desktop's usual 10 points.
    const Look looks[] = {{"larger-font", ScopedFont::scaled(1.5), QApplication::palette()},
                          {"larger-font-dark", ScopedFont::scaled(1.5), ScopedPalette::darker()},
                          {"15-points-dark", ScopedFont::sized(15), ScopedPalette::darker()}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        ScopedFont font(look.font);
        ScopedPalette scoped(look.palette);
        for (const PaneCase& c : paneCases()) {
            SCOPED_TRACE(c.name);
            LibraryWindowFixture f;
            c.seed(f);
            f.open();
            c.go(f);
            f.settle();
            for (EmptyStateView* empty : c.shown(f)) {
                ASSERT_NE(empty, nullptr);
                EXPECT_TRUE(empty->isVisible()) << empty->titleLabel()->text().toStdString();
            }
            const QStringList faults = layoutFaults(f.window.get());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            f.screenshot(QStringLiteral("empty-pane-%1-%2").arg(QLatin1String(c.name), QLatin1String(look.name)));
            const QStringList unfocused = focusFaults(f.window.get());
            EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        }
    }
}

} // namespace
} // namespace quillmark::test
