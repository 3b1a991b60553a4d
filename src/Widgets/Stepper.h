#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace quillmark {

// A value with a pair of arrow buttons that step it up and down within a range. The label shows
// the value it is given as it is, also one outside the range: the stepper never corrects a value on
// display. A press moves the value by one step, stopping at the range's end, and reports the new
// value; the button that points past an end is disabled there.
class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(qint64 minimum, qint64 maximum, qint64 step, QWidget* parent = nullptr);

    // Shows a value; reports nothing.
    void setValue(qint64 value);
    qint64 value() const { return m_value; }

    // The value one press up (+1) or down (-1) gives.
    qint64 stepped(int direction) const;

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QLabel* label() const { return m_label; }

signals:
    // A press changed the value; the stepper already shows it.
    void valueStepped(qint64 value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(int direction);
    void refresh();

    const qint64 m_minimum;
    const qint64 m_maximum;
    const qint64 m_step;
    qint64 m_value;
    QLabel* m_label;
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace quillmark
