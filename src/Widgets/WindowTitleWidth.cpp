#include "Widgets/WindowTitleWidth.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace quillmark {

int windowWidthForTitle(const QString& title)
{
    // A close button, often minimise and maximise too, and the margins around them.
    constexpr int kButtonsAndMargins = 120;
    return QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont)).horizontalAdvance(title) + kButtonsAndMargins;
}

} // namespace quillmark
