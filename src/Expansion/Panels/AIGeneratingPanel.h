#pragma once

#include "Expansion/GeneratingIndicator.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace quillmark {

class FocusedElementFrame;
class TextExpansionService;

// The floating capsule that says Quillmark is writing an AI reply, with dots that count one, two,
// three every 0.4 seconds. It sits under the element the user types in (or in the corner of the
// screen when that cannot be known), never takes the keyboard focus and lets clicks through to
// whatever lies beneath it. At most one is shown at a time.
class AIGeneratingPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 36;
    static constexpr int kDotInterval = 400; // ms

    // Both only queue their work on the main thread, in the order asked, and return at once;
    // callable from any thread. show() replaces a panel still shown.
    static void show();
    static void hide();
    // The panel shown now, if any.
    static AIGeneratingPanel* current();

    // Makes the panel the engine's indicator, placed under the element that `frames` reports.
    static void install(TextExpansionService& engine, FocusedElementFrame& frames);
    static GeneratingIndicator& indicator();

    // Where the panel's top-left corner goes: under the focused element, its left edges aligned,
    // kept on the screen that holds it; without an element, the bottom-right corner of the
    // screen's usable area. None: let the window system choose (no screen at all).
    static std::optional<QPoint> placement(const std::optional<QRect>& element, const std::optional<QRect>& screen,
                                           const std::optional<QRect>& availableArea);

    int dotCount() const { return m_dotCount; }
    // "Quillmark is generating" and the dots.
    QString text() const;
    bool isAnimating() const { return m_dots.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    AIGeneratingPanel();
    void placeAndShow();
    QRect capsuleRect() const;
    void updateMask();
    void tick();

    int m_dotCount = 1;
    QTimer m_dots;

    static QPointer<AIGeneratingPanel> s_current;
};

} // namespace quillmark
