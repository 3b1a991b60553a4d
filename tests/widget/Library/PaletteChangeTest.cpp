// The library window built in the light palette and shown after the desktop turned dark looks
// exactly as one built dark: sidebar, list, empty state and their symbols follow the palette.

#include "LibraryWindowFixture.h"

#include "support/Pixels.h"
#include "support/ScopedPalette.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillmark::test {
namespace {

TEST(LibraryPaletteChange, AWindowBuiltLightLooksLikeOneBuiltDarkOnceTheDesktopTurnsDark)
{
    struct Case {
        const char* name;
        std::function<void(LibraryWindowFixture&)> seed;
    };
    const std::vector<Case> cases = {
        {"empty", [](LibraryWindowFixture&) {}},
        {"filled",
         [](LibraryWindowFixture& f) {
             CategoryEntity* work = f.category(QStringLiteral("Work"));
             f.snippet(QStringLiteral("Greeting"), QStringLiteral(";hi"), QStringLiteral("Hello"), work);
             f.snippet(QStringLiteral("Signature"), QStringLiteral(";sig"), QStringLiteral("Best, Ann"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto open = [&] {
            auto f = std::make_unique<LibraryWindowFixture>();
            c.seed(*f);
            f->open();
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
