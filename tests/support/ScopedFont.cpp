#include "support/ScopedFont.h"

#include <QApplication>

namespace quillmark::test {

ScopedFont::ScopedFont(const QFont& font) : m_saved(QApplication::font())
{
    QApplication::setFont(font);
}

ScopedFont::~ScopedFont()
{
    QApplication::setFont(m_saved);
}

QFont ScopedFont::sized(int pointSize)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

QFont ScopedFont::scaled(double factor)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace quillmark::test
