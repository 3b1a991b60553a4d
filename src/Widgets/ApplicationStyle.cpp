#include "Widgets/ApplicationStyle.h"

#include "Widgets/FocusRing.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>

namespace quillmark {

ApplicationStyle::ApplicationStyle(const QString& baseStyle)
    : QProxyStyle(QStyleFactory::create(baseStyle.isEmpty() ? QApplication::style()->name() : baseStyle))
{
}

void ApplicationStyle::install()
{
    if (!qobject_cast<ApplicationStyle*>(QApplication::style()))
        QApplication::setStyle(new ApplicationStyle);
    FocusRing::followKeyboardFocus();
}

QSize ApplicationStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                         const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // A flat button is a link or a symbol: its label is all there is to it.
        if (button && !button->text.isEmpty() && !(button->features & QStyleOptionButton::Flat))
            size.setWidth(std::max(size.width(), contents.width() + 2 * kButtonSidePadding));
    }
    return size;
}

} // namespace quillmark
