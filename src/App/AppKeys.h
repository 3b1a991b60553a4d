#pragma once

#include "Foundation/Setting.h"

#include <QString>

namespace quillmark {

// The preferences the application shell owns.
namespace AppKeys {

// Set when the first-run callout is about to be shown; never set back.
inline const Setting<bool> hasShownWelcome{QStringLiteral("bl_hasShownWelcome"), false};

} // namespace AppKeys

} // namespace quillmark
