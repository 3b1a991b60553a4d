#pragma once

#include "Platform/LoginItem.h"

#include <QString>

namespace quillmark {

// Launch at login through an XDG autostart entry. The entry counts as ours and enabled when it
// exists, is neither hidden nor switched off, and its Exec line runs this executable.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `entryPath`: the autostart file; `executablePath`: the program it must start.
    XdgAutostartLoginItem(QString entryPath, QString executablePath);

    // $XDG_CONFIG_HOME/autostart/quillmark.desktop
    static QString standardEntryPath();

    Status status() const override;
    // Writes the entry afresh (atomically), replacing whatever stood under its name.
    bool registerItem() override;
    // Removes the entry; true also when there was none.
    bool unregisterItem() override;

    QString entryPath() const { return m_entryPath; }

private:
    bool runsThisExecutable(const QString& program) const;

    QString m_entryPath;
    QString m_executablePath;
};

} // namespace quillmark
