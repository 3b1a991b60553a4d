// also at twice the scale
// The switches of the settings pages, off and on, in every look: the track reads at 3:1 or more
// against the row it sits on, and the knob against the track, as a state the eye must tell at
// once.

#include "SettingsPageHost.h"

#include "Settings/SettingsContentView.h"
#include "Store/StoreKeys.h"
#include "Widgets/ToggleSwitch.h"
#include "support/FocusChecks.h"
#include "support/Pixels.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/SettingsTestServices.h"

#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct Look {
    const char* name;
    QPalette palette;
    double fontScale;
};

std::vector<Look> looks()
{
    return {{"default", QApplication::palette(), 1.0},
            {"dark", ScopedPalette::dark(), 1.0},
            {"darker", ScopedPalette::darker(), 1.0},
            {"larger-font", QApplication::palette(), 1.5},
            {"larger-font-dark", ScopedPalette::dark(), 1.5}};
}

struct PageCase {
    const char* name;
    SettingsSection section;
};

const PageCase kPages[] = {{"general", SettingsSection::general},
                           {"backup-sync", SettingsSection::backupSync},
                           {"ai-macros", SettingsSection::aiMacros}};

// The colour at `point` of the window's picture, in the picture's own pixels.
QColor colorAt(const QImage& image, QPointF point)
{
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
}

TEST(SwitchMarks, TrackAndKnobReadOffAndOnInEveryLook)
{
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        ScopedPalette palette(look.palette);
        ScopedFont font(ScopedFont::scaled(look.fontScale));
        for (const PageCase& page : kPages) {
            SCOPED_TRACE(page.name);
            SettingsTestServices services;
            SettingsEnvironment environment = services.environment();
            SettingsPageHost host;
            QWidget* shown = host.show([&](QWidget* parent) { return SettingsContentView::makePage(page.section, environment, parent); });
            QApplication::processEvents();
            const QList<ToggleSwitch*> switches = shown->findChildren<ToggleSwitch*>();
            ASSERT_FALSE(switches.isEmpty());
            for (ToggleSwitch* toggle : switches) {
                if (!toggle->isVisible() || !toggle->isEnabled())
                    continue;
                for (QWidget* parent = toggle->parentWidget(); parent; parent = parent->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(parent))
                        scroll->ensureWidgetVisible(toggle);
                for (const bool on : {false, true}) {
                    SCOPED_TRACE(on ? "on" : "off");
                    const QSignalBlocker quiet(toggle);
                    toggle->setChecked(on);
                    QApplication::processEvents();
                    const QImage image = host.window->grab().toImage();
                    const QRectF area(toggle->mapTo(host.window.get(), QPoint(0, 0)), toggle->size());
                    const qreal middle = area.center().y();
                    const qreal cap = area.height() / 2;
                    const QColor ground = colorAt(image, {area.left() - 3, middle});
                    // The knob at one end, the bare track at the other.
                    const QColor knob = colorAt(image, {on ? area.right() - cap : area.left() + cap, middle});
                    const QColor track = colorAt(image, {on ? area.left() + cap : area.right() - cap, middle});
                    EXPECT_GE(contrastRatio(track, ground), kMarkContrast)
                        << "track " << track.name().toStdString() << " on " << ground.name().toStdString();
                    EXPECT_GE(contrastRatio(knob, track), kMarkContrast)
                        << "knob " << knob.name().toStdString() << " on " << track.name().toStdString();
                }
            }
            if (QByteArray(page.name) == "general") {
                for (const bool on : {false, true}) {
                    for (ToggleSwitch* toggle : switches) {
                        const QSignalBlocker quiet(toggle);
                        toggle->setChecked(on);
                    }
                    host.screenshot(QStringLiteral("switches-general-%1-%2").arg(on ? "on" : "off", QLatin1String(look.name)));
                }
            }
        }
    }
}

} // namespace
} // namespace quillmark::test
