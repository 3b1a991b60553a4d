#pragma once

#include <QUrl>

#include <functional>

namespace quillmark {

class SoundService;
class TextExpansionService;

// What the settings pages are given by the window that shows them: the shared services they
// present, and the few desktop actions they start. Every page takes the parts it needs from here;
// a new page's needs are added as one more member.
struct SettingsEnvironment {
    SoundService& soundService;
    TextExpansionService& expansionService;
    // Opens a web page in the user's browser.
    std::function<void(const QUrl&)> openUrl;
};

} // namespace quillmark
