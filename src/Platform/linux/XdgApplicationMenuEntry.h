#pragma once

#include "Platform/ApplicationMenuEntry.h"

namespace quillmark {

// The program's desktop entry in the user's XDG data folder, where menus and launchers find it,
// with its icon in the user's icon theme folder.
class XdgApplicationMenuEntry final : public ApplicationMenuEntry {
public:
    // `iconSource`: the file (a resource too) whose bytes become the icon at `iconPath`.
    XdgApplicationMenuEntry(QString entryPath, QString iconPath, QString iconSource);

    // $XDG_DATA_HOME/applications/quillmark.desktop
    static QString standardEntryPath();
    // $XDG_DATA_HOME/icons/hicolor/scalable/apps/quillmark.svg
    static QString standardIconPath();

    // Writes the icon and then the entry, each atomically, replacing what stood there.
    bool registerProgram(const QString& executablePath) override;

private:
    QString m_entryPath;
    QString m_iconPath;
    QString m_iconSource;
};

} // namespace quillmark
