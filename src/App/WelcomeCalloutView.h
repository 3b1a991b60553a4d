#pragma once

#include <QWidget>

#include <functional>

class QPainterPath;
class QPushButton;
class QRectF;

namespace quillmark {

// The triangle of the callout, pointing up at the tray: from the middle of the top edge to the
// two bottom corners.
namespace UpwardArrow {
QPainterPath path(const QRectF& rect);
}

// The first-run callout's content: an arrow pointing up at the tray icon and, under it, a card
// saying where the application lives and how to start, with "Got it". The widget itself is
// transparent; only the arrow and the card (with its shadow) are drawn.
class WelcomeCalloutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 260;
    static constexpr QSize arrowSize{16, 10};

    // `arrowRightInset`: from the right edge to the arrow's centre.
    WelcomeCalloutView(qreal arrowRightInset, std::function<void()> onDismiss, QWidget* parent = nullptr);

    QPushButton* gotItButton() const { return m_gotIt; }
    QWidget* card() const { return m_card; }
    // Where the arrow is drawn, in this widget's coordinates.
    QRectF arrowRect() const;
    // What is drawn opaque: the arrow and the card.
    QRegion opaqueShape() const;
    // For a display that cannot blend translucent windows: the window is cut to that shape,
    // rather than showing black around it.
    void setCutToShape(bool cut);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal m_arrowRightInset;
    bool m_cutToShape = false;
    std::function<void()> m_onDismiss;
    QWidget* m_card = nullptr;
    QPushButton* m_gotIt = nullptr;
};

} // namespace quillmark
