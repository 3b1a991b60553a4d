#include "Library/SidebarView.h"

#include "Library/ContentViewModel.h"
#include "Library/SidebarModel.h"
#include "Widgets/NavigationRowDelegate.h"
#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

QPushButton* bottomBarButton(const QString& text, const QString& symbol, TextStyle::Tone tone, bool accent,
                             int paddingTop, int paddingBottom, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setText(text);
    button->setIcon(SymbolIcon::icon(symbol));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFont(TextStyle::font(TextStyle::Style::subheadline, button->font()));
    const Tint color = [tone, accent](const QPalette& palette) {
        return accent ? TextStyle::accentText(palette) : TextStyle::color(tone, palette);
    };
    TextStyle::setTextColor(button, color, {QPalette::ButtonText, QPalette::WindowText});
    PaletteFollower::setStyleSheet(button, [=](const QPalette& palette) {
        return QStringLiteral("QPushButton { text-align: left; padding: %1px 12px %2px 12px; border: none; color: %3; }"
                              "QPushButton:disabled { color: %4; }")
            .arg(paddingTop)
            .arg(paddingBottom)
            .arg(color(palette).name(QColor::HexArgb), palette.color(QPalette::Disabled, QPalette::ButtonText).name(QColor::HexArgb));
    });
    return button;
}

} // namespace

int SidebarView::widthForFixedRows() const
{
    int width = 0;
    for (const QString& title : {QStringLiteral("All Snippets"), QStringLiteral("Recently Deleted")})
        width = std::max(width, NavigationRowDelegate::widthToShow(title, m_list->font()));
    return width + 2 * m_list->frameWidth();
}

SidebarView::SidebarView(ContentViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_list(new QListView(this)), m_model(new SidebarModel(viewModel, this))
{
    setObjectName(QStringLiteral("librarySidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_list->setModel(m_model);
    m_list->setItemDelegate(new NavigationRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(false);
    layout->addWidget(m_list, 1);

    m_newCategory = bottomBarButton(QStringLiteral("New Category"), QStringLiteral("plus"), TextStyle::Tone::primary,
                                    true, 8, 8, this);
    m_newCategory->setObjectName(QStringLiteral("newCategoryButton"));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_settings = bottomBarButton(QStringLiteral("Settings"), QStringLiteral("gear"), TextStyle::Tone::secondary, false,
                                 8, 10, this);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    layout->addWidget(m_newCategory);
    layout->addWidget(divider);
    layout->addWidget(m_settings);

    connect(m_newCategory, &QPushButton::clicked, this, [this] { m_viewModel.newCategory(); });
    auto enableNewCategory = [this] { m_newCategory->setEnabled(m_viewModel.isLibraryOpen()); };
    enableNewCategory();
    connect(&m_viewModel, &ContentViewModel::navigationChanged, this, enableNewCategory);
    connect(m_settings, &QPushButton::clicked, this, [this] { m_viewModel.toggleSettings(); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_list->indexAt(position);
        CategoryEntity* category = index.isValid() ? m_model->categoryAt(index.row()) : nullptr;
        if (!category)
            return;
        QMenu* menu = createCategoryMenu(category, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });
}

void SidebarView::activateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    switch (m_model->kindAt(row)) {
    case SidebarModel::RowKind::allSnippets:
        m_viewModel.selectAllSnippets();
        break;
    case SidebarModel::RowKind::category:
        m_viewModel.selectCategory(m_model->categoryAt(row));
        break;
    case SidebarModel::RowKind::trash:
        m_viewModel.showRecentlyDeleted();
        break;
    case SidebarModel::RowKind::header:
    case SidebarModel::RowKind::gap:
        break;
    }
}

QMenu* SidebarView::createCategoryMenu(CategoryEntity* category, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* edit = menu->addAction(QStringLiteral("Edit Category"));
    edit->setObjectName(QStringLiteral("editCategoryAction"));
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete Category"));
    remove->setObjectName(QStringLiteral("deleteCategoryAction"));
    // The destructive entry reads in red where the style lets an action carry its own colour.
    remove->setProperty("destructive", true);
    connect(edit, &QAction::triggered, this, [this, category] { m_viewModel.editCategory(category); });
    connect(remove, &QAction::triggered, this, [this, category] { m_viewModel.requestDeleteCategory(category); });
    return menu;
}

} // namespace quillmark
