#pragma once

#include <QPointer>
#include <QWidget>

namespace quillmark {

// The ring around the control that has the keyboard focus, in the accent toned to read against
// what it is drawn on, in every palette. The widget styles' own marks are faint, or missing on
// buttons drawn with a style sheet or by hand; this one is drawn the same way on every control,
// just outside its edges, or just inside them where its parent leaves no room (a list that fills
// its pane). It shows once the keyboard has moved the focus in a window, as the styles' marks do,
// and not on a control a click gave the focus.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    // Follows the keyboard focus in every window of the application from now on. Once is enough;
    // later calls do nothing.
    static void followKeyboardFocus();

    // The ring's stroke, the line of the opposite tone that keeps it apart from a ground of its
    // own tone (a selected segment beside the control), and the room between ring and control.
    static constexpr int kWidth = 2;
    static constexpr int kHalo = 1;
    static constexpr int kGap = 1;
    // How far the ring reaches past the control's edge.
    static constexpr int kReach = kHalo + kWidth + kGap;
    // A control whose shape is not a rectangle with slightly rounded corners (a pill, a circle)
    // sets its corner radius as this property, a number.
    static constexpr const char* kRadiusProperty = "focusRingRadius";

    // The control the ring surrounds while it shows.
    QWidget* target() const { return m_target.data(); }
    // The ring shown in the application now, if any.
    static FocusRing* shown();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FocusRingFollower;
    explicit FocusRing(QWidget* target);
    // Puts the ring around the target again, after it or one of its parents moved.
    void place();

    QPointer<QWidget> m_target;
    // Between the control and the widget the ring is drawn in, watched for moves.
    QList<QPointer<QWidget>> m_watched;
    // Beside it in its parent, watched for being raised over it.
    QList<QPointer<QWidget>> m_siblings;
    bool m_inside = false;
};

} // namespace quillmark
