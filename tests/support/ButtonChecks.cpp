#include "support/ButtonChecks.h"

#include "support/Pixels.h"

#include <QPushButton>

namespace quillmark::test {

QStringList crampedButtons(QWidget* window)
{
    QStringList faults;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window) || button->isFlat() || button->text().isEmpty() || button->width() < 8)
            continue;
        const QImage image = picture(button);
        const qreal scale = image.devicePixelRatio();
        // The face in the middle of the button, left of the label, and the label's ink across the
        // middle rows, the border's columns apart.
        const int border = int(3 * scale);
        const int top = image.height() / 3;
        const int bottom = image.height() * 2 / 3;
        const QColor face = image.pixelColor(border + 1, image.height() / 2);
        int first = -1;
        int last = -1;
        for (int x = border; x < image.width() - border; ++x)
            for (int y = top; y <= bottom; ++y)
                if (contrastRatio(image.pixelColor(x, y), face) >= 2.0) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        if (first < 0)
            continue;
        const int left = int(first / scale);
        const int right = int((image.width() - 1 - last) / scale);
        if (left < kButtonSideRoom || right < kButtonSideRoom)
            faults << QStringLiteral("%1 %2 \"%3\": its label is %4 from the left side and %5 from the right")
                          .arg(QLatin1String(button->metaObject()->className()), button->objectName(), button->text())
                          .arg(left)
                          .arg(right);
    }
    return faults;
}

} // namespace quillmark::test
