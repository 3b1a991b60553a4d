#include "Platform/linux/XdgApplicationMenuEntry.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/Logging.h"
#include "Platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcMenuEntry, "quillmark.platform.menuentry")

namespace {

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcMenuEntry) << "no folder for" << path;
        return false;
    }
    if (const std::optional<QString> error = AtomicFile::write(path, bytes)) {
        qCWarning(lcMenuEntry) << *error;
        return false;
    }
    return true;
}

} // namespace

XdgApplicationMenuEntry::XdgApplicationMenuEntry(QString entryPath, QString iconPath, QString iconSource)
    : m_entryPath(std::move(entryPath)), m_iconPath(std::move(iconPath)), m_iconSource(std::move(iconSource))
{
}

QString XdgApplicationMenuEntry::standardEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/quillmark.desktop");
}

QString XdgApplicationMenuEntry::standardIconPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/icons/hicolor/scalable/apps/quillmark.svg");
}

bool XdgApplicationMenuEntry::registerProgram(const QString& executablePath)
{
    // The icon first: an entry that names it finds it in place.
    QFile icon(m_iconSource);
    const bool iconWritten = icon.open(QIODevice::ReadOnly) && writeWhole(m_iconPath, icon.readAll());
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quillmark\n"
                                        "GenericName=Text Expander\n"
                                        "Comment=Type an abbreviation anywhere and get your snippet\n"
                                        "Exec=")
                         + DesktopEntry::execValueFor(executablePath)
                         + QStringLiteral("\n"
                                          "Icon=quillmark\n"
                                          "Terminal=false\n"
                                          "Categories=Utility;\n"
                                          "Keywords=snippet;abbreviation;text;expander;\n"
                                          "StartupNotify=false\n");
    return writeWhole(m_entryPath, text.toUtf8()) && iconWritten;
}

} // namespace quillmark
