#include "App/WindowNotifications.h"

#include "Foundation/NotificationCenter.h"

namespace quillmark {

void postOpenSettingsPanel(NotificationCenter& center)
{
    center.post(WindowNotifications::openSettingsPanel);
}

void postOpenSettingsPanel()
{
    postOpenSettingsPanel(NotificationCenter::defaultCenter());
}

} // namespace quillmark
