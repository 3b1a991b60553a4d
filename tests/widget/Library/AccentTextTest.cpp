// "New Category" is drawn in the accent colour at the foot of the sidebar; it reads against the
// sidebar in every palette, dark ones and pale accents included.

#include "LibraryWindowFixture.h"

#include "Library/ContentView.h"
#include "Library/SidebarView.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

TEST(LibraryAccentText, NewCategoryReadsAgainstTheSidebarInEveryPalette)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        LibraryWindowFixture f;
        f.open();
        QPushButton* button = f.view->findChild<SidebarView*>()->newCategoryButton();
        ASSERT_NE(button, nullptr);
        const QImage image = picture(button);
        // The words only, past the symbol in front of them.
        const int textStart = button->iconSize().width() + 16;
        const QRect words(textStart, 0, image.width() - textStart, image.height());
        const QColor ink = textInk(image, words);
        EXPECT_GE(textContrast(image, words), 4.5) << "ink " << ink.name().toStdString();
        EXPECT_GT(ink.blue(), ink.red()) << "still the accent's hue";
    }
}

} // namespace
} // namespace quillmark::test
