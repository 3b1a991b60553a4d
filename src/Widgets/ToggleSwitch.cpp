#include "Widgets/ToggleSwitch.h"

#include "Widgets/FocusRing.h"
#include "Widgets/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmark {

namespace {

// Above the 3:1 a mark needs, with room for the rounding of colours and the antialiased edge.
constexpr double kMarkContrast = 3.2;

// What a switch sits on: the window, a field's background or a settings group's panel, which lies
// between the window and a shade of its text.
QList<QColor> groundsOf(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    return {window, palette.color(QPalette::Base), TextStyle::tinted(window, palette.color(QPalette::WindowText), 0.08)};
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The focus ring goes round the pill.
    setProperty(FocusRing::kRadiusProperty, sizeHint().height() / 2);
}

QSize ToggleSwitch::sizeHint() const
{
    return {34, 20};
}

bool ToggleSwitch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

QColor ToggleSwitch::trackColor(const QPalette& palette, bool on)
{
    // Off, a grey between the window and its text; on, the accent; each toned until it stands out
    // from whatever the switch sits on.
    const QColor base = on ? palette.color(QPalette::Highlight)
                           : TextStyle::tinted(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.45);
    return ReadableColor::readableOn(base, groundsOf(palette), kMarkContrast);
}

QColor ToggleSwitch::knobColor(const QColor& track)
{
    // White, as switches have it, unless the track is too light for it.
    const QColor white(Qt::white);
    return TextStyle::contrastRatio(white, track) >= kMarkContrast ? white : QColor(0x1c, 0x1c, 0x1e);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor trackFill = trackColor(palette(), isChecked());
    QColor fill = trackFill;
    QColor knob = knobColor(trackFill);
    if (!isEnabled()) {
        fill.setAlphaF(0.4);
        knob.setAlphaF(0.7);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSize = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knobSize : track.left() + 2;
    painter.setBrush(knob);
    painter.drawEllipse(QRectF(x, track.top() + 2, knobSize, knobSize));
}

} // namespace quillmark
