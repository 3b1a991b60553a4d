#pragma once

#include <QPalette>

namespace quillmark::test {

// The application's palette replaced for as long as this lives: screenshots are taken in the
// default palette and in a dark one. Widgets read the palette when they are built, so build the
// window inside its scope.
class ScopedPalette {
public:
    explicit ScopedPalette(const QPalette& palette);
    ~ScopedPalette();
    static QPalette dark();

private:
    QPalette m_saved;
};

} // namespace quillmark::test
