#include "support/TestEnvironment.h"
#include "Widgets/ApplicationStyle.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    // The windows look as the program sets them up.
    quillmark::ApplicationStyle::install();
    quillmark::test::installFreshHome();
    return RUN_ALL_TESTS();
}
