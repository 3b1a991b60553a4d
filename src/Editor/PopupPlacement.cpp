#include "Editor/PopupPlacement.h"
#include "Widgets/OnScreen.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quillmark {

void popUpBelow(QWidget* popup, QWidget* anchor)
{
    QPoint position = anchor->mapToGlobal(QPoint(anchor->width() / 2 - popup->width() / 2, anchor->height() + 2));
    if (QScreen* screen = anchor->screen()) {
        const QRect available = OnScreen::availableArea(screen);
        position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - popup->width())));
        if (position.y() + popup->height() > available.bottom())
            position.setY(std::max(available.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height() - 2));
    }
    popup->move(position);
    popup->show();
}

} // namespace quillmark
