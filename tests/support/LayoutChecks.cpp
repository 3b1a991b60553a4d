#include "support/LayoutChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace quillmark::test {

namespace {

// Rounding of fractional font metrics may leave a pixel either way.
constexpr int kSlack = 1;

QString nameOf(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    return name;
}

bool keepsItsInsides(const QWidget* widget)
{
    return qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QScrollBar*>(widget);
}

bool shortensOnPurpose(const QLabel* label)
{
    return label->inherits("quillmark::MiddleElidedLabel") || label->property("elidesOnPurpose").toBool();
}

// Whether `layout`, or a layout nested in it, places `widget`.
bool places(const QLayout* layout, const QWidget* widget)
{
    if (!layout)
        return false;
    if (layout->indexOf(widget) >= 0)
        return true;
    for (int i = 0; i < layout->count(); ++i) {
        if (places(layout->itemAt(i)->layout(), widget))
            return true;
    }
    return false;
}

// Two controls that a layout puts side by side overlap only when it had less room than they
// need: the one drawn later then covers part of the other.
void checkOverlaps(const QWidget* widget, QStringList& faults)
{
    QList<const QWidget*> placed;
    for (const QObject* child : widget->children()) {
        const auto* childWidget = qobject_cast<const QWidget*>(child);
        if (childWidget && !childWidget->isWindow() && !childWidget->isHidden() && !childWidget->geometry().isEmpty()
            && places(widget->layout(), childWidget))
            placed << childWidget;
    }
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            const QRect shared = placed[i]->geometry().intersected(placed[j]->geometry());
            if (shared.width() > kSlack && shared.height() > kSlack)
                faults << QStringLiteral("%1: runs under %2 (%3 px)").arg(nameOf(placed[i]), nameOf(placed[j])).arg(shared.width());
        }
    }
}

struct Bounds {
    int left, right, top, bottom; // inclusive, window coordinates
};

void check(QWidget* widget, QWidget* window, Bounds bounds, QStringList& faults)
{
    const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const int faultsBefore = int(faults.size());
    if (widget != window && !rect.isEmpty()) {
        if (rect.left() < bounds.left - kSlack || rect.right() > bounds.right + kSlack)
            faults << QStringLiteral("%1: reaches past the visible area's side (%2..%3 in %4..%5)")
                          .arg(nameOf(widget))
                          .arg(rect.left())
                          .arg(rect.right())
                          .arg(bounds.left)
                          .arg(bounds.right);
        else if (rect.top() < bounds.top - kSlack || rect.bottom() > bounds.bottom + kSlack)
            faults << QStringLiteral("%1: reaches past the visible area's top or bottom (%2..%3 in %4..%5)")
                          .arg(nameOf(widget))
                          .arg(rect.top())
                          .arg(rect.bottom())
                          .arg(bounds.top)
                          .arg(bounds.bottom);
    }

    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty() && !shortensOnPurpose(label)) {
        if (label->wordWrap()) {
            if (label->height() + kSlack < label->heightForWidth(label->width()))
                faults << QStringLiteral("%1: %2 high, its lines need %3").arg(nameOf(widget)).arg(label->height()).arg(label->heightForWidth(label->width()));
        } else if (label->width() + kSlack < label->sizeHint().width()) {
            faults << QStringLiteral("%1: %2 wide, its text needs %3").arg(nameOf(widget)).arg(label->width()).arg(label->sizeHint().width());
        }
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()
        && button->width() + kSlack < button->sizeHint().width())
        faults << QStringLiteral("%1: %2 wide, its label needs %3").arg(nameOf(widget)).arg(button->width()).arg(button->sizeHint().width());

    if (keepsItsInsides(widget))
        return;
    checkOverlaps(widget, faults);
    Bounds inner{std::max(bounds.left, rect.left()), std::min(bounds.right, rect.right()), std::max(bounds.top, rect.top()),
                 std::min(bounds.bottom, rect.bottom())};
    // Inside a widget that is itself cut, only what is cut within the widget is news.
    if (widget == window || int(faults.size()) > faultsBefore)
        inner = Bounds{rect.left(), rect.right(), rect.top(), rect.bottom()};
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        QWidget* viewport = area->viewport();
        const QRect seen(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
        Bounds scrolled{std::max(bounds.left, seen.left()), std::min(bounds.right, seen.right()), -1'000'000, 1'000'000};
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            scrolled.top = std::max(bounds.top, seen.top());
            scrolled.bottom = std::min(bounds.bottom, seen.bottom());
        }
        if (area->widget() && !area->widget()->isHidden())
            check(area->widget(), window, scrolled, faults);
        return;
    }
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget || childWidget->isWindow() || childWidget->isHidden())
            continue;
        check(childWidget, window, inner, faults);
    }
}

} // namespace

QString titleBarText(const QString& title)
{
    // Qt on X11 names the application after the title, and the window manager shows both.
    const QString name = QGuiApplication::applicationDisplayName();
    return title.endsWith(name) ? title : title + QStringLiteral(" \u2014 ") + name;
}

int titleRoom(int windowWidth)
{
    // A close button, perhaps minimise and maximise, and the margins around them.
    return windowWidth - 110;
}

QStringList layoutFaults(QWidget* window)
{
    QStringList faults;
    check(window, window, Bounds{0, window->width() - 1, 0, window->height() - 1}, faults);
    if (window->isWindow()) {
        // Only the application's own kinds of window: a test's plain host window is whatever size
        // the test gives it.
        const bool ownWindow = qobject_cast<QDialog*>(window) || qobject_cast<QMainWindow*>(window);
        if (QScreen* screen = window->screen(); ownWindow && screen && !screen->availableGeometry().contains(window->frameGeometry()))
            faults << QStringLiteral("%1: the window does not fit the screen's available area").arg(nameOf(window));
        if (qobject_cast<QDialog*>(window) && !window->windowTitle().isEmpty()) {
            const QString shown = titleBarText(window->windowTitle());
            QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
            titleFont.setBold(true);
            const int needed = QFontMetrics(titleFont).horizontalAdvance(shown);
            if (needed > titleRoom(window->width()))
                faults << QStringLiteral("%1: %2 wide, a title bar cuts its title \"%3\"").arg(nameOf(window)).arg(window->width()).arg(shown);
        }
    }
    return faults;
}

} // namespace quillmark::test
