#include "AIHarness.h"
#include "Platform/linux/LinuxSecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace quillmark;
using namespace quillmark::test;

// The real Secret Service is tried in a private session: this program runs itself again under
// dbus-run-session, where the child starts its own gnome-keyring with an unlocked login keyring.
// Nothing touches the developer's keyring.

namespace {

const char* const kChildVariable = "QUILLMARK_KEYRING_CHILD";
const char* const kUnavailable = "KEYRING-UNAVAILABLE: ";

bool inChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

// The items as another Secret Service client sees them.
struct SecretTool {
    static std::optional<QByteArray> lookup(const QString& account)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), {"lookup", "service", AIService::keychainService(), "account", account});
        if (!tool.waitForFinished(15000) || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }
    static int count(const QString& account)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("secret-tool"),
                   {"search", "--all", "service", AIService::keychainService(), "account", account});
        tool.waitForFinished(15000);
        int items = 0;
        for (const QByteArray& line : tool.readAll().split('\n'))
            items += line.startsWith("[/") ? 1 : 0;
        return items;
    }
    static bool store(const QString& account, const QByteArray& secret)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {"store", "--label=planted", "service", AIService::keychainService(), "account", account});
        tool.write(secret);
        tool.closeWriteChannel();
        return tool.waitForFinished(15000) && tool.exitCode() == 0;
    }
};

class KeyringDaemon {
public:
    // Empty when the daemon answers; otherwise why it does not.
    QString start()
    {
        m_process.setProgram(QStringLiteral("gnome-keyring-daemon"));
        m_process.setArguments({"--foreground", "--unlock", "--components=secrets"});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("gnome-keyring-daemon does not start");
        m_process.write("quillmark-test-password");
        m_process.closeWriteChannel();
        QDeadlineTimer deadline(20000);
        QByteArray output;
        while (!output.contains("GNOME_KEYRING_CONTROL") && !deadline.hasExpired()
               && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            output += m_process.readAllStandardOutput();
        }
        if (!output.contains("GNOME_KEYRING_CONTROL"))
            return QStringLiteral("gnome-keyring-daemon did not come up: ")
                   + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        // The control socket is announced a moment before the bus name is claimed.
        LinuxSecretStore store;
        while (!deadline.hasExpired()) {
            if (store.save("quillmark.probe", "probe", "1") && store.read("quillmark.probe", "probe"))
                return store.remove("quillmark.probe", "probe") ? QString() : QStringLiteral("cannot delete");
            QThread::msleep(100);
        }
        return QStringLiteral("the Secret Service does not answer");
    }

    ~KeyringDaemon()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

} // namespace

TEST(SecretServiceKeychainTest, KeysLiveInARealSecretService)
{
    if (inChild())
        GTEST_SKIP() << "the parent half; this is the child";
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the real Secret Service cannot be tried here";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"),
                {"--", QCoreApplication::applicationFilePath(), "--gtest_filter=SecretServiceKeychainChild.*"});
    ASSERT_TRUE(child.waitForStarted(10000));
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "the keyring session did not end in time:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    if (const qsizetype at = output.indexOf(kUnavailable); at >= 0)
        GTEST_SKIP() << "no Secret Service could be started: "
                     << output.mid(at + qsizetype(strlen(kUnavailable))).split('\n').first().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(SecretServiceKeychainChild, StoresReadsAndDeletesPerProvider)
{
    if (!inChild())
        GTEST_SKIP() << "runs only inside the private keyring session that the test above starts";
    KeyringDaemon daemon;
    if (const QString problem = daemon.start(); !problem.isEmpty()) {
        std::printf("%s%s\n", kUnavailable, qPrintable(problem));
        std::fflush(stdout);
        GTEST_SKIP() << problem.toStdString();
    }

    LinuxSecretStore store;
    UserDefaults defaults(testHome() + QStringLiteral("/preferences.json"));
    RecordingMirror mirror;
    Preferences preferences(defaults, mirror);
    NetworkThreadTransport network;
    AIService ai({.preferences = preferences, .secrets = store, .network = network});
    const QString openAIAccount = AIService::keychainAccount(AIProvider::openAI);
    const QString anthropicAccount = AIService::keychainAccount(AIProvider::anthropic);

    EXPECT_EQ(ai.apiKey(), "");

    ai.setApiKey("first");
    ai.setApiKey("  sk-second \t");
    EXPECT_EQ(ai.apiKey(), "  sk-second \t");
    EXPECT_EQ(SecretTool::lookup(openAIAccount), QByteArray("  sk-second \t"));
    EXPECT_EQ(SecretTool::count(openAIAccount), 1);

    ai.setProvider(AIProvider::anthropic);
    EXPECT_EQ(ai.apiKey(), "");
    ai.setApiKey("sk-ant");
    ai.setProvider(AIProvider::openAI);
    EXPECT_EQ(ai.apiKey(), "  sk-second \t");

    ai.setApiKey("");
    EXPECT_EQ(ai.apiKey(), "");
    EXPECT_EQ(SecretTool::lookup(openAIAccount), std::nullopt);
    EXPECT_EQ(SecretTool::lookup(anthropicAccount), QByteArray("sk-ant"));

    // An item another program wrote with bytes that are not UTF-8 reads as no key.
    ASSERT_TRUE(SecretTool::store(openAIAccount, QByteArray("\xff\xfe\xfd", 3)));
    EXPECT_EQ(ai.apiKey(), "");

    // Reads from another thread see the same store.
    ai.setProvider(AIProvider::anthropic);
    QString fromThread;
    std::thread other([&] { fromThread = ai.apiKey(); });
    other.join();
    EXPECT_EQ(fromThread, "sk-ant");
}
