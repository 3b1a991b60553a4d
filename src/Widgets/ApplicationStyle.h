#pragma once

#include <QProxyStyle>

namespace quillmark {

// The desktop's widget style with what the windows need beside it: a button's label keeps clear
// of its edges, whatever its length (the styles leave a long label a few pixels from them).
class ApplicationStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // The room between a button's label and each of its sides, at the least.
    static constexpr int kButtonSidePadding = 10;

    // Wraps the style named `baseStyle` (the application's present one when empty).
    explicit ApplicationStyle(const QString& baseStyle = {});

    // Gives the application this style and the focus ring (FocusRing) that follows the keyboard,
    // before any window is made. Once is enough.
    static void install();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
};

} // namespace quillmark
