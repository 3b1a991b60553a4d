#pragma once

#include "Widgets/Tint.h"

#include <QWidget>

namespace quillmark {

// A panel drawn as a rounded rectangle behind what it holds: filled, and outlined when it has an
// outline, in colours made of its palette whenever it paints, so that it follows a palette change.
class RoundedCard final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal radius;
        Tint fill;
        Tint outline = {};
        qreal outlineWidth = 1;
    };

    explicit RoundedCard(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace quillmark
