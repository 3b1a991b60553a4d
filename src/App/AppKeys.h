#pragma once

#include "Foundation/Setting.h"

#include <QByteArray>
#include <QString>

namespace quillmark {

// The preferences the application shell owns.
namespace AppKeys {

// Set when the first-run callout is about to be shown; never set back.
inline const Setting<bool> hasShownWelcome{QStringLiteral("bl_hasShownWelcome"), false};

// Written just before a relaunch ends this instance with the main window open: where the window
// was and what it showed (WindowReturn). The next launch opens it there and removes the key.
inline const Setting<QByteArray> reopenMainWindow{QStringLiteral("bl_reopenMainWindowAfterRelaunch")};

} // namespace AppKeys

} // namespace quillmark
