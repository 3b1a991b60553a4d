#include "Widgets/ButtonStyle.h"
#include "Widgets/TextStyle.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

TEST(ButtonStyle, AProminentButtonIsAccentFilledAndDisabledStillLooksLikeAButton)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette scoped(dark ? ScopedPalette::dark() : QApplication::palette());
        const QPalette palette = QApplication::palette();
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Create"), &window);
        ButtonStyle::makeProminent(button);
        button->move(20, 20);
        button->resize(button->sizeHint());
        window.resize(160, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The middle of the left edge (the corners are round) and a strip above the label.
        const auto outline = [&](const QImage& image) { return averageColor(image, QRect(0, image.height() / 2 - 2, 1, 4)); };
        const auto fill = [&](const QImage& image) { return averageColor(image, QRect(6, 2, image.width() - 12, 2)); };
        const QImage enabled = picture(button);
        EXPECT_LE(colorDistance(fill(enabled), TextStyle::accentFill(palette)), 8);

        button->setEnabled(false);
        const QImage disabled = picture(button);
        EXPECT_GE(colorDistance(outline(disabled), palette.color(QPalette::Window)), 30) << "an outline shows where the button is";
        EXPECT_GE(colorDistance(fill(disabled), TextStyle::accentFill(palette)), 60) << "no accent: it cannot be pressed";
        EXPECT_EQ(button->size(), button->sizeHint()) << "the same size in both states";
        disabled.save(artifactsDir() + (dark ? QStringLiteral("/prominent-button-disabled-dark.png")
                                             : QStringLiteral("/prominent-button-disabled.png")));
    }
}

// A label in a colour of its own (white on the accent, red, the accent) reads on what the style
// really paints behind it: the accent's fill, the button's face, in every palette.
TEST(ButtonStyle, ALabelOfItsOwnColourReadsOnTheFaceBehindIt)
{
    struct Case {
        const char* name;
        QString label;
        std::function<void(QPushButton*)> style;
        std::function<bool(const QColor&)> keepsItsHue;
    };
    const Case cases[] = {
        {"prominent", QStringLiteral("Create"), [](QPushButton* b) { ButtonStyle::makeProminent(b); }, [](const QColor&) { return true; }},
        {"destructive", QStringLiteral("Delete"), [](QPushButton* b) { ButtonStyle::makeDestructive(b); },
         [](const QColor& ink) { return ink.red() > ink.blue() && ink.red() > ink.green(); }},
        {"accent-label", QStringLiteral("Save"), [](QPushButton* b) { ButtonStyle::setLabelColor(b, TextStyle::accent); },
         [](const QColor& ink) { return ink.blue() > ink.red(); }},
    };
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette scoped(given);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QWidget window;
            auto* button = new QPushButton(c.label, &window);
            button->setAutoDefault(false);
            c.style(button);
            button->move(20, 20);
            button->resize(button->sizeHint());
            window.resize(160, 80);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QImage image = picture(button);
            const QRect label = centredLabelArea(image, button, c.label);
            const QColor ink = labelInk(image, label);
            EXPECT_GE(labelContrast(image, label), 4.5) << "ink " << ink.name().toStdString();
            EXPECT_TRUE(c.keepsItsHue(ink)) << "ink " << ink.name().toStdString();
            image.save(QStringLiteral("%1/button-%2-%3.png").arg(artifactsDir(), QLatin1String(c.name), QLatin1String(paletteName)));
        }
    }
}

} // namespace
} // namespace quillmark::test
