#pragma once

#include "Library/LibraryPage.h"

#include <QByteArray>

#include <optional>

namespace quillmark {

class UserDefaults;

// The main window as a relaunch leaves it, kept in the preferences for the instance that follows:
// its place and size (as QWidget::saveGeometry writes them) and the page it showed. One launch
// takes it once.
struct WindowReturn {
    QByteArray geometry;
    LibraryPage page;

    // Stores it and writes the preferences out.
    static void keep(UserDefaults& defaults, const WindowReturn& window);
    // What keep() stored, removed from the preferences (on disk too); none when nothing was kept.
    static std::optional<WindowReturn> take(UserDefaults& defaults);
};

} // namespace quillmark
