// Every alert under openbox with its default theme, at the program's scale (run at 1, 1.5 and 2)
// and at the desktop's font and one half as large again: the title bar shows the whole title with
// the application's name after it. The title is measured as openbox measures it, in the title font
// its configuration names, against the label openbox really made for it.

#include "OpenboxTitleBars.h"

#include "support/ScopedFont.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/alerts/EveryAlert.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmark;
using namespace quillmark::e2e;
using namespace quillmark::test;

namespace {

// The frame once the box has settled: active, laid out again as an activated box is, and framed
// by openbox at the size it has now.
std::optional<TitleBar> settledTitleBar(const OpenboxTitleBars& titleBars, const QPointer<QMessageBox>& box)
{
    if (!eventually([&] { return box && box->isVisible(); }) || !QTest::qWaitForWindowActive(box, 30000))
        return std::nullopt;
    // The box lays itself out again once activated, and whenever something in it changes; not
    // to depend on when that comes, it is asked for here as well.
    QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
    // At a fractional scale the box's size in the server's pixels is rounded either way.
    const auto framedAtItsSize = [&](const std::optional<TitleBar>& bar) {
        return bar && !bar->title.isEmpty() && std::abs(bar->client.width() - box->width() * box->devicePixelRatioF()) < 1.5;
    };
    std::optional<TitleBar> bar;
    eventually([&] {
        QApplication::processEvents();
        bar = box ? titleBars.of(box->winId()) : std::nullopt;
        return !box || framedAtItsSize(bar);
    });
    if (!box || !framedAtItsSize(bar))
        return std::nullopt;
    return bar;
}

// Openbox now and then never frames a window mapped just after it has started (seen with three
// sessions starting at once: the window stays unmapped while openbox waits idle); mapped again,
// it is framed.
bool shownOnScreen(QWidget& window)
{
    return eventually([&] {
        window.show();
        if (QTest::qWaitForWindowExposed(&window, 3000))
            return true;
        window.hide();
        return false;
    }, 60000);
}

// More than a background and a frame: anti-aliased text brings many shades.
bool drawsText(const QImage& image)
{
    QSet<QRgb> shades;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            shades.insert(image.pixel(x, y));
    return shades.size() > 8;
}

} // namespace

TEST(AlertTitleBar, EveryAlertsWholeTitleShowsInOpenboxsTitleBar)
{
    // As the application object names the application: the title bar shows it after each title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
    // Openbox names the file once it has read it, which may be after it has claimed the screen.
    const OpenboxTitleBars titleBars;
    std::optional<TitleFont> font;
    ASSERT_TRUE(eventually([&] { return (font = titleBars.activeTitleFont()).has_value(); })) << "openbox names no configuration file";
    for (const double fontScale : {1.0, 1.5}) {
        ScopedFont larger(ScopedFont::scaled(fontScale));
        for (const AlertOpener& opener : everyAlert()) {
            SCOPED_TRACE(opener.name);
            SCOPED_TRACE(fontScale);
            QWidget window;
            window.resize(480, 320);
            ASSERT_TRUE(shownOnScreen(window));
            QPointer<QMessageBox> box = opener.open(&window);
            const std::optional<TitleBar> bar = settledTitleBar(titleBars, box);
            ASSERT_TRUE(bar) << "the alert was not framed at its size";
            EXPECT_EQ(bar->title, box->windowTitle() + QStringLiteral(" \u2014 Quillmark"));
            const int needed = titleBars.textWidth(bar->title, *font) + OpenboxTitleBars::kTitleEdges;
            EXPECT_LE(needed, bar->label.width())
                << "openbox cuts \"" << bar->title.toStdString() << "\": " << bar->label.width() << " px for " << needed;
            // The frame as the screen shows it, once the box has drawn its texts.
            QImage shot;
            eventually([&] {
                QApplication::processEvents();
                shot = titleBars.grab(bar->frame);
                return drawsText(shot.copy(bar->client.translated(-bar->frame.topLeft())));
            }, 10000);
            EXPECT_TRUE(shot.save(QDir(artifactsDir()).filePath(
                QStringLiteral("e2e-alert-%1%2.png").arg(QLatin1String(opener.name), fontScale > 1 ? QStringLiteral("-larger-font") : QString()))))
                << "the frame reaches past the screen";
            box->reject();
            ASSERT_TRUE(eventually([&] { return !box; }));
        }
    }
}
