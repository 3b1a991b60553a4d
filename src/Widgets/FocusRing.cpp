#include "Widgets/FocusRing.h"

#include "Widgets/TextStyle.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>

namespace quillmark {

namespace {

QPointer<FocusRing> s_ring;
bool s_following = false;

constexpr int kReach = FocusRing::kReach;
// The corners of a control of no shape of its own, a little rounder than the styles' buttons.
constexpr qreal kDefaultRadius = 4;

bool isKeyboardFocus(const QWidget* widget, Qt::FocusReason reason)
{
    // As the styles decide for their own marks: once Tab or a shortcut has moved the focus in a
    // window, the focus shows there wherever it goes, but for a click's. A window that gives its
    // first control the focus as it opens does so as Tab would, and shows nothing yet.
    return reason != Qt::MouseFocusReason && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// Menus, menu bars and the lists that drop down from pickers mark their current item themselves.
bool marksItsOwnFocus(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(window)
           || window->inherits("QComboBoxPrivateContainer");
}

void removeRing()
{
    if (s_ring) {
        s_ring->hide();
        s_ring->deleteLater();
    }
    s_ring = nullptr;
}

} // namespace

// Watches the focus move in every window.
class FocusRingFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (type == QEvent::FocusOut) {
            if (s_ring && s_ring->target() == widget)
                removeRing();
            return false;
        }
        if (widget != QApplication::focusWidget())
            return false;
        removeRing();
        if (isKeyboardFocus(widget, static_cast<QFocusEvent*>(event)->reason()) && !marksItsOwnFocus(widget))
            s_ring = new FocusRing(widget);
        return false;
    }
};

void FocusRing::followKeyboardFocus()
{
    if (s_following || !qApp)
        return;
    s_following = true;
    qApp->installEventFilter(new FocusRingFollower(qApp));
}

FocusRing* FocusRing::shown()
{
    return s_ring && s_ring->isVisible() ? s_ring.data() : nullptr;
}

FocusRing::FocusRing(QWidget* target) : m_target(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void FocusRing::place()
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched) + std::as_const(m_siblings))
        if (watched)
            watched->removeEventFilter(this);
    m_watched.clear();
    m_siblings.clear();
    QWidget* target = m_target.data();
    if (!target || !target->isVisible()) {
        hide();
        return;
    }
    // Outside the control, in the nearest parent that has room for the ring on every side; inside
    // it when none has.
    QWidget* host = target;
    QRect area = target->rect();
    m_watched << target;
    for (QWidget* parent = target->parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect around = QRect(target->mapTo(parent, QPoint(0, 0)), target->size()).adjusted(-kReach, -kReach, kReach, kReach);
        if (parent->rect().contains(around)) {
            host = parent;
            area = around;
            break;
        }
        if (parent->isWindow())
            break;
        m_watched << parent;
    }
    m_inside = host == target;
    if (!m_inside)
        m_watched.removeAll(QPointer<QWidget>(host));
    for (const QPointer<QWidget>& watched : std::as_const(m_watched))
        watched->installEventFilter(this);
    if (parentWidget() != host)
        setParent(host);
    setGeometry(area);
    raise();
    show();
    // Others raise themselves over it later: a scrolling area its scroll bars, each time it lays
    // them out.
    for (QObject* child : host->children())
        if (auto* sibling = qobject_cast<QWidget*>(child); sibling && sibling != this) {
            sibling->installEventFilter(this);
            m_siblings << sibling;
        }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ZOrderChange) {
        if (m_siblings.contains(qobject_cast<QWidget*>(watched)))
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        return false;
    }
    if (!m_watched.contains(qobject_cast<QWidget*>(watched)))
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // After the event has done its work.
        QMetaObject::invokeMethod(this, &FocusRing::place, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent's tone that reads as text does on the window and on fields: the ring reads at
    // 3:1 against whichever of them it lies on. Where it lies on a ground of its own tone, the
    // line beside it, black or white, reads instead.
    const QColor ring = TextStyle::accentText(palette());
    const QColor halo = ring.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const QVariant shape = m_target->property(kRadiusProperty);
    const qreal controlRadius = shape.isValid() ? shape.toReal() : kDefaultRadius;
    painter.setBrush(Qt::NoBrush);
    // From the outside in: halo and ring around the control, or ring and halo inside its edge.
    const qreal ringInset = m_inside ? 0 : kHalo;
    const qreal haloInset = m_inside ? kWidth : 0;
    auto stroke = [&](qreal inset, qreal width, const QColor& color) {
        const qreal half = width / 2;
        const QRectF line = QRectF(rect()).adjusted(inset + half, inset + half, -inset - half, -inset - half);
        // Concentric with the control's corners.
        qreal radius = m_inside ? controlRadius - inset - half : controlRadius + (kReach - inset - half);
        radius = std::clamp(radius, 0.0, std::min(line.width(), line.height()) / 2);
        painter.setPen(QPen(color, width));
        painter.drawRoundedRect(line, radius, radius);
    };
    stroke(haloInset, kHalo, halo);
    stroke(ringInset, kWidth, ring);
}

} // namespace quillmark
