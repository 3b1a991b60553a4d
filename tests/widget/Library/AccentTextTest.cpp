// "New Category" is drawn in the accent colour at the foot of the sidebar, and a selected row's
// texts on the accent's fill; each reads against what is behind it in every palette, dark ones
// and pale accents included.

#include "LibraryWindowFixture.h"

#include "Foundation/Clock.h"
#include "Library/ContentView.h"
#include "Library/ListRowStyle.h"
#include "Library/SidebarView.h"
#include "Library/SnippetListModel.h"
#include "Library/SnippetRowDelegate.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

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

// The selection is filled with the accent, fainter while the window is not the active one; the
// row's title, its abbreviation on the chip and its secondary and tertiary details read on it.
TEST(LibraryAccentText, ASelectedRowsTextsReadOnTheSelectionFocusedOrNot)
{
    TestClock clock;
    SnippetRowDelegate delegate(clock);
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Monthly Report Email"));
    item->setData(QStringLiteral("mre"), SnippetListModel::AbbreviationRole);
    item->setData(QStringLiteral("Work"), SnippetListModel::CategoryNameRole);
    item->setData(QColor(0x4A, 0x90, 0xD9), SnippetListModel::CategoryColorRole);
    item->setData(clock.now().addSecs(-7200), SnippetListModel::UpdatedAtRole);
    model.appendRow(item);
    const QModelIndex index = model.index(0, 0);
    for (const auto& [paletteName, palette] : ScopedPalette::accentTestPalettes()) {
        for (const bool focused : {true, false}) {
            SCOPED_TRACE(paletteName);
            SCOPED_TRACE(focused ? "focused" : "unfocused");
            QStyleOptionViewItem option;
            option.palette = palette;
            option.font = QApplication::font();
            option.state = QStyle::State_Enabled | QStyle::State_Selected;
            if (focused)
                option.state |= QStyle::State_Active | QStyle::State_HasFocus;
            option.rect = QRect(QPoint(0, 0), QSize(320, delegate.sizeHint(option, index).height()));
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(palette.color(QPalette::Base));
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
            painter.end();
            const QRect content = ListRowStyle::contentRect(ListRowStyle::rowRect(option));
            const int titleHeight = content.height() / 2;
            const struct {
                const char* what;
                QRect area;
            } texts[] = {
                {"title", QRect(content.left(), content.top(), content.width() / 2, titleHeight)},
                {"abbreviation", QRect(content.right() - content.width() / 8, content.top(), content.width() / 8, titleHeight)},
                {"category", QRect(content.left() + 12, content.top() + titleHeight, content.width() / 6, content.height() - titleHeight)},
                {"time", QRect(content.right() - content.width() / 4, content.top() + titleHeight, content.width() / 4,
                               content.height() - titleHeight)},
            };
            for (const auto& [what, area] : texts) {
                const QColor ink = textInk(image, area);
                EXPECT_GE(textContrast(image, area), 4.5) << what << ", ink " << ink.name().toStdString();
            }
            image.save(QStringLiteral("%1/selected-row-%2-%3.png")
                           .arg(artifactsDir(), QLatin1String(paletteName), focused ? QStringLiteral("focused") : QStringLiteral("unfocused")));
        }
    }
}

} // namespace
} // namespace quillmark::test
