// "New Category" is drawn in the accent colour at the foot of the sidebar, and a selected row's
// texts on the accent's fill; the sidebar's fainter texts and the settings list's current page
// stand out too: each reads against what is behind it in every palette, dark ones and pale
// accents included.

#include "LibraryWindowFixture.h"

#include "Foundation/Clock.h"
#include "Library/ContentView.h"
#include "Library/ListRowStyle.h"
#include "Library/SidebarView.h"
#include "Library/SnippetListModel.h"
#include "Library/SnippetRowDelegate.h"
#include "Settings/SettingsNavView.h"
#include "Widgets/NavigationRowDelegate.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QListView>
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

// Where a navigation row's title is drawn, past its symbol, in the list's viewport.
QRect navigationTitleArea(QListView* list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    const int left = NavigationRowDelegate::kInsetHorizontal + NavigationRowDelegate::kPaddingHorizontal + 16
        + NavigationRowDelegate::kSpacing;
    return QRect(rect.left() + left, rect.top() + NavigationRowDelegate::kInsetVertical, rect.width() - left - 12,
                 rect.height() - 2 * NavigationRowDelegate::kInsetVertical);
}

int rowTitled(QListView* list, const QString& title)
{
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == title)
            return row;
    ADD_FAILURE() << "no row " << title.toStdString();
    return 0;
}

// The "Categories" header and "Recently Deleted" while another row is chosen are the sidebar's
// fainter texts; the chosen row's title reads on its mark.
TEST(LibraryAccentText, TheSidebarsFainterTextsRead)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        LibraryWindowFixture f;
        f.category(QStringLiteral("Work"));
        f.open();
        f.settle();
        QListView* list = f.view->sidebar()->listView();
        const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const struct {
            const char* what;
            QRect area;
        } texts[] = {
            {"Categories", list->visualRect(list->model()->index(rowTitled(list, QStringLiteral("Categories")), 0))},
            {"Recently Deleted", navigationTitleArea(list, rowTitled(list, QStringLiteral("Recently Deleted")))},
            {"All Snippets, chosen", navigationTitleArea(list, rowTitled(list, QStringLiteral("All Snippets")))},
        };
        for (const auto& [what, area] : texts)
            EXPECT_GE(textContrast(image, area), 4.5) << what << ", ink " << textInk(image, area).name().toStdString();
        image.save(QDir(artifactsDir()).filePath(QStringLiteral("sidebar-%1.png").arg(QLatin1String(paletteName))));
    }
}

// The settings list marks the page shown: the mark stands out from the list around it (3:1, as
// a mark that is not text must), and the page's name reads on it.
TEST(LibraryAccentText, TheCurrentSettingsPageIsMarkedVisibly)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        LibraryWindowFixture f;
        f.open();
        f.vm().toggleSettings();
        f.settle();
        auto* nav = f.view->findChild<SettingsNavView*>();
        ASSERT_NE(nav, nullptr);
        QListView* list = nav->listView();
        const QImage image = picture(list);
        const QPoint offset = list->viewport()->mapTo(list->parentWidget(), QPoint(0, 0)) - list->geometry().topLeft();
        const int current = rowTitled(list, QStringLiteral("General"));
        const QRect row = list->visualRect(list->model()->index(current, 0)).translated(offset);
        // What is behind the rows: the list's own ground, beside the row's inset.
        const QColor ground = image.pixelColor(row.left() + 2, row.center().y());
        double strongest = 1;
        const QRect inside = row.adjusted(NavigationRowDelegate::kInsetHorizontal, NavigationRowDelegate::kInsetVertical,
                                          -NavigationRowDelegate::kInsetHorizontal, -NavigationRowDelegate::kInsetVertical);
        // The mark, apart from the symbol and the title: the row's padding at its leading edge.
        for (int y = inside.top() + NavigationRowDelegate::kCornerRadius; y <= inside.bottom() - NavigationRowDelegate::kCornerRadius; ++y)
            for (int x = inside.left(); x < inside.left() + NavigationRowDelegate::kPaddingHorizontal; ++x)
                strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), ground));
        EXPECT_GE(strongest, 3.0) << "ground " << ground.name().toStdString();
        const QRect title = navigationTitleArea(list, current).translated(offset);
        EXPECT_GE(textContrast(image, title), 4.5) << "the current page's name, ink " << textInk(image, title).name().toStdString();
        const QRect other = navigationTitleArea(list, rowTitled(list, QStringLiteral("Sound"))).translated(offset);
        EXPECT_GE(textContrast(image, other), 4.5) << "another page's name";
        image.save(QDir(artifactsDir()).filePath(QStringLiteral("settings-list-%1.png").arg(QLatin1String(paletteName))));
    }
}

} // namespace
} // namespace quillmark::test
