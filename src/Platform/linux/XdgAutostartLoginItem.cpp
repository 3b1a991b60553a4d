#include "Platform/linux/XdgAutostartLoginItem.h"

#include "Foundation/AtomicFile.h"
#include "Platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillmark {

XdgAutostartLoginItem::XdgAutostartLoginItem(QString entryPath, QString executablePath)
    : m_entryPath(std::move(entryPath)), m_executablePath(std::move(executablePath))
{
}

QString XdgAutostartLoginItem::standardEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/quillmark.desktop");
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    const std::optional<DesktopEntry> entry = DesktopEntry::read(m_entryPath);
    if (!entry)
        return QFileInfo::exists(m_entryPath) ? Status::otherProgram : Status::notRegistered;
    const std::optional<QStringList> arguments = DesktopEntry::execArguments(entry->value(QStringLiteral("Exec")));
    if (!arguments || arguments->isEmpty())
        return Status::otherProgram;
    // Started through env (see DesktopEntry::execValueFor): the program is env's first argument.
    const bool throughEnv = QFileInfo(arguments->first()).fileName() == QLatin1String("env") && arguments->size() == 2;
    if (!runsThisExecutable(throughEnv ? arguments->at(1) : arguments->first()))
        return Status::otherProgram;
    if (entry->boolean(QStringLiteral("Hidden"), false)
        || !entry->boolean(QStringLiteral("X-GNOME-Autostart-enabled"), true))
        return Status::disabled;
    return Status::enabled;
}

bool XdgAutostartLoginItem::runsThisExecutable(const QString& program) const
{
    // A bare name is looked up on the search path, as the session's launcher does.
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    if (path == m_executablePath)
        return true;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(m_executablePath).canonicalFilePath();
}

bool XdgAutostartLoginItem::registerItem()
{
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        return false;
    const QString exec = DesktopEntry::execValueFor(m_executablePath);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quillmark\n"
                                        "Comment=Type an abbreviation anywhere and get your snippet\n"
                                        "Exec=")
                         + exec
                         + QStringLiteral("\n"
                                          "Icon=quillmark\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    return !AtomicFile::write(m_entryPath, text.toUtf8());
}

bool XdgAutostartLoginItem::unregisterItem()
{
    QFile file(m_entryPath);
    if (!file.exists())
        return true;
    return file.remove();
}

} // namespace quillmark
