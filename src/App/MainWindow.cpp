#include "App/MainWindow.h"

#include "Foundation/NotificationCenter.h"
#include "Library/LibraryKeys.h"
#include "Widgets/OnScreen.h"

#include <QAction>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace quillmark {

MainWindow::MainWindow(QWidget* content, const Commands& commands, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quillmark"));
    // No "New" item anywhere: there is one window and it is not a document.
    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("&Quillmark"));
    appMenu->setObjectName(QStringLiteral("applicationMenu"));
    if (commands.about)
        appMenu->addAction(commands.about);
    if (commands.checkForUpdates)
        appMenu->addAction(commands.checkForUpdates);
    appMenu->addSeparator();
    if (commands.settings)
        appMenu->addAction(commands.settings);
    appMenu->addSeparator();
    if (commands.quit)
        appMenu->addAction(commands.quit);

    m_content = content;
    content->setMinimumSize(minimumContentSize);
    setCentralWidget(content);
    resize(defaultSize);
}

void MainWindow::fitInto(const QRect& available)
{
    if (available.isEmpty())
        return;
    // The frame the window manager adds is known once the window is mapped; before that the
    // borders and the title bar are guessed, so a first showing does not reach past the screen.
    const bool framed = frameGeometry().size() != size();
    const QSize frame = framed ? frameGeometry().size() - size() : QSize(16, 48);
    const QSize room = available.size() - frame;
    const QSize chrome = size() - m_content->size();
    m_content->setMinimumSize(minimumContentSize.boundedTo(room - chrome).expandedTo(QSize(0, 0)));
    if (layout())
        layout()->activate();
    const QSize wanted = size().boundedTo(room);
    if (wanted != size())
        resize(wanted);
    // A window nobody has placed yet is left to the window manager, which places it on the screen.
    if (!framed && !testAttribute(Qt::WA_Moved))
        return;
    const QSize outer = wanted + frame;
    QPoint topLeft = framed ? frameGeometry().topLeft() : pos();
    topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width())));
    topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
    move(topLeft);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && screen())
        fitInto(OnScreen::availableArea(screen()));
}

MainWindowPlaceholder::MainWindowPlaceholder(NotificationCenter& center, QWidget* parent)
    : QWidget(parent), m_center(center)
{
    setObjectName(QStringLiteral("mainContentPlaceholder"));
}

void MainWindowPlaceholder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_center.post(LibraryKeys::mainWindowAppeared);
}

void MainWindowPlaceholder::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_center.post(LibraryKeys::mainWindowDisappeared);
}

} // namespace quillmark
