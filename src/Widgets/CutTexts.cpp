#include "Widgets/CutTexts.h"

#include <QWidget>

namespace quillmark {

QString CutTexts::fit(const QFontMetrics& metrics, const QString& text, int width)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (shown != text && !m_cut.contains(text))
        m_cut << text;
    return shown;
}

void CutTexts::showAsToolTipOf(QWidget* widget) const
{
    const QString tip = m_cut.join(QLatin1Char('\n'));
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

} // namespace quillmark
