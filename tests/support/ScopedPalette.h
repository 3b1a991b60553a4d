#pragma once

#include <QPalette>

namespace quillmark::test {

// The application's palette replaced for as long as this lives: screenshots are taken in the
// default palette and in a dark one.
class ScopedPalette {
public:
    explicit ScopedPalette(const QPalette& palette);
    ~ScopedPalette();
    ScopedPalette(const ScopedPalette&) = delete;
    ScopedPalette& operator=(const ScopedPalette&) = delete;

    // A dark desktop's palette: light text on dark grey, a blue highlight.
    static QPalette dark();

private:
    QPalette m_saved;
};

// The dark palette for the whole application while it lives.
struct DarkPalette : ScopedPalette {
    DarkPalette() : ScopedPalette(ScopedPalette::dark()) {}
};

} // namespace quillmark::test
