#pragma once

#include <QMainWindow>

class QAction;

namespace quillmark {

class NotificationCenter;

// The single main window: the application menu with the application-wide commands, and the
// library's content in the middle. Closing it only hides it; it is shown again on later opens.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    struct Commands {
        QAction* about = nullptr;
        QAction* checkForUpdates = nullptr;
        QAction* settings = nullptr;
        QAction* quit = nullptr;
    };

    static constexpr QSize defaultSize{960, 620};
    static constexpr QSize minimumContentSize{820, 520};

    MainWindow(QWidget* content, const Commands& commands, QWidget* parent = nullptr);

    // The window's frame placed and sized within `available` (a screen's area less its panels):
    // no larger than the default size and, where the screen is smaller than the content's
    // minimum, as small as the screen, with the content scrolling instead.
    void fitInto(const QRect& available);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

// Stands in for the library's content until it exists: an empty pane that reports its
// appearances the way the library's content does.
class MainWindowPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowPlaceholder(NotificationCenter& center, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    NotificationCenter& m_center;
};

} // namespace quillmark
