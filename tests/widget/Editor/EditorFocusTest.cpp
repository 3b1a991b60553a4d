// The snippet editor's controls show the keyboard's focus in every look: among them the two
// segments of the body's mode, where the ring of one lies on the other, raised in a tone near
// the ring's own.

#include "EditorFixture.h"

#include "Editor/SnippetEditorView.h"
#include "support/FocusChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

TEST(EditorFocus, EveryControlOfThePaneShowsTheFocusInEveryLook)
{
    struct Look {
        const char* name;
        QPalette palette;
        double fontScale;
    };
    const Look looks[] = {{"default", QApplication::palette(), 1.0},
                          {"dark", ScopedPalette::dark(), 1.0},
                          {"darker", ScopedPalette::darker(), 1.0},
                          {"larger-font-dark", ScopedPalette::dark(), 1.5}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        ScopedPalette palette(look.palette);
        ScopedFont font(ScopedFont::scaled(look.fontScale));
        EditorFixture f;
        Pane pane(f, f.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hello there")));
        pane->resize(720, 560);
        pane->show();
        QApplication::processEvents();
        const QStringList unfocused = focusFaults(pane.view.get());
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace quillmark::test
