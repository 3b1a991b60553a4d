#pragma once

#include "Platform/linux/KeyboardMasters.h"

#include <chrono>

typedef struct _XDisplay Display;

namespace quillmark {

class X11KeyReader;

// From the end of a hold until the user's clipboard is back, a shortcut (a paste among them) must
// not reach the target, which would paste the body again: passive grabs on the keyboards catch it,
// and the hold takes the keyboards from there on. A catch freezes its keyboard until the hold takes
// it, so that nothing typed after the shortcut reaches the target before it, however late the tap
// reads it, and also when the watch has ended meanwhile. A combination another client grabs
// already (a window manager's Alt+Tab) is left to it. On the tap's connection and thread.
class X11ShortcutWatch {
public:
    X11ShortcutWatch(Display* display, const X11KeyReader& keys, int coreXTestKeyboard);

    // Watches every keyboard that may be held; `held`: those a hold still floats.
    void begin(const KeyboardMasters& held);
    void end();
    bool watching() const { return !m_keyboards.empty(); }
    // The keyboards watched, with their masters.
    const KeyboardMasters& keyboards() const { return m_keyboards; }
    // The keyboards the last watch began with, ended or not: one it caught a key on floats, and
    // is its master's still, until the hold takes it.
    const KeyboardMasters& lastWatched() const { return m_lastWatched; }
    // When a watch nobody ends ends by itself.
    std::chrono::steady_clock::time_point ends() const { return m_ends; }

private:
    Display* m_display;
    const X11KeyReader& m_keys;
    int m_coreXTestKeyboard;
    KeyboardMasters m_keyboards;
    KeyboardMasters m_lastWatched;
    std::chrono::steady_clock::time_point m_ends;
};

} // namespace quillmark
