#include "Widgets/ButtonStyle.h"
#include "Widgets/TextStyle.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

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
        EXPECT_LE(colorDistance(fill(enabled), TextStyle::accent(palette)), 8);

        button->setEnabled(false);
        const QImage disabled = picture(button);
        EXPECT_GE(colorDistance(outline(disabled), palette.color(QPalette::Window)), 30) << "an outline shows where the button is";
        EXPECT_GE(colorDistance(fill(disabled), TextStyle::accent(palette)), 60) << "no accent: it cannot be pressed";
        EXPECT_EQ(button->size(), button->sizeHint()) << "the same size in both states";
        disabled.save(artifactsDir() + (dark ? QStringLiteral("/prominent-button-disabled-dark.png")
                                             : QStringLiteral("/prominent-button-disabled.png")));
    }
}

} // namespace
} // namespace quillmark::test
