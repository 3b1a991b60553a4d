// The run, test and bench scripts build with the parallelism the user sets and with every core
// otherwise. Each script runs from a copy of the tree whose bootstrap, cmake, ctest and nproc are
// stand-ins that write down how they were called.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString kScripts = QStringLiteral(QUILLMARK_SOURCE_DIR "/../scripts");

bool writeProgram(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct ScriptRun {
    int exitCode = -1;
    // "cmake --build …" and "ctest …" lines, as called.
    QStringList calls;
    QString errors;
};

// Runs `script` of a copy of the tree with the given environment additions.
ScriptRun run(const QString& script, const QStringList& environment)
{
    const QString tree = quillmark::test::testHome() + QStringLiteral("/tree");
    const QString bin = quillmark::test::testHome() + QStringLiteral("/bin");
    const QString log = quillmark::test::testHome() + QStringLiteral("/calls.log");
    QFile::remove(log);
    EXPECT_TRUE(QDir().mkpath(tree + QStringLiteral("/scripts")));
    const QString copy = tree + QStringLiteral("/scripts/") + script;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(kScripts + QLatin1Char('/') + script, copy));
    const QByteArray record = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + log.toUtf8() + "'\n";
    EXPECT_TRUE(writeProgram(tree + QStringLiteral("/scripts/bootstrap"), "#!/bin/sh\nexit 0\n"));
    EXPECT_TRUE(writeProgram(tree + QStringLiteral("/build/src/quillmark"), "#!/bin/sh\nexit 0\n"));
    for (const char* name : {"cmake", "ctest"})
        EXPECT_TRUE(writeProgram(bin + QLatin1Char('/') + QLatin1String(name), record));
    // A machine with seven cores.
    EXPECT_TRUE(writeProgram(bin + QStringLiteral("/nproc"), "#!/bin/sh\necho 7\n"));
    EXPECT_TRUE(writeProgram(bin + QStringLiteral("/xdpyinfo"), "#!/bin/sh\nexit 0\n"));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"CMAKE_BUILD_PARALLEL_LEVEL", "CTEST_PARALLEL_LEVEL", "CI"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/bash"), {copy});
    ScriptRun result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    QFile calls(log);
    if (calls.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QStringLiteral("cmake --build")) || line.startsWith(QStringLiteral("ctest")))
                result.calls << line;
    }
    return result;
}

// The number after --parallel in a call.
QString parallelism(const QString& call)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(--parallel (\S+))")).match(call);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(none)");
}

TEST(BuildParallelism, EachScriptBuildsAndTestsWithTheJobsTheUserSetOrEveryCore)
{
    struct Case {
        const char* script;
        QStringList environment;
        // The --parallel of each build and test call, in order.
        QStringList expected;
    };
    const Case cases[] = {
        {"run", {}, {QStringLiteral("7")}},
        {"run", {QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=2")}, {QStringLiteral("2")}},
        {"test", {}, {QStringLiteral("7"), QStringLiteral("7")}},
        {"test", {QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=3")}, {QStringLiteral("3"), QStringLiteral("3")}},
        {"test", {QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=3"), QStringLiteral("CTEST_PARALLEL_LEVEL=5")},
         {QStringLiteral("3"), QStringLiteral("5")}},
        {"bench", {}, {QStringLiteral("7"), QStringLiteral("7")}},
        {"bench", {QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=4")}, {QStringLiteral("4"), QStringLiteral("4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SCOPED_TRACE(c.environment.join(QLatin1Char(' ')).toStdString());
        const ScriptRun result = run(QLatin1String(c.script), c.environment);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        QStringList got;
        for (const QString& call : result.calls)
            got << parallelism(call);
        EXPECT_EQ(got, c.expected) << result.calls.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
