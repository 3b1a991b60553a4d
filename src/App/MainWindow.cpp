#include "App/MainWindow.h"

#include "Foundation/NotificationCenter.h"
#include "Library/LibraryKeys.h"

#include <QAction>
#include <QMenuBar>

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

    content->setMinimumSize(minimumContentSize);
    setCentralWidget(content);
    resize(defaultSize);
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
