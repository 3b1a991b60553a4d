// Every folder of src/ includes only the folders of the layers below it (and its own), as the
// libraries link them. Above all, the Linux back ends are reached only from the application and
// from themselves: every other library talks to the platform through its interfaces.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

const QStringList kCore{QStringLiteral("Foundation"), QStringLiteral("RichText"), QStringLiteral("Platform")};

QStringList with(QStringList base, const QStringList& more)
{
    base += more;
    return base;
}

// The folders each folder may include, its own included.
const std::map<QString, QStringList>& allowedIncludes()
{
    static const std::map<QString, QStringList> rules = [] {
        std::map<QString, QStringList> r;
        r[QStringLiteral("Foundation")] = {QStringLiteral("Foundation")};
        r[QStringLiteral("RichText")] = {QStringLiteral("Foundation"), QStringLiteral("RichText")};
        r[QStringLiteral("Platform")] = kCore;
        r[QStringLiteral("Platform/linux")] = with(kCore, {QStringLiteral("Platform/linux")});
        r[QStringLiteral("Platform/fake")] = with(kCore, {QStringLiteral("Platform/fake")});
        r[QStringLiteral("Store")] = with(kCore, {QStringLiteral("Store")});
        r[QStringLiteral("AI")] = with(kCore, {QStringLiteral("AI")});
        const QStringList services = with(kCore, {QStringLiteral("Store"), QStringLiteral("AI")});
        r[QStringLiteral("Expansion")] = with(services, {QStringLiteral("Expansion")});
        r[QStringLiteral("Widgets")] = {QStringLiteral("Foundation"), QStringLiteral("RichText"), QStringLiteral("Widgets")};
        const QStringList ui = with(services, {QStringLiteral("Expansion"), QStringLiteral("Widgets")});
        r[QStringLiteral("Expansion/Panels")] = with(ui, {QStringLiteral("Expansion/Panels")});
        r[QStringLiteral("Settings")] = with(ui, {QStringLiteral("Settings")});
        r[QStringLiteral("Library")] = with(ui, {QStringLiteral("Settings"), QStringLiteral("Library")});
        r[QStringLiteral("Editor")] = with(ui, {QStringLiteral("Settings"), QStringLiteral("Library"), QStringLiteral("Editor")});
        r[QStringLiteral("App")] = with(ui, {QStringLiteral("Expansion/Panels"), QStringLiteral("Settings"), QStringLiteral("Library"),
                                             QStringLiteral("Editor"), QStringLiteral("Platform/linux"), QStringLiteral("App")});
        return r;
    }();
    return rules;
}

QString folderOf(const QString& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativePath.left(slash);
}

} // namespace

TEST(IncludeRules, EveryFolderIncludesOnlyTheLayersBelowIt)
{
    const QString root = QStringLiteral(QUILLMARK_SOURCE_DIR);
    const QRegularExpression projectInclude(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QStringList violations;
    QSet<QString> foldersWithoutRule;
    int filesRead = 0;

    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        const QString folder = folderOf(relative);
        const auto rule = allowedIncludes().find(folder);
        if (rule == allowedIncludes().end()) {
            foldersWithoutRule.insert(folder);
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++filesRead;
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const auto match = projectInclude.match(line);
            if (!match.hasMatch())
                continue;
            const QString included = match.captured(1);
            const QString includedFolder = folderOf(included);
            // Headers of the same folder named without it, and outside headers in quotes.
            if (includedFolder.isEmpty() || !allowedIncludes().count(includedFolder))
                continue;
            if (!rule->second.contains(includedFolder))
                violations << QStringLiteral("%1:%2 includes %3").arg(relative).arg(lineNumber).arg(included);
        }
    }

    EXPECT_GT(filesRead, 100) << "the source tree was not found at " << root.toStdString();
    EXPECT_TRUE(foldersWithoutRule.isEmpty())
        << "folders without an include rule: " << QStringList(foldersWithoutRule.values()).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}
