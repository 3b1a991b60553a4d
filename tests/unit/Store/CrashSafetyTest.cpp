#include "StoreTestSupport.h"
#include "Foundation/Clock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace quillmark;

namespace {

const char* const storeVariable = "QUILLMARK_CRASH_TEST_STORE";

// Runs in a child process only (started by the test below): saves for ever, one snippet and one
// category rename per save, and reports each save that returned.
TEST(CrashSafetyChild, DISABLED_SavesUntilKilled)
{
    const QString path = qEnvironmentVariable(storeVariable);
    ASSERT_FALSE(path.isEmpty());
    ViewContext context{SystemClock::shared()};
    ASSERT_TRUE(context.open(path, test::compiledModel()));
    auto categories = context.fetch(CategoryEntity::fetchRequest());
    CategoryEntity* counter = categories.empty() ? context.insertCategory() : categories.front();
    const QString body = QStringLiteral("body text that makes each row a little larger ").repeated(40);
    for (qsizetype i = context.count(SnippetEntity::fetchRequest()); i < 1'000'000; ++i) {
        SnippetEntity* snippet = context.insertSnippet();
        snippet->setAbbreviation(QString::number(i));
        snippet->setExpandedText(body);
        snippet->setCategory(counter);
        counter->setName(QString::number(i));
        ASSERT_FALSE(context.save());
        std::printf("saved %lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}

TEST(CrashSafety, AProcessKilledWhileSavingLosesNoCompletedSave)
{
    const QString path = test::storeFilePath();
    qint64 lastReported = -1;
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(storeVariable), path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray output;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { output += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashSafetyChild.DISABLED_SavesUntilKilled"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted(30000));

        // Kill it somewhere in the middle of its saves, at a different point each round.
        const qint64 target = lastReported + 20 + round * 7;
        auto reported = [&] {
            qint64 last = -1;
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith("saved "))
                    last = line.mid(6).toLongLong();
            return last;
        };
        ASSERT_TRUE(test::waitUntil([&] { return reported() >= target || child.state() == QProcess::NotRunning; }, 120000));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(30000));
        output += child.readAllStandardOutput();
        lastReported = reported();

        auto context = test::openContext(path);
        std::set<qint64> present;
        for (const SnippetEntity* snippet : context->fetch(SnippetEntity::fetchRequest()))
            present.insert(snippet->abbreviation().value_or(QString()).toLongLong());
        ASSERT_FALSE(present.empty());
        // Every reported save is there; at most one more that committed before its report.
        EXPECT_EQ(*present.begin(), 0);
        EXPECT_EQ(static_cast<qint64>(present.size()), *present.rbegin() + 1) << "no gaps";
        EXPECT_GE(*present.rbegin(), lastReported);
        EXPECT_LE(*present.rbegin(), lastReported + 1);
        const auto categories = context->fetch(CategoryEntity::fetchRequest());
        ASSERT_EQ(categories.size(), 1u);
        EXPECT_EQ(categories[0]->name(), QString::number(*present.rbegin())) << "a save is all or nothing";
        EXPECT_EQ(categories[0]->snippets().size(), present.size());
        lastReported = *present.rbegin();
        context.reset();
        EXPECT_EQ(test::queryOnFile(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
}

} // namespace
