#pragma once

#include "App/ShellIcons.h"
#include "App/ShellServices.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>


class QLabel;
class QPushButton;

namespace quillmark {

class NotificationCenter;
class Scheduler;
class ToggleSwitch;

// The tray window: the expansion switch, the status and snippet count, the keyboard-access
// warning, and the rows "Open Snippets", "Settings" and "Quit Quillmark". It keeps no state of its
// own: everything shown is read from the engine and the store whenever they change.
class MenuBarContentView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ExpansionEngine& engine;
        SnippetStore& store;
        Scheduler& scheduler;
        NotificationCenter& center;
        // Opens the main window (or brings it forward) and activates the application.
        std::function<void()> openMainWindow{};
        // Asks the application to end.
        std::function<void()> quit{};
        std::function<void(const QUrl&)> openUrl{};
    };

    static constexpr int contentWidth = 280;
    static constexpr std::chrono::milliseconds settingsPanelDelay{150};
    static const QUrl keyboardAccessHelpUrl;

    explicit MenuBarContentView(Dependencies dependencies, QWidget* parent = nullptr);

    // The warning stands while the keyboard is not watched: access missing, or the tap down.
    enum class StatusTone { Warning, Active, Paused };
    static StatusTone statusTone(bool keyboardWatched, bool isEnabled);
    static QString statusText(bool keyboardWatched, bool isEnabled);
    QColor statusColor() const;
    static QString countText(int count);
    // In place of the count while the library file could not be opened.
    static QString libraryUnavailableText();

    void openSnippets();
    void openSettings();
    void quit();
    void grantAccessibility();

signals:
    // A row asked for something that takes the user elsewhere: the popup should close.
    void dismissRequested();

private:
    bool keyboardWatched() const;
    void refresh();
    QPushButton* makeRow(const QString& objectName, const QString& title, ShellIcons::Symbol symbol);

    Dependencies m_deps;
    ToggleSwitch* m_switch = nullptr;
    QWidget* m_statusDot = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QWidget* m_statusRow = nullptr;
    QWidget* m_warning = nullptr;
};

} // namespace quillmark
