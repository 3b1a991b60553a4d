#include "support/FocusChecks.h"

#include "support/Pixels.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace quillmark::test {

namespace {

// How far past a control's edge, and how far inside it, a ring is looked for.
constexpr int kOutside = 4;
constexpr int kInside = 2;

QString nameOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// The strongest contrast of a changed pixel in `band` (in the images' pixels).
double strongestChange(const QImage& before, const QImage& after, QRect band)
{
    band = band.intersected(after.rect());
    double best = 1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor was = before.pixelColor(x, y);
            const QColor is = after.pixelColor(x, y);
            if (was != is)
                best = std::max(best, contrastRatio(is, was));
        }
    return best;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

QList<QWidget*> focusStops(QWidget* window)
{
    QList<QWidget*> stops;
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window && stops.size() < 1000;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) && widget->isEnabled()
            && !widget->focusProxy() && !stops.contains(widget))
            stops << widget;
    }
    return stops;
}

QStringList focusFaults(QWidget* window)
{
    QStringList faults;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("the window never became active")};
    // As after a press of Tab: the styles show their own focus marks too.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    for (QWidget* stop : focusStops(window)) {
        // Gone since the walk began (a page that changed under it): Tab no longer stops there.
        if (!stop->isVisibleTo(window) || !stop->isEnabled())
            continue;
        for (QWidget* parent = stop->parentWidget(); parent; parent = parent->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(parent))
                scroll->ensureWidgetVisible(stop, 8, 8);
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        settle();
        const QImage before = window->grab().toImage();
        stop->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : stop;
        const QImage after = window->grab().toImage();
        const qreal scale = after.devicePixelRatio();
        const QPoint origin = focused->mapTo(window, QPoint(0, 0));
        const QRect visible = focused->visibleRegion().boundingRect().translated(origin);
        if (visible.isEmpty())
            continue;
        auto toImage = [scale](const QRect& r) {
            return QRect(QPoint(int(r.left() * scale), int(r.top() * scale)), QSize(int(r.width() * scale), int(r.height() * scale)));
        };
        const QRect whole = toImage(QRect(origin, focused->size()));
        const QRect seen = toImage(visible);
        const int out = int(kOutside * scale);
        const int in = int(kInside * scale);
        struct Side {
            const char* name;
            QRect band;
            bool shown;
        };
        const Side sides[] = {
            {"top", QRect(QPoint(whole.left() - out, whole.top() - out), QPoint(whole.right() + out, whole.top() + in)),
             seen.top() == whole.top()},
            {"bottom", QRect(QPoint(whole.left() - out, whole.bottom() - in), QPoint(whole.right() + out, whole.bottom() + out)),
             seen.bottom() == whole.bottom()},
            {"left", QRect(QPoint(whole.left() - out, whole.top()), QPoint(whole.left() + in, whole.bottom())),
             seen.left() == whole.left()},
            {"right", QRect(QPoint(whole.right() - in, whole.top()), QPoint(whole.right() + out, whole.bottom())),
             seen.right() == whole.right()},
        };
        for (const Side& side : sides) {
            if (!side.shown)
                continue;
            const double contrast = strongestChange(before, after, side.band);
            if (contrast < kMarkContrast)
                faults << QStringLiteral("%1: the focus shows no mark on its %2 side (at most %3:1)")
                              .arg(nameOf(focused), QLatin1String(side.name))
                              .arg(contrast, 0, 'f', 2);
        }
    }
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    settle();
    return faults;
}

} // namespace quillmark::test
