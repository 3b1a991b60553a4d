#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace quillmark::test {

namespace {

std::unique_ptr<QTemporaryDir> currentHome;

void startFreshHome()
{
    currentHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillmark-test-XXXXXX"));
    const QString home = currentHome->path();
    for (const char* sub : {"config", "data", "cache", "state"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/state")).toLocal8Bit());
}

void endFreshHome()
{
    // Let deleteLater() and queued writes of the finished test run while its home still exists.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::processEvents();
    currentHome.reset();
}

} // namespace

void FreshHomeListener::OnTestStart(const ::testing::TestInfo&)
{
    startFreshHome();
}

void FreshHomeListener::OnTestEnd(const ::testing::TestInfo&)
{
    endFreshHome();
}

ScopedFreshHome::ScopedFreshHome()
{
    startFreshHome();
}

ScopedFreshHome::~ScopedFreshHome()
{
    endFreshHome();
}

QString testHome()
{
    return currentHome ? currentHome->path() : QString();
}

QString artifactsDir()
{
    QString dir = QStringLiteral(QUILLMARK_ARTIFACTS_DIR);
    // A run at another scale keeps its pictures beside the ordinary ones, not over them.
    if (const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR"); !scale.isEmpty() && scale != QLatin1String("1"))
        dir += QStringLiteral("/scale-") + scale;
    QDir().mkpath(dir);
    return dir;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void installFreshHome()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
}

} // namespace quillmark::test
