// A text's tone is kept as the palette around it changes, however it changes; restyling a text
// replaces its tone rather than adding a second one that fights the first.

#include "Widgets/PaletteFollower.h"
#include "Widgets/TextStyle.h"
#include "support/ScopedPalette.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

struct StyledLabel {
    QWidget window;
    QLabel* label = new QLabel(QStringLiteral("Footer"), &window);

    StyledLabel() { TextStyle::apply(label, TextStyle::Style::caption, TextStyle::Tone::secondary); }
    QColor text() const { return label->palette().color(QPalette::WindowText); }
};

QPalette withText(QPalette palette, const QColor& text)
{
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(TextStyle, ATonedTextFollowsEveryKindOfPaletteChange)
{
    const QColor red(0xC0, 0x20, 0x20);
    struct Case {
        const char* change;
        std::function<void(StyledLabel&)> apply;
        QColor expectedText; // the window text colour the tone is made of afterwards
    };
    const QColor darkText = ScopedPalette::dark().color(QPalette::WindowText);
    const std::vector<Case> cases = {
        {"the window's palette", [](StyledLabel& f) { f.window.setPalette(ScopedPalette::dark()); }, darkText},
        {"the window's text colour alone", [&](StyledLabel& f) { f.window.setPalette(withText(f.window.palette(), red)); }, red},
        {"a new parent", [](StyledLabel& f) {
             auto* other = new QWidget(&f.window);
             other->setPalette(ScopedPalette::dark());
             f.label->setParent(other);
         }, darkText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        StyledLabel f;
        c.apply(f);
        QApplication::processEvents();
        EXPECT_EQ(f.text().rgb(), c.expectedText.rgb()) << "the tone is made of the new text colour";
        EXPECT_EQ(f.text(), TextStyle::color(TextStyle::Tone::secondary, PaletteFollower::inherited(f.label)));
    }
}

TEST(TextStyle, ATonedTextFollowsTheApplicationsTextColour)
{
    const QColor red(0xC0, 0x20, 0x20);
    StyledLabel f;
    // Only the text colour changes: nothing else of the label's own palette does.
    ScopedPalette scoped(withText(QApplication::palette(), red));
    QApplication::processEvents();
    EXPECT_EQ(f.text(), TextStyle::color(TextStyle::Tone::secondary, withText(QPalette(), red)));
}

TEST(TextStyle, RestylingReplacesTheTone)
{
    StyledLabel f;
    TextStyle::apply(f.label, TextStyle::Style::body, TextStyle::Tone::primary);
    f.window.setPalette(ScopedPalette::dark());
    QApplication::processEvents();
    EXPECT_EQ(f.text(), ScopedPalette::dark().color(QPalette::WindowText)) << "primary, as last applied";
}

} // namespace
} // namespace quillmark::test
