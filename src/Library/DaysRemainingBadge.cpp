#include "Library/DaysRemainingBadge.h"

#include "Foundation/Clock.h"
#include "Store/PersistenceController.h"
#include "Widgets/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

constexpr int kPaddingHorizontal = 6;
constexpr int kPaddingVertical = 2;
constexpr double kBackgroundOpacity = 0.12;

} // namespace

int DaysRemainingBadge::daysRemaining(const QDateTime& trashedAt, const QDateTime& now)
{
    const double elapsed = double(trashedAt.msecsTo(now)) / 1000.0;
    const double days = (double(PersistenceController::trashRetentionSeconds) - elapsed) / 86'400.0;
    return std::max(0, int(std::ceil(days)));
}

QString DaysRemainingBadge::text(int days)
{
    return days == 0 ? QStringLiteral("Today") : QString::number(days) + QLatin1Char('d');
}

DaysRemainingBadge::Urgency DaysRemainingBadge::urgency(int days)
{
    if (days <= 3)
        return Urgency::urgent;
    if (days <= 7)
        return Urgency::soon;
    return Urgency::calm;
}

QColor DaysRemainingBadge::color(Urgency urgency, const QPalette& palette)
{
    switch (urgency) {
    case Urgency::urgent:
        return TextStyle::red(palette);
    case Urgency::soon:
        return TextStyle::orange(palette);
    case Urgency::calm:
        break;
    }
    return TextStyle::color(TextStyle::Tone::secondary, palette);
}

QFont DaysRemainingBadge::badgeFont(const QFont& base)
{
    return TextStyle::font(TextStyle::Style::caption2, base);
}

QSize DaysRemainingBadge::sizeFor(int days, const QFont& base)
{
    const QFontMetrics metrics(badgeFont(base));
    return {metrics.horizontalAdvance(text(days)) + 2 * kPaddingHorizontal, metrics.height() + 2 * kPaddingVertical};
}

void DaysRemainingBadge::paint(QPainter& painter, const QPoint& topLeft, int days, const QFont& base, const QPalette& palette,
                               const QColor& behind)
{
    const QRect capsule(topLeft, sizeFor(days, base));
    const QColor tint = color(urgency(days), palette);
    const QColor background = TextStyle::tinted(behind, tint, kBackgroundOpacity);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = capsule.height() / 2.0;
    path.addRoundedRect(QRectF(capsule), radius, radius);
    painter.fillPath(path, background);
    painter.setFont(badgeFont(base));
    painter.setPen(TextStyle::readableOn(tint, {background}));
    painter.drawText(capsule, Qt::AlignCenter, text(days));
    painter.restore();
}

DaysRemainingBadge::DaysRemainingBadge(const Clock& clock, QDateTime trashedAt, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_trashedAt(std::move(trashedAt))
{
    setObjectName(QStringLiteral("daysRemainingBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DaysRemainingBadge::setTrashedAt(QDateTime trashedAt)
{
    m_trashedAt = std::move(trashedAt);
    updateGeometry();
    update();
}

int DaysRemainingBadge::days() const
{
    return daysRemaining(m_trashedAt, m_clock.now());
}

QSize DaysRemainingBadge::sizeHint() const
{
    return sizeFor(days(), QWidget::font());
}

void DaysRemainingBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPoint(0, 0), days(), QWidget::font(), palette(), palette().color(QPalette::Window));
}

} // namespace quillmark
