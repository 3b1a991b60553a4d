#include "Widgets/SymbolIcon.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

QColor ink(const QIcon& icon, QIcon::Mode mode)
{
    const QColor color = inkOf(icon.pixmap(16, mode).toImage());
    EXPECT_TRUE(color.isValid()) << "the symbol has pixels";
    return color;
}

TEST(SymbolIcon, SymbolsAreDrawnInThePalettesTextColoursAndFollowAChangedPalette)
{
    // Built once, before the palette changes: a palette switched while the application runs is
    // followed at the next paint.
    std::vector<std::pair<QString, QIcon>> icons;
    for (const char* name : {"trash", "plus", "gear", "text.alignleft", "textformat"}) {
        icons.emplace_back(QString::fromLatin1(name), SymbolIcon::icon(QString::fromLatin1(name)));
        ASSERT_FALSE(icons.back().second.isNull()) << name << ": the icon theme has it";
    }
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette scoped(dark ? ScopedPalette::dark() : QApplication::palette());
        const QPalette palette = QApplication::palette();
        for (const auto& [name, icon] : icons) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_LE(colorDistance(ink(icon, QIcon::Normal), palette.color(QPalette::WindowText)), 8);
            EXPECT_LE(colorDistance(ink(icon, QIcon::Selected), palette.color(QPalette::HighlightedText)), 8);
            EXPECT_LE(colorDistance(ink(icon, QIcon::Disabled), palette.color(QPalette::Disabled, QPalette::WindowText)), 8);
            EXPECT_GE(colorDistance(ink(icon, QIcon::Normal), palette.color(QPalette::Window)), 96)
                << "legible on the window's background";
        }
    }
}

} // namespace
} // namespace quillmark::test
