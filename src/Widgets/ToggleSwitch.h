#pragma once

#include <QAbstractButton>

namespace quillmark {

// An on/off switch: a checkable button drawn as a pill with a sliding knob, in the palette's
// highlight colour while on. Space and clicks toggle it like any checkable button.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace quillmark
