#pragma once

namespace quillmark::e2e {

// Presses and releases one X keycode through XTest, bypassing any keysym lookup.
bool fakeKeycode(unsigned int keycode);

} // namespace quillmark::e2e
