#include "App/WindowNotifications.h"

#include "Foundation/NotificationCenter.h"
#include "Library/LibraryKeys.h"

namespace quillmark {

void postOpenSettingsPanel(NotificationCenter& center)
{
    center.post(LibraryKeys::openSettingsPanel);
}

} // namespace quillmark
