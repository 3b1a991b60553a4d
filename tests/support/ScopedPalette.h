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
    // A dark desktop's palette as qt6ct's "darker" colour scheme sets it: a window darker than
    // the text background (#222020, #3D3D3D), buttons a lighter grey (#424245) that the Fusion style
    // draws lighter still, a deep blue selection (#12608A).
    static QPalette darker();
    // The palettes coloured text must read in: the default one, the dark one, a dark one whose
    // selection colour is a deep blue (#12608A on #222020), qt6ct's "darker" one and a light one
    // whose selection colour is a pale blue; named for test traces.
    static std::vector<std::pair<const char*, QPalette>> accentTestPalettes();

private:
    QPalette m_saved;
};

// The dark palette for the whole application while it lives.
struct DarkPalette : ScopedPalette {
    DarkPalette() : ScopedPalette(ScopedPalette::dark()) {}
};

} // namespace quillmark::test
