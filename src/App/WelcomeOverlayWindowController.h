#pragma once

#include "Foundation/Setting.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace quillmark {

class Preferences;
class Scheduler;
class WelcomeCalloutView;

// Shows the first-run callout once per user: a small floating window at the top right of the main
// screen, under the tray, that closes on "Got it" or by itself. It never takes the focus. Without
// a system tray there is nothing to point at, and it is not shown (nor marked as shown).
class WelcomeOverlayWindowController final : public QObject {
    Q_OBJECT
public:
    // The main screen: its whole area and the part left free by panels, in global coordinates.
    struct ScreenArea {
        QRect geometry;
        QRect available;
    };

    struct Dependencies {
        Preferences& preferences;
        Scheduler& scheduler;
        std::function<bool()> isSystemTrayAvailable;
        // None when there is no screen.
        std::function<std::optional<ScreenArea>()> mainScreen;
        // Whether the display blends translucent windows; without that the window is cut to the
        // shape of the arrow and the card.
        std::function<bool()> isCompositing;
        // Where the tray shows our icon, in global coordinates; an empty rectangle when the tray
        // does not say (not every tray does).
        std::function<QRect()> trayIconGeometry = {};
    };

    // Where the callout goes and where along its top edge the arrow sits.
    struct Placement {
        QPoint origin;
        qreal arrowRightInset;
        bool operator==(const Placement&) const = default;
    };

    static constexpr std::chrono::milliseconds showDelay{1200};
    static constexpr std::chrono::milliseconds autoCloseDelay{14000};
    static constexpr QSize panelSize{260, 146};
    static constexpr int rightGap = 16;
    static constexpr int topGap = 4;
    static constexpr qreal arrowRightInset = 26;

    WelcomeOverlayWindowController(Dependencies dependencies, QString defaultsKey, QObject* parent = nullptr);
    ~WelcomeOverlayWindowController() override;

    // Replaces where the tray icon is asked for (the tray is made after this controller).
    void setTrayIconGeometry(std::function<QRect()> geometry) { m_deps.trayIconGeometry = std::move(geometry); }

    // Unless the callout has been shown before (or there is no tray), shows it 1.2 s from now.
    void showIfNeeded();
    // Builds and shows the callout now; it closes itself 14 s later.
    void show();
    // Closes the callout, as "Got it" does.
    void dismiss();

    // The callout while it is shown.
    QWidget* window() const { return m_window.data(); }
    const QString& defaultsKey() const { return m_setting.key; }

    // Where the callout's top-left corner goes: its right edge 16 left of the screen's, its top
    // edge 4 under the panels along the screen's top.
    static QPoint panelOrigin(const ScreenArea& screen);
    // Under the tray icon when the tray says where it is, on the screen that holds it: the arrow
    // under the icon's middle, the callout kept on that screen (the arrow moving along its edge
    // when the icon is nearer the corner than the arrow's usual place). Otherwise, or for an icon
    // in a tray at the bottom of the screen, which an upward arrow cannot point at, the place
    // panelOrigin() gives with the usual arrow.
    static Placement placement(const ScreenArea& screen, const QRect& trayIcon);
    // The primary screen of the application.
    static std::optional<ScreenArea> primaryScreenArea();

private:
    Dependencies m_deps;
    Setting<bool> m_setting;
    QPointer<QWidget> m_window;
};

} // namespace quillmark
