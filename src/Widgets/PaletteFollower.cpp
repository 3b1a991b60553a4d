#include "Widgets/PaletteFollower.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace quillmark {

PaletteFollower::PaletteFollower(QWidget* widget) : QObject(widget)
{
    widget->installEventFilter(this);
    watchParent();
}

void PaletteFollower::follow(QWidget* widget, const QString& purpose, std::function<void()> restyle)
{
    const QString name = QStringLiteral("paletteFollower:") + purpose;
    auto* follower = widget->findChild<PaletteFollower*>(name, Qt::FindDirectChildrenOnly);
    if (!follower) {
        follower = new PaletteFollower(widget);
        follower->setObjectName(name);
    }
    follower->m_next = std::move(restyle);
    follower->restyle();
}

QPalette PaletteFollower::inherited(const QWidget* widget)
{
    // A widget with a style sheet, or inside one, takes the application's palette.
    const QWidget* parent = widget->isWindow() || widget->testAttribute(Qt::WA_StyleSheet) ? nullptr : widget->parentWidget();
    if (parent && !parent->testAttribute(Qt::WA_StyleSheet))
        return parent->palette();
    return QApplication::palette(widget);
}

void PaletteFollower::setStyleSheet(QWidget* widget, std::function<QString(const QPalette&)> sheet)
{
    follow(widget, QStringLiteral("styleSheet"), [widget, sheet = std::move(sheet)] {
        // A new style sheet polishes the widget again, which changes its palette once more.
        const QString text = sheet(inherited(widget));
        if (widget->styleSheet() != text)
            widget->setStyleSheet(text);
    });
}

QWidget* PaletteFollower::widget() const
{
    return static_cast<QWidget*>(parent());
}

void PaletteFollower::watchParent()
{
    if (m_parent)
        m_parent->removeEventFilter(this);
    m_parent = widget()->parentWidget();
    if (m_parent)
        m_parent->installEventFilter(this);
}

bool PaletteFollower::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == widget()) {
        if (type == QEvent::ParentChange)
            watchParent();
        if (type == QEvent::PaletteChange || type == QEvent::ParentChange)
            restyle();
    } else if (watched == m_parent && type == QEvent::PaletteChange) {
        restyle();
    }
    return false;
}

void PaletteFollower::restyle()
{
    // Setting the colours changes the palette once more; a restyle that replaces this follower's
    // own runs once it has returned.
    if (m_restyling)
        return;
    m_restyling = true;
    do {
        if (m_next)
            m_restyle = std::exchange(m_next, {});
        m_restyle();
    } while (m_next);
    m_restyling = false;
}

} // namespace quillmark
