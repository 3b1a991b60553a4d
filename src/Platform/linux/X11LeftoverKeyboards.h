#pragma once

namespace quillmark {

// Earlier versions typed through a master keyboard of their own, named "quillmark-keys-<pid>". A
// master outlives the client that made it, and while one exists, applications that follow a
// single master (Chromium, Electron) take no key from the user's keyboard. At start every such
// master whose program no longer runs is removed. Without an X display or XInput 2 this does
// nothing.
void removeLeftoverKeyboards();

} // namespace quillmark
