// The editor built in the light palette and shown after the desktop turned dark looks exactly as
// one built dark: its symbols, framed body, preview and secondary texts follow the palette.

#include "EditorFixture.h"

#include "Editor/EditorBody.h"
#include "support/Pixels.h"
#include "support/RichTextPieces.h"
#include "support/ScopedPalette.h"

#include <QToolButton>
#include <QApplication>
#include <QLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

enum class Shown { plainBody, richBody, preview };

// The pane of `snippet` in its own window, showing the body as asked, laid out.
void settle(QWidget* window);

std::unique_ptr<Pane> showPane(EditorFixture& f, SnippetEntity* snippet, Shown shown)
{
    auto pane = std::make_unique<Pane>(f, snippet);
    if (shown == Shown::preview)
        (*pane)->body()->previewButton()->click();
    settle(pane->view.get());
    return pane;
}

void settle(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->layout())
            w->layout()->activate();
    QApplication::processEvents();
}

TEST(EditorPaletteChange, APaneBuiltLightLooksLikeOneBuiltDarkOnceTheDesktopTurnsDark)
{
    for (const auto& [shown, name] : {std::pair{Shown::plainBody, "plain"}, std::pair{Shown::richBody, "rich"},
                                      std::pair{Shown::preview, "preview"}}) {
        SCOPED_TRACE(name);
        EditorFixture f;
        // The store outlives the fixture: each case has an abbreviation of its own.
        const QString abbreviation = QStringLiteral(";hi-") + QLatin1String(name);
        SnippetEntity* snippet = shown == Shown::plainBody
            ? f.snippet(QStringLiteral("Greeting"), abbreviation, QStringLiteral("Hello {clipboard}"))
            : f.richSnippet(QStringLiteral("Greeting"), abbreviation, rich({{"Hello {clipboard}", {}}}));
        const std::unique_ptr<Pane> turned = showPane(f, snippet, shown);
        const DarkPalette dark;
        settle(turned->view.get());
        const std::unique_ptr<Pane> built = showPane(f, snippet, shown);
        EXPECT_EQ(differingWidgets(turned->view.get(), built->view.get()), QStringList());
        saveScreenshot(turned->view.get(), QStringLiteral("editor-%1-turned-dark").arg(QLatin1String(name)));
    }
}

} // namespace
} // namespace quillmark::test
