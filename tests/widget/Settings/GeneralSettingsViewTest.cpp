#include "Settings/GeneralSettingsView.h"

#include "Foundation/ProductWebsite.h"
#include "Settings/ReleaseNotes.h"
#include "Settings/SettingsKeys.h"
#include "SettingsPageHost.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"
#include "support/SettingsTestServices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

using Status = LoginItem::Status;

struct GeneralPage {
    SettingsTestServices services;
    SettingsPageHost host;
    GeneralSettingsView* page = nullptr;

    void open()
    {
        page = host.show([this](QWidget* parent) {
            return new GeneralSettingsView({.loginItem = services.loginItem,
                                            .updaterViewModel = services.updaterViewModel,
                                            .defaults = services.defaults,
                                            .openUrl = [this](const QUrl& url) { services.openedUrls << url; }},
                                           parent);
        });
    }

    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }
    bool captionShown() const { return page->betaCaptionRow()->isVisibleTo(page); }
    std::optional<bool> storedBeta() const { return services.defaults.boolValue(SettingsKeys::betaUpdatesEnabled.key); }
};

QStringList texts(const QWidget* parent, const QString& objectName = {})
{
    QStringList result;
    for (const QLabel* label : parent->findChildren<QLabel*>(objectName))
        if (label->isVisibleTo(parent->window()))
            result << label->text();
    return result;
}

const QString kBetaCaption = QStringLiteral(
    "You'll receive early access builds that may include unfinished features. To return to stable, turn this off and "
    "wait for the next stable release — Quillmark will check for it automatically.");

} // namespace

TEST(GeneralPage, ShowsItsSectionsInOrderAndStoresNothingWhileFilling)
{
    GeneralPage f;
    f.open();
    QStringList headers = texts(f.page, QStringLiteral("settingsSectionHeader"));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Startup"), QStringLiteral("About"), QStringLiteral("What's New"),
                                    QStringLiteral("Legal"), QStringLiteral("Documentation")}));
    EXPECT_EQ(texts(f.page, QStringLiteral("settingsPageTitle")), QStringList{QStringLiteral("General")});
    EXPECT_EQ(f.page->launchAtLoginSwitch()->toolTip(), QStringLiteral("Automatically start Quillmark when you log in."));
    EXPECT_EQ(f.page->betaSwitch()->toolTip(),
              QStringLiteral("Opt in to early access builds. Beta updates may include unfinished features and bugs."));
    EXPECT_TRUE(f.services.loginItem.calls.isEmpty());
    EXPECT_TRUE(f.services.updater.calls.isEmpty());
    EXPECT_FALSE(f.storedBeta());
}

TEST(GeneralPage, LaunchAtLoginIsOnExactlyWhenTheLoginItemIsEnabled)
{
    for (const auto& [status, on] : std::vector<std::pair<Status, bool>>{
             {Status::enabled, true}, {Status::notRegistered, false}, {Status::disabled, false}, {Status::otherProgram, false}}) {
        SCOPED_TRACE(int(status));
        GeneralPage f;
        f.services.loginItem.currentStatus = status;
        f.open();
        EXPECT_EQ(f.page->launchAtLogin(), on);
        EXPECT_EQ(f.page->launchAtLoginSwitch()->isChecked(), on);
    }
}

TEST(GeneralPage, TheLoginSwitchRegistersAndGoesBackSilentlyWhenThatFails)
{
    struct Case {
        const char* name;
        Status before;
        bool fails;
        bool shownAfter;
        Status after;
        QStringList calls;
    };
    const QString reg = QStringLiteral("register");
    const QString unreg = QStringLiteral("unregister");
    const std::vector<Case> cases = {
        {"turned on", Status::notRegistered, false, true, Status::enabled, {reg}},
        {"turned on, refused", Status::notRegistered, true, false, Status::notRegistered, {reg}},
        {"turned on over a switched-off entry", Status::disabled, false, true, Status::enabled, {reg}},
        {"turned off", Status::enabled, false, false, Status::notRegistered, {unreg}},
        {"turned off, refused", Status::enabled, true, true, Status::enabled, {unreg}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralPage f;
        f.services.loginItem.currentStatus = c.before;
        f.services.loginItem.failsChanges = c.fails;
        f.open();
        f.click(f.page->launchAtLoginSwitch());
        EXPECT_EQ(f.page->launchAtLoginSwitch()->isChecked(), c.shownAfter);
        EXPECT_EQ(f.page->launchAtLogin(), c.shownAfter);
        EXPECT_EQ(f.services.loginItem.currentStatus, c.after);
        EXPECT_EQ(f.services.loginItem.calls, c.calls) << "putting the switch back is no request of its own";
    }

    // After a refusal the switch still works: the next try asks again.
    GeneralPage f;
    f.services.loginItem.failsChanges = true;
    f.open();
    f.click(f.page->launchAtLoginSwitch());
    f.services.loginItem.failsChanges = false;
    f.click(f.page->launchAtLoginSwitch());
    EXPECT_TRUE(f.page->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(f.services.loginItem.calls, (QStringList{QStringLiteral("register"), QStringLiteral("register")}));
}

TEST(GeneralPage, VersionRowShowsTheBuildsVersion)
{
    const QString previous = QCoreApplication::applicationVersion();
    for (const auto& [set, shown] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("2.4.1"), QStringLiteral("2.4.1")}, {QString(), QStringLiteral("1.0.0")}}) {
        SCOPED_TRACE(set.toStdString());
        QCoreApplication::setApplicationVersion(set);
        GeneralPage f;
        f.open();
        EXPECT_EQ(f.page->versionLabel()->text(), shown) << "not the newest what's-new entry";
    }
    QCoreApplication::setApplicationVersion(previous);
}

TEST(GeneralPage, TheCheckButtonFollowsTheUpdaterAndAsksItToCheck)
{
    GeneralPage f;
    f.open();
    QPushButton* button = f.page->checkForUpdatesButton();
    EXPECT_EQ(button->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(button->isEnabled());
    f.services.updater.setCanCheckForUpdates(true);
    EXPECT_FALSE(button->isEnabled()) << "before the updater's report has reached the main thread";
    QCoreApplication::processEvents();
    ASSERT_TRUE(button->isEnabled());

    f.click(button);
    EXPECT_EQ(f.services.updater.calls, QStringList{QStringLiteral("check")});

    f.services.updater.setCanCheckForUpdates(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
    f.click(button);
    EXPECT_EQ(f.services.updater.calls.count(QStringLiteral("check")), 1);
}

TEST(GeneralPage, TheBetaSwitchStoresTheChoiceShowsTheCaptionAndResetsTheCycleEachTime)
{
    GeneralPage f;
    f.open();
    EXPECT_FALSE(f.page->betaSwitch()->isChecked());
    EXPECT_FALSE(f.captionShown());

    f.click(f.page->betaSwitch());
    EXPECT_EQ(f.storedBeta(), true);
    EXPECT_TRUE(f.captionShown());
    EXPECT_EQ(f.page->betaCaption()->text(), kBetaCaption);
    EXPECT_EQ(f.page->betaCaption()->palette().color(QPalette::WindowText), TextStyle::orange(f.page->palette()));
    EXPECT_EQ(f.services.updater.calls, QStringList{QStringLiteral("resetUpdateCycle")});

    f.click(f.page->betaSwitch());
    EXPECT_EQ(f.storedBeta(), false);
    EXPECT_FALSE(f.captionShown());
    EXPECT_EQ(f.services.updater.calls.count(QStringLiteral("resetUpdateCycle")), 2);
    EXPECT_TRUE(f.services.pushes.empty()) << "the beta choice stays on this computer";

    // A stored choice shows when the page is opened, with no reset of its own.
    GeneralPage again;
    again.services.defaults.setBool(SettingsKeys::betaUpdatesEnabled.key, true);
    again.open();
    EXPECT_TRUE(again.page->betaSwitch()->isChecked());
    EXPECT_TRUE(again.captionShown());
    EXPECT_TRUE(again.services.updater.calls.isEmpty());
}

TEST(GeneralPage, WhatsNewShowsOnlyTheNewestReleaseWithEveryNoteWhole)
{
    const std::vector<ReleaseNote>& table = releaseNotes();
    ASSERT_EQ(table.size(), 13u);
    EXPECT_EQ(&releaseNotes(), &table) << "built once";

    GeneralPage f;
    f.open();
    QWidget* row = f.page->whatsNewRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(texts(row, QStringLiteral("whatsNewVersion")), QStringList{QStringLiteral("Version 1.3.0")});
    EXPECT_EQ(texts(row, QStringLiteral("whatsNewDate")), QStringList{QStringLiteral("April 2026")});
    EXPECT_EQ(texts(row, QStringLiteral("whatsNewNote")), table.front().notes);
    EXPECT_EQ(table.front().notes.size(), 4);
    EXPECT_FALSE(texts(f.page).join(u'\n').contains(QStringLiteral("1.3.0b23"))) << "older entries are never shown";

    // A long note wraps under its bullet rather than being cut off.
    f.host.window->resize(420, 620);
    QCoreApplication::processEvents();
    const QList<QLabel*> notes = row->findChildren<QLabel*>(QStringLiteral("whatsNewNote"));
    ASSERT_EQ(notes.size(), 4);
    QLabel* longest = notes[1];
    const QFontMetrics metrics(longest->font());
    EXPECT_GT(longest->height(), metrics.lineSpacing() * 3 / 2) << "on one line it would not fit";
    EXPECT_LE(longest->width(), row->width());
    EXPECT_GE(longest->height(), longest->heightForWidth(longest->width()));
}

TEST(GeneralPage, TheLinksOpenTheProductWebsitesPages)
{
    GeneralPage f;
    f.open();
    const QList<QPushButton*> links = f.page->findChildren<QPushButton*>(QStringLiteral("link"));
    struct Case {
        QString title;
        QUrl url;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Privacy Policy"), QUrl(QStringLiteral("https://quillmark.app/privacy.html"))},
        {QStringLiteral("Terms of Use"), QUrl(QStringLiteral("https://quillmark.app/terms.html"))},
        {QStringLiteral("View Documentation"), QUrl(QStringLiteral("https://quillmark.app/docs/"))},
    };
    ASSERT_EQ(links.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        EXPECT_EQ(links[qsizetype(i)]->text(), cases[i].title);
        f.click(links[qsizetype(i)]);
        ASSERT_FALSE(f.services.openedUrls.isEmpty());
        EXPECT_EQ(f.services.openedUrls.last(), cases[i].url);
    }
    EXPECT_EQ(f.services.openedUrls.size(), 3);
    EXPECT_EQ(links.last()->toolTip(), QStringLiteral("Open the Quillmark documentation in your browser"));
    EXPECT_TRUE(texts(f.page).contains(QStringLiteral("Guides for macros, folder sync, backups, and more.")));
}

TEST(GeneralPage, ScreenshotsWithBetaOn)
{
    for (const bool dark : {false, true}) {
        std::optional<DarkPalette> palette;
        if (dark)
            palette.emplace();
        GeneralPage f;
        f.services.defaults.setBool(SettingsKeys::betaUpdatesEnabled.key, true);
        f.services.loginItem.currentStatus = Status::enabled;
        f.services.updater.setCanCheckForUpdates(true);
        f.open();
        QCoreApplication::processEvents();
        f.host.window->resize(540, 900);
        f.host.screenshot(dark ? QStringLiteral("general-page-beta-dark") : QStringLiteral("general-page-beta"));
    }
}
