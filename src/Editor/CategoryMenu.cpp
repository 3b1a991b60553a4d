#include "Editor/CategoryMenu.h"

#include "Editor/EditorStyle.h"
#include "Store/CategoryEntity.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace quillmark::CategoryMenu {

namespace {

QIcon dot(const QColor& color)
{
    QPixmap pixmap(20, 20);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    return QIcon(pixmap);
}

} // namespace

void fill(QComboBox* menu, const std::vector<CategoryEntity*>& categories, CategoryEntity* selected, bool withDots)
{
    const QSignalBlocker blocker(menu);
    menu->clear();
    menu->addItem(QStringLiteral("None"), QVariant::fromValue(static_cast<void*>(nullptr)));
    for (CategoryEntity* category : categories) {
        const QString name = category->name().value_or(QStringLiteral("Unnamed"));
        const QVariant value = QVariant::fromValue(static_cast<void*>(category));
        if (withDots)
            menu->addItem(dot(EditorStyle::categoryColor(category->colorHex(), menu->palette())), name, value);
        else
            menu->addItem(name, value);
    }
    select(menu, selected);
}

CategoryEntity* categoryAt(const QComboBox* menu, int index)
{
    if (index < 0 || index >= menu->count())
        return nullptr;
    return static_cast<CategoryEntity*>(menu->itemData(index).value<void*>());
}

void select(QComboBox* menu, CategoryEntity* category)
{
    const QSignalBlocker blocker(menu);
    for (int i = 0; i < menu->count(); ++i) {
        if (categoryAt(menu, i) == category) {
            menu->setCurrentIndex(i);
            return;
        }
    }
    menu->setCurrentIndex(0);
}

} // namespace quillmark::CategoryMenu
