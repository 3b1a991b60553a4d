#pragma once

#include <QDateTime>
#include <QWidget>

namespace quillmark {

class Clock;

// The capsule that tells how many days a trashed item has left before the purge at launch
// deletes it: "30d" down to "1d", then "Today". Red at three days or fewer, orange up to seven,
// quiet after that. Drawn both as a widget (the detail views) and by the trash list's rows.
class DaysRemainingBadge final : public QWidget {
    Q_OBJECT
public:
    enum class Urgency { calm, soon, urgent };

    // Whole days left, rounded up, never below 0. A `trashedAt` in the future (another device's
    // clock) gives more than 30.
    static int daysRemaining(const QDateTime& trashedAt, const QDateTime& now);
    static QString text(int days);
    static Urgency urgency(int days);
    static QColor color(Urgency urgency, const QPalette& palette);

    static QFont badgeFont(const QFont& base);
    static QSize sizeFor(int days, const QFont& base);
    // Draws the badge with its top-left corner at `topLeft`, over `behind`.
    static void paint(QPainter& painter, const QPoint& topLeft, int days, const QFont& base, const QPalette& palette,
                      const QColor& behind);

    DaysRemainingBadge(const Clock& clock, QDateTime trashedAt, QWidget* parent = nullptr);

    void setTrashedAt(QDateTime trashedAt);
    // As drawn now.
    int days() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Clock& m_clock;
    QDateTime m_trashedAt;
};

} // namespace quillmark
