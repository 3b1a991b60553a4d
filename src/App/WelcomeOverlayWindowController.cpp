#include "App/WelcomeOverlayWindowController.h"

#include "App/WelcomeCalloutView.h"
#include "Foundation/Logging.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Widgets/OnScreen.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcWelcome, "quillmark.app.welcome")

WelcomeOverlayWindowController::WelcomeOverlayWindowController(Dependencies dependencies, QString defaultsKey, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_setting{std::move(defaultsKey), false}
{
}

WelcomeOverlayWindowController::~WelcomeOverlayWindowController()
{
    delete m_window.data();
}

void WelcomeOverlayWindowController::showIfNeeded()
{
    if (m_deps.preferences.value(m_setting))
        return;
    if (!m_deps.isSystemTrayAvailable || !m_deps.isSystemTrayAvailable()) {
        qCDebug(lcWelcome) << "no system tray: nothing to point at";
        return;
    }
    m_deps.scheduler.after(showDelay, this, [this] {
        // Marked before it shows: a callout that finds no screen is not offered again either.
        m_deps.preferences.write(m_setting, true);
        show();
    });
}

void WelcomeOverlayWindowController::show()
{
    const std::optional<ScreenArea> screen = m_deps.mainScreen ? m_deps.mainScreen() : std::nullopt;
    if (!screen) {
        qCDebug(lcWelcome) << "no screen to show the callout on";
        return;
    }
    delete m_window.data();

    const QRect trayIcon = m_deps.trayIconGeometry ? m_deps.trayIconGeometry() : QRect();
    const Placement place = placement(*screen, trayIcon);
    QPointer<WelcomeOverlayWindowController> self(this);
    auto* view = new WelcomeCalloutView(place.arrowRightInset, [self] {
        if (self)
            self->dismiss();
    });
    // A floating window above the others, on every workspace, that neither takes the focus nor
    // activates the application: the window manager leaves it alone.
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                         | Qt::X11BypassWindowManagerHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(QStringLiteral("Quillmark"));
    view->layout()->activate();
    // The texts wrap as far as they need: a larger desktop font makes the window taller, never cut.
    const int height = std::max(panelSize.height(), view->heightForWidth(panelSize.width()));
    view->setCutToShape(!m_deps.isCompositing || !m_deps.isCompositing());
    view->setGeometry(QRect(place.origin, QSize(panelSize.width(), height)));
    view->show();
    m_window = view;

    m_deps.scheduler.after(autoCloseDelay, this, [this] {
        if (m_window)
            m_window->close();
        m_window = nullptr;
    });
}

void WelcomeOverlayWindowController::dismiss()
{
    if (m_window)
        m_window->close();
    m_window = nullptr;
}

QPoint WelcomeOverlayWindowController::panelOrigin(const ScreenArea& screen)
{
    // The panels along the top of the screen take the place of the menu bar.
    const int thickness = std::max(0, screen.available.top() - screen.geometry.top());
    return {screen.geometry.x() + screen.geometry.width() - panelSize.width() - rightGap, screen.geometry.y() + thickness + topGap};
}

WelcomeOverlayWindowController::Placement WelcomeOverlayWindowController::placement(const ScreenArea& screen, const QRect& trayIcon)
{
    const Placement usual{panelOrigin(screen), arrowRightInset};
    if (trayIcon.isEmpty())
        return usual;
    // The icon's own screen, when it is another than the main one.
    QRect area = screen.geometry;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->geometry().contains(trayIcon.center()))
            area = OnScreen::wholeArea(candidate);
    }
    if (!area.contains(trayIcon.center()) || trayIcon.center().y() > area.center().y())
        return usual;
    const int width = panelSize.width();
    const int iconMiddle = trayIcon.center().x();
    int left = iconMiddle + int(std::lround(arrowRightInset)) - width;
    left = std::clamp(left, area.left(), area.right() + 1 - width);
    // The arrow is 16 wide and keeps clear of the card's rounded corners.
    constexpr qreal kArrowMargin = 8 + 10;
    const qreal inset = std::clamp(qreal(left + width - iconMiddle), kArrowMargin, width - kArrowMargin);
    return {QPoint(left, trayIcon.bottom() + 1 + topGap), inset};
}

std::optional<WelcomeOverlayWindowController::ScreenArea> WelcomeOverlayWindowController::primaryScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return ScreenArea{OnScreen::wholeArea(screen), OnScreen::availableArea(screen)};
}

} // namespace quillmark
