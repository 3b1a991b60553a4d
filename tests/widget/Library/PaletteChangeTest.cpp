// The library window built in the light palette and shown after the desktop turned dark looks
// exactly as one built dark: sidebar, list, empty state and their symbols follow the palette.

#include "LibraryWindowFixture.h"

#include "support/Pixels.h"
#include "support/ScopedPalette.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace quillmark::test {
namespace {

TEST(LibraryPaletteChange, AWindowBuiltLightLooksLikeOneBuiltDarkOnceTheDesktopTurnsDark)
{
    struct Case {
        const char* name;
        bool filled;
        bool twoSelected; // the bulk edit panel in the detail column
    };
    for (const Case& c : {Case{"empty", false, false}, Case{"filled", true, false}, Case{"bulk-edit", true, true}}) {
        SCOPED_TRACE(c.name);
        const auto open = [&] {
            auto f = std::make_unique<LibraryWindowFixture>();
            std::vector<SnippetEntity*> snippets;
            if (c.filled) {
                CategoryEntity* work = f->category(QStringLiteral("Work"));
                snippets.push_back(f->snippet(QStringLiteral("Greeting"), QStringLiteral(";hi"), QStringLiteral("Hello"), work));
                snippets.push_back(f->snippet(QStringLiteral("Signature"), QStringLiteral(";sig"), QStringLiteral("Best, Ann")));
            }
            f->open();
            if (c.twoSelected)
                f->vm().requestListSelection(QSet<SnippetEntity*>(snippets.begin(), snippets.end()));
            f->settle();
            return f;
        };
        const std::unique_ptr<LibraryWindowFixture> turned = open();
        const DarkPalette dark;
        turned->settle();
        const std::unique_ptr<LibraryWindowFixture> built = open();
        // The window shown last is the active one: its focused field would show a focus frame.
        for (QWidget* window : {turned->window.get(), built->window.get()}) {
            if (QWidget* focused = window->focusWidget())
                focused->clearFocus();
        }
        QApplication::processEvents();
        EXPECT_EQ(differingWidgets(turned->window.get(), built->window.get()), QStringList());
        turned->screenshot(QStringLiteral("library-%1-turned-dark").arg(QLatin1String(c.name)));
    }
}

} // namespace
} // namespace quillmark::test
