#include "Widgets/Stepper.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

Stepper::Stepper(qint64 minimum, qint64 maximum, qint64 step, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_step(step), m_value(minimum)
{
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("stepperValue"));
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label, 1);

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    const auto makeArrow = [this](Qt::ArrowType arrow, const QString& name) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAccessibleName(name);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 12);
        return button;
    };
    m_up = makeArrow(Qt::UpArrow, QStringLiteral("Increment"));
    m_down = makeArrow(Qt::DownArrow, QStringLiteral("Decrement"));
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    row->addLayout(arrows);

    connect(m_up, &QToolButton::clicked, this, [this] { press(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { press(-1); });
    refresh();
}

void Stepper::setValue(qint64 value)
{
    m_value = value;
    refresh();
}

qint64 Stepper::stepped(int direction) const
{
    // Computed without overflow for any stored value: a value beyond an end steps to that end.
    if (direction > 0)
        return m_value >= m_maximum ? m_maximum : std::min(m_maximum, std::max(m_minimum - m_step, m_value) + m_step);
    return m_value <= m_minimum ? m_minimum : std::max(m_minimum, std::min(m_maximum + m_step, m_value) - m_step);
}

void Stepper::press(int direction)
{
    const qint64 next = stepped(direction);
    if (next == m_value)
        return;
    m_value = next;
    refresh();
    emit valueStepped(m_value);
}

void Stepper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        press(+1);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        press(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Stepper::refresh()
{
    // A plain decimal number, without digit grouping.
    m_label->setText(QString::number(m_value));
    m_up->setEnabled(m_value < m_maximum);
    m_down->setEnabled(m_value > m_minimum);
}

} // namespace quillmark
