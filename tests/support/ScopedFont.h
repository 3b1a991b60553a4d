#pragma once

#include <QFont>

namespace quillmark::test {

// The application's font replaced for as long as this lives, as a desktop with a larger system
// font would have it. Widgets read the font when they are built, so build them inside its scope.
class ScopedFont {
public:
    explicit ScopedFont(const QFont& font);
    ~ScopedFont();
    // The application's font at `pointSize` points.
    static QFont sized(int pointSize);
    // The application's font `factor` times as large, as a desktop set to a larger font has it.
    static QFont scaled(double factor);

private:
    QFont m_saved;
};

} // namespace quillmark::test
