#pragma once

#include <QPalette>

#include <utility>
#include <vector>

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
    // The palettes accent-coloured text must read in: the default one, the dark one, a dark one
    // whose selection colour is a deep blue (#12608A on #222020) and a light one whose selection
    // colour is a pale blue; named for test traces.
    static std::vector<std::pair<const char*, QPalette>> accentTestPalettes();

private:
    QPalette m_saved;
};

// The dark palette for the whole application while it lives.
struct DarkPalette : ScopedPalette {
    DarkPalette() : ScopedPalette(ScopedPalette::dark()) {}
};

} // namespace quillmark::test
