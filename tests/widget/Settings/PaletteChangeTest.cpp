// A settings page built in one palette and shown after the palette changed (the desktop turned dark
// while the app runs, or back to light) keeps every text legible: titles, captions, footers and the
// coloured states follow the new palette instead of keeping the colours of the old one.

#include "Settings/SettingsContentView.h"

#include "Widgets/SymbolGlyph.h"

#include "SettingsPageHost.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/SettingsTestServices.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The text colour as it reaches the screen: blended over the window by its alpha.
QColor seen(const QColor& text, const QColor& window)
{
    const double a = text.alphaF();
    return QColor::fromRgbF(float(text.redF() * a + window.redF() * (1 - a)), float(text.greenF() * a + window.greenF() * (1 - a)),
                            float(text.blueF() * a + window.blueF() * (1 - a)));
}

// What each visible text and symbol of the page is drawn in.
QStringList colours(const QWidget* page)
{
    QStringList found;
    for (const QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(page))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
            found << label->text() + QStringLiteral(": ") + label->palette().color(QPalette::WindowText).name(QColor::HexArgb);
        else if (const auto* symbol = qobject_cast<const SymbolGlyph*>(widget))
            found << symbol->symbol() + QStringLiteral(": ") + symbol->color().name(QColor::HexArgb);
    }
    return found;
}

// The labels of the page whose text stands too close to the window behind it, as "text: why".
QStringList illegibleLabels(const QWidget* page)
{
    QStringList found;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(page) || label->text().isEmpty())
            continue;
        const QColor window = label->palette().color(QPalette::Window);
        const QColor text = seen(label->palette().color(QPalette::WindowText), window);
        if (std::abs(text.lightnessF() - window.lightnessF()) < 0.2)
            found << label->text().left(40) + QStringLiteral(": ") + text.name() + QStringLiteral(" on ") + window.name();
    }
    return found;
}

std::string joined(const QStringList& list)
{
    return list.join(QStringLiteral("\n")).toStdString();
}

TEST(SettingsPaletteChange, EveryTextOfABuiltPageFollowsTheDesktopTurningDarkAndBack)
{
    SettingsTestServices services;
    const SettingsEnvironment environment = services.environment();
    for (SettingsSection section : {SettingsSection::general, SettingsSection::sound, SettingsSection::permissions,
                                    SettingsSection::backupSync, SettingsSection::aiMacros}) {
        const std::string name = rawValue(section).toStdString();
        SCOPED_TRACE(name);
        SettingsPageHost host;
        auto* view = host.show([&](QWidget* parent) { return new SettingsContentView(section, environment, parent); });
        const QStringList light = colours(view);
        ASSERT_TRUE(illegibleLabels(view).isEmpty()) << "built light:\n" << joined(illegibleLabels(view));
        {
            DarkPalette dark;
            QApplication::processEvents();
            EXPECT_TRUE(illegibleLabels(view).isEmpty()) << "after turning dark:\n" << joined(illegibleLabels(view));
            SettingsPageHost builtDark;
            builtDark.show([&](QWidget* parent) { return new SettingsContentView(section, environment, parent); });
            EXPECT_EQ(differingWidgets(host.window.get(), builtDark.window.get()), QStringList()) << "looks like a page built dark";
            const QString slug = rawValue(section).toLower().replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
            host.screenshot(QStringLiteral("settings-%1-turned-dark").arg(slug));
        }
        QApplication::processEvents();
        EXPECT_EQ(colours(view), light) << "back to light";
    }
}

TEST(SettingsPaletteChange, TheTextsOfAPageFollowAPaletteGivenToItsWindow)
{
    SettingsTestServices services;
    const SettingsEnvironment environment = services.environment();
    for (SettingsSection section : {SettingsSection::general, SettingsSection::permissions, SettingsSection::aiMacros}) {
        SCOPED_TRACE(rawValue(section).toStdString());
        SettingsPageHost host;
        auto* view = host.show([&](QWidget* parent) { return new SettingsContentView(section, environment, parent); });
        host.window->setPalette(ScopedPalette::dark());
        QApplication::processEvents();
        EXPECT_TRUE(illegibleLabels(view).isEmpty()) << joined(illegibleLabels(view));
    }
}

} // namespace
