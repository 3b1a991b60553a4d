#include "Widgets/WindowTitleWidth.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

namespace quillmark {

namespace {

QString shownWindowTitle(const QString& title)
{
    // What Qt hands the window manager on X11: "<title> \u2014 <application name>".
    const QString name = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        return name;
    if (name.isEmpty() || title.endsWith(name))
        return title;
    return title + QStringLiteral(" \u2014 ") + name;
}

} // namespace

int windowWidthForTitle(const QString& title)
{
    // A close button, often minimise and maximise too, and the margins around them.
    constexpr int kButtonsAndMargins = 120;
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(shownWindowTitle(title)) + kButtonsAndMargins;
}

} // namespace quillmark
