// Launch at login through the XDG autostart entry: what the status reader makes of the entries it
// may find, what registering and unregistering leave behind, and that the written Exec line really
// starts a program whose path holds the characters that need quoting.

#include "Platform/linux/DesktopEntry.h"
#include "Platform/linux/XdgAutostartLoginItem.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

using Status = LoginItem::Status;

const char* statusName(Status status)
{
    switch (status) {
    case Status::notRegistered: return "notRegistered";
    case Status::disabled: return "disabled";
    case Status::otherProgram: return "otherProgram";
    case Status::enabled: return "enabled";
    }
    return "?";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An executable shell script at `path` that, when run, writes the number of its arguments into a
// file "started" beside itself.
void writeProbe(const QString& path)
{
    writeFile(path, "#!/bin/sh\nprintf '%s' \"$#\" > \"$(dirname \"$0\")/started\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Fixture {
    QString entryPath = testHome() + QStringLiteral("/config/autostart/quillmark.desktop");
    QString executable;

    explicit Fixture(const QString& folder = QStringLiteral("opt/Quillmark"))
        : executable(testHome() + u'/' + folder + QStringLiteral("/quillmark"))
    {
        writeProbe(executable);
    }

    XdgAutostartLoginItem item() const { return XdgAutostartLoginItem(entryPath, executable); }
};

} // namespace

TEST(XdgAutostartLoginItem, StatusReadsWhatTheEntrySays)
{
    struct Case {
        const char* name;
        // The entry's text, with %1 for our executable's path; none: no entry at all.
        std::optional<QString> entry;
        Status expected;
    };
    const QString group = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillmark\n");
    const std::vector<Case> cases = {
        {"missing", std::nullopt, Status::notRegistered},
        {"ours", group + QStringLiteral("Exec=%1\n"), Status::enabled},
        {"ours, quoted, blanks around =", group + QStringLiteral("Exec = \"%1\"\n"), Status::enabled},
        {"ours through env", group + QStringLiteral("Exec=/usr/bin/env %1\n"), Status::enabled},
        {"hidden", group + QStringLiteral("Exec=%1\nHidden=true\n"), Status::disabled},
        {"switched off", group + QStringLiteral("Exec=%1\nX-GNOME-Autostart-enabled=false\n"), Status::disabled},
        {"switched on", group + QStringLiteral("Exec=%1\nX-GNOME-Autostart-enabled=true\nHidden=false\n"),
         Status::enabled},
        {"other program", group + QStringLiteral("Exec=/usr/bin/true %1\n"), Status::otherProgram},
        {"our path as a prefix", group + QStringLiteral("Exec=%1-old\n"), Status::otherProgram},
        {"no Exec", group, Status::otherProgram},
        {"broken quoting", group + QStringLiteral("Exec=\"%1\n"), Status::otherProgram},
        {"Exec in another group",
         group + QStringLiteral("Exec=/usr/bin/true\n[Desktop Action x]\nExec=%1\n"), Status::otherProgram},
        {"not a desktop entry", QStringLiteral("just text %1\n"), Status::otherProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        QFile::remove(fixture.entryPath);
        if (c.entry)
            writeFile(fixture.entryPath, QString(*c.entry).replace(QStringLiteral("%1"), fixture.executable).toUtf8());
        EXPECT_STREQ(statusName(fixture.item().status()), statusName(c.expected));
    }
}

TEST(XdgAutostartLoginItem, ASymlinkToThisExecutableCountsAsOurs)
{
    Fixture fixture;
    const QString link = testHome() + QStringLiteral("/bin/quillmark");
    QDir().mkpath(testHome() + QStringLiteral("/bin"));
    ASSERT_TRUE(QFile::link(fixture.executable, link));
    writeFile(fixture.entryPath, "[Desktop Entry]\nType=Application\nExec=" + link.toUtf8() + "\n");
    EXPECT_EQ(fixture.item().status(), Status::enabled);
}

TEST(XdgAutostartLoginItem, RegisterWritesAnEntryThatUnregisterRemoves)
{
    Fixture fixture;
    XdgAutostartLoginItem item = fixture.item();
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(fixture.entryPath).absolutePath()));

    ASSERT_TRUE(item.registerItem()) << "the autostart folder is made when missing";
    EXPECT_EQ(item.status(), Status::enabled);
    const QByteArray written = readFile(fixture.entryPath);
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\nType=Application\n"));
    EXPECT_TRUE(written.contains("\nExec=\"" + fixture.executable.toUtf8() + "\"\n")) << written.toStdString();

    EXPECT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFileInfo::exists(fixture.entryPath));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_TRUE(item.unregisterItem()) << "nothing to remove is no failure";
}

TEST(XdgAutostartLoginItem, TheExecLineQuotesByTheDesktopEntryRules)
{
    // Inside the quotes '"', '`', '$' and '\' stand behind a backslash and '%' is doubled; then
    // the value's own escaping doubles every backslash once more.
    Fixture fixture(QStringLiteral("a \"b\" $c `d` \\e"));
    ASSERT_TRUE(fixture.item().registerItem());
    const QString expected = QStringLiteral("\nExec=\"") + testHome()
                             + QStringLiteral("/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\` \\\\\\\\e/quillmark\"\n");
    EXPECT_TRUE(QString::fromUtf8(readFile(fixture.entryPath)).contains(expected)) << readFile(fixture.entryPath).toStdString();

    // A percent sign makes env the program (see the launcher test below).
    Fixture percent(QStringLiteral("100%"));
    ASSERT_TRUE(percent.item().registerItem());
    EXPECT_TRUE(QString::fromUtf8(readFile(percent.entryPath))
                    .contains(QStringLiteral("\nExec=\"/usr/bin/env\" \"") + testHome() + QStringLiteral("/100%%/quillmark\"\n")));
}

TEST(XdgAutostartLoginItem, RegisterReplacesAHiddenOrForeignEntry)
{
    for (const QByteArray& previous :
         {QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n"),
          QByteArray("[Desktop Entry]\nType=Application\nExec=quillmark\nHidden=true\n"), QByteArray("garbage")}) {
        SCOPED_TRACE(previous.toStdString());
        Fixture fixture;
        writeFile(fixture.entryPath, previous);
        XdgAutostartLoginItem item = fixture.item();
        ASSERT_NE(item.status(), Status::enabled);
        EXPECT_TRUE(item.registerItem());
        EXPECT_EQ(item.status(), Status::enabled);
        EXPECT_FALSE(readFile(fixture.entryPath).contains("Hidden=true"));
    }
}

TEST(XdgAutostartLoginItem, ARegisterThatCannotWriteFailsAndChangesNothing)
{
    Fixture fixture;
    // The autostart folder cannot be made where a file stands in the way (root may write anywhere,
    // so permissions would not do).
    const QString blocked = testHome() + QStringLiteral("/blocked");
    writeFile(blocked, "a file, not a folder");
    XdgAutostartLoginItem item(blocked + QStringLiteral("/autostart/quillmark.desktop"), fixture.executable);
    EXPECT_FALSE(item.registerItem());
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(readFile(blocked), QByteArray("a file, not a folder"));
}

TEST(XdgAutostartLoginItem, PathsWithSpecialCharactersSurviveTheExecLine)
{
    const std::vector<QString> folders = {
        QStringLiteral("plain"),
        QStringLiteral("with blank"),
        QStringLiteral("double\"quote"),
        QStringLiteral("single'quote"),
        QStringLiteral("dollar$HOME"),
        QStringLiteral("percent%u and 100%%"),
        QStringLiteral("back\\slash"),
        QStringLiteral("back`tick`"),
        QStringLiteral("semi;colon&amp|pipe<>*?#()~"),
        QStringLiteral("tab\there"),
        QStringLiteral("ünïcødé"),
    };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Fixture fixture(folder);
        XdgAutostartLoginItem item = fixture.item();
        ASSERT_TRUE(item.registerItem());
        EXPECT_EQ(item.status(), Status::enabled);
        const std::optional<DesktopEntry> entry = DesktopEntry::read(fixture.entryPath);
        ASSERT_TRUE(entry);
        const std::optional<QStringList> arguments = DesktopEntry::execArguments(entry->value(QStringLiteral("Exec")));
        ASSERT_TRUE(arguments);
        EXPECT_EQ(arguments->last(), fixture.executable);
    }
}

TEST(XdgAutostartLoginItem, TheDesktopsLauncherStartsAPathWithSpecialCharacters)
{
    // GLib's launcher reads the entry as the session does when it starts the autostart programs.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    for (const QString& folder : {QStringLiteral("it's a \"test\" of $HOME `and` back\\slash"),
                                  QStringLiteral("100% sure %u %%")}) {
        SCOPED_TRACE(folder.toStdString());
        Fixture fixture(folder);
        ASSERT_TRUE(fixture.item().registerItem());
        QProcess launcher;
        launcher.start(gio, {QStringLiteral("launch"), fixture.entryPath});
        ASSERT_TRUE(launcher.waitForFinished(30000));
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
        const QString started = QFileInfo(fixture.executable).absolutePath() + QStringLiteral("/started");
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(started) && !readFile(started).isEmpty(); }, 30000))
            << "the program at the entry's path never ran";
        EXPECT_EQ(readFile(started), QByteArray("0")) << "started without arguments";
    }
}

TEST(DesktopEntry, ExecArgumentsOfEntriesWrittenElsewhere)
{
    struct Case {
        const char* exec;
        std::optional<QStringList> expected;
    };
    const std::vector<Case> cases = {
        {"/usr/bin/quillmark %U", QStringList{QStringLiteral("/usr/bin/quillmark")}},
        {"\"/a b/q\" --flag", QStringList{QStringLiteral("/a b/q"), QStringLiteral("--flag")}},
        {"/a\\ b/q", QStringList{QStringLiteral("/a b/q")}},
        {"\"/p/100%%\"", QStringList{QStringLiteral("/p/100%")}},
        {"\"/a\\\\b\" x\"y z\"", QStringList{QStringLiteral("/a\\b"), QStringLiteral("xy z")}},
        {"  q   %f  ", QStringList{QStringLiteral("q")}},
        {"\"/unterminated", std::nullopt},
        {"", QStringList{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(DesktopEntry::execArguments(QString::fromUtf8(c.exec)), c.expected);
    }
}
