#include "Settings/SettingsNavView.h"

#include "Widgets/NavigationRowDelegate.h"
#include "Widgets/SymbolIcon.h"

#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quillmark {

SettingsNavView::SettingsNavView(QWidget* parent)
    : QWidget(parent), m_list(new QListView(this)), m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("settingsNavView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Settings"), this);
    title->setObjectName(QStringLiteral("columnTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setContentsMargins(14, 10, 8, 6);
    layout->addWidget(title);

    for (SettingsSection section : allSettingsSections()) {
        auto* item = new QStandardItem(SymbolIcon::icon(symbolName(section)), rawValue(section));
        item->setEditable(false);
        item->setData(false, NavigationRowDelegate::HighlightedRole);
        m_model->appendRow(item);
    }
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NavigationRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto sections = allSettingsSections();
        if (index.row() >= 0 && index.row() < int(sections.size()))
            emit sectionClicked(sections[std::size_t(index.row())]);
    });
    setSelected(std::nullopt);
}

void SettingsNavView::setSelected(std::optional<SettingsSection> section)
{
    m_selected = section;
    const auto sections = allSettingsSections();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row)->setData(section && sections[std::size_t(row)] == *section,
                                    NavigationRowDelegate::HighlightedRole);
}

} // namespace quillmark
