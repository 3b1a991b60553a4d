#include "Widgets/MiddleElidedLabel.h"

#include <QResizeEvent>

#include <algorithm>

namespace quillmark {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // It takes the width its row gives it rather than asking for the whole text's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    refit();
}

QSize MiddleElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_fullText) + 2 * margin() + 1, QLabel::sizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void MiddleElidedLabel::refit()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, std::max(width(), 1)));
}

} // namespace quillmark
