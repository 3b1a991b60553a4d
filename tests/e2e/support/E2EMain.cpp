// End-to-end test programs share one private X session, started before the application object so
// that Qt itself talks to it.

#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QApplication>

#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    quillmark::e2e::adoptOrphans();
    quillmark::e2e::XSession session;
    if (!session.start()) {
        std::fprintf(stderr, "e2e: cannot start the X session: %s\n", qPrintable(session.error()));
        return 1;
    }
    quillmark::e2e::XSession::setCurrent(&session);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Quillmark"));
        QApplication::setApplicationName(QStringLiteral("Quillmark"));
        quillmark::test::installFreshHome();
        result = RUN_ALL_TESTS();
    }
    quillmark::e2e::XSession::setCurrent(nullptr);
    session.stop();
    quillmark::e2e::endOrphans();
    return result;
}
