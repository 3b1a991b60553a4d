#include "Settings/PermissionsSettingsView.h"

#include "Foundation/ProductWebsite.h"
#include "SettingsPageHost.h"
#include "Widgets/TextStyle.h"
#include "support/Pixels.h"
#include "support/ScopedPalette.h"
#include "support/SettingsTestServices.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

const QString caption = QStringLiteral("Once keyboard access is available (log in to an X11 session if it is not), Quillmark starts "
                                       "monitoring automatically — no restart needed.");

// The texts the page shows, in reading order, visible ones only.
QStringList visibleTexts(const QWidget* page)
{
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

struct PermissionsPage {
    SettingsTestServices services;
    SettingsPageHost host;
    PermissionsSettingsView* page = nullptr;

    explicit PermissionsPage(bool trusted)
    {
        services.trust.trusted = trusted;
        services.build();
        // The engine's launch: the probe, and without access the prompt and the re-check.
        services.engine->start();
        page = host.show([this](QWidget* parent) {
            return new PermissionsSettingsView(*services.engine, [this](const QUrl& url) { services.openedUrls << url; }, parent);
        });
    }

    bool buttonShown() const { return page->openSettingsButton()->isVisibleTo(page); }
};

TEST(PermissionsPage, CardShowsTheEnginesAccessState)
{
    struct Case {
        bool granted;
        QString status;
        bool button;
    };
    for (const Case& c : {Case{false, QStringLiteral("Required"), true}, Case{true, QStringLiteral("Granted"), false}}) {
        SCOPED_TRACE(c.status.toStdString());
        PermissionsPage f(c.granted);
        const QPalette& palette = f.page->palette();
        const QColor tint = c.granted ? TextStyle::green(palette) : TextStyle::orange(palette);
        EXPECT_EQ(f.page->statusLabel()->text(), c.status);
        EXPECT_EQ(f.page->symbolColor(), tint);
        EXPECT_EQ(f.buttonShown(), c.button);
        const QStringList texts = visibleTexts(f.page);
        EXPECT_TRUE(texts.contains(QStringLiteral("Keyboard Access")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Required to monitor keystrokes and expand snippets in any app. "
                                                  "Needs an X11 display with the XInput 2 and XTest extensions.")));
        EXPECT_TRUE(texts.contains(caption)) << "the caption shows in both states";
        EXPECT_TRUE(f.services.openedUrls.isEmpty());
    }
}

// "Granted" in green and "Required" in orange read on the card they sit on, in every palette.
TEST(PermissionsPage, TheStatusReadsOnTheCardInEveryPalette)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        for (const bool granted : {true, false}) {
            SCOPED_TRACE(granted ? "granted" : "required");
            PermissionsPage f(granted);
            QApplication::processEvents();
            const QImage image = picture(f.page->statusLabel());
            const QColor ink = textInk(image, image.rect());
            EXPECT_GE(textContrast(image, image.rect()), 4.5) << "ink " << ink.name().toStdString();
            if (granted)
                EXPECT_GT(ink.green(), std::max(ink.red(), ink.blue())) << "still green";
            else
                EXPECT_GT(ink.red(), ink.blue()) << "still orange";
        }
    }
}

TEST(PermissionsPage, TurnsGrantedWhenTheEnginesRecheckSeesAccess)
{
    PermissionsPage f(false);
    const int checksBefore = f.services.trust.checks;
    f.services.scheduler.advance(1500ms);
    EXPECT_EQ(f.page->statusLabel()->text(), "Required") << "still no access at the first re-check";
    EXPECT_EQ(f.services.trust.checks, checksBefore + 1);

    // The user grants access elsewhere; the page does nothing, the engine's next re-check sees it.
    f.services.trust.trusted = true;
    f.services.scheduler.advance(1500ms);
    EXPECT_EQ(f.page->statusLabel()->text(), "Granted");
    EXPECT_EQ(f.page->symbolColor(), TextStyle::green(f.page->palette()));
    EXPECT_FALSE(f.buttonShown());
    EXPECT_TRUE(visibleTexts(f.page).contains(caption));
}

TEST(PermissionsPage, OpenHelpPageOpensTheHelpPageAndNothingElse)
{
    PermissionsPage f(false);
    const int checks = f.services.trust.checks;
    const int prompts = f.services.trust.prompts;
    const std::size_t pending = f.services.scheduler.pendingCount();
    QTest::mouseClick(f.page->openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(f.services.openedUrls, QList<QUrl>{ProductWebsite::keyboardAccessHelp()});
    EXPECT_EQ(f.services.trust.checks, checks) << "the page checks nothing itself";
    EXPECT_EQ(f.services.trust.prompts, prompts);
    EXPECT_EQ(f.services.scheduler.pendingCount(), pending) << "and starts no check of its own";
    EXPECT_EQ(f.page->statusLabel()->text(), "Required");
}

TEST(PermissionsPage, Screenshots)
{
    for (bool granted : {false, true}) {
        const QString name = QStringLiteral("settings-permissions-") + (granted ? "granted" : "required");
        {
            PermissionsPage f(granted);
            f.host.screenshot(name);
        }
        DarkPalette dark;
        PermissionsPage f(granted);
        f.host.screenshot(name + QStringLiteral("-dark"));
    }
}

} // namespace
