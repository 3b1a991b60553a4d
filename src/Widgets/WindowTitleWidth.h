#pragma once

#include <QString>

namespace quillmark {

// The width a window needs for its title bar to show `title` whole: the title as shown (the
// application's name follows it after a dash, unless it ends with that name already) in the
// desktop's title font (drawn bold by most window managers), and room for the window manager's
// buttons on either side. Small windows (an alert, About) are sized by their content and would
// otherwise cut their own title in the middle.
int windowWidthForTitle(const QString& title);

} // namespace quillmark
