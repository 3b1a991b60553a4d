#pragma once

#include <QAbstractButton>

namespace quillmark {

// An on/off switch: a checkable button drawn as a pill with a sliding knob, in the palette's
// highlight colour while on. Space and clicks toggle it like any checkable button. Off and on,
// the track stands out from what the switch sits on and the knob from the track; the focus shows
// as every control's does (FocusRing).
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The track's colour in `palette`, off or on, and the knob's on a track of `track`.
    static QColor trackColor(const QPalette& palette, bool on);
    static QColor knobColor(const QColor& track);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace quillmark
