// The program shows one version number: the one it is built as, in About and on the General page,
// and that is the release the What's New section describes.

#include "App/AboutDialog.h"
#include "App/BrightloomApp.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/ReleaseNotes.h"
#include "Settings/SettingsContentView.h"
#include "support/QStringPrinter.h"
#include "support/SettingsTestServices.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

TEST(ProgramVersion, AboutTheGeneralPageAndWhatsNewSayTheSameVersion)
{
    const QString savedVersion = QCoreApplication::applicationVersion();
    BrightloomApp::configureApplication(*qApp);
    const QString newest = releaseNotes().front().version;

    AboutDialog about;
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Version ") + newest);

    SettingsTestServices services;
    SettingsEnvironment environment = services.environment();
    QWidget window;
    auto* general = qobject_cast<GeneralSettingsView*>(SettingsContentView::makePage(SettingsSection::general, environment, &window));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->versionLabel()->text(), newest);
    EXPECT_EQ(QCoreApplication::applicationVersion(), newest) << "what backups and the update check carry";

    QCoreApplication::setApplicationVersion(savedVersion);
}
