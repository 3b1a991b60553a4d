#pragma once

#include "Widgets/Tint.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace quillmark {

// A small symbol drawn in one colour, so that it can carry a state (green, orange, red) whatever
// icon theme the desktop has, and for the symbols icon themes do not reliably have: "keyboard",
// "info.circle", "checkmark.circle.fill", "exclamationmark.circle.fill", "xmark.circle.fill",
// "exclamationmark.triangle.fill", "checkmark.icloud.fill", "exclamationmark.icloud.fill",
// "xmark.icloud", "plus.circle", "textformat.size.larger", "textformat.size.smaller",
// "wand.and.stars", "arrow.triangle.branch" and "link".
class SymbolGlyph final : public QWidget {
    Q_OBJECT
public:
    SymbolGlyph(QString symbolName, QSize size, QWidget* parent = nullptr);
    SymbolGlyph(QString symbolName, int side, QWidget* parent = nullptr) : SymbolGlyph(std::move(symbolName), QSize(side, side), parent) {}

    void setSymbol(const QString& symbolName);
    const QString& symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    // A colour made of the symbol's palette whenever it is drawn, so that it follows a change of
    // the palette (the window text colour until one is set).
    void setColor(Tint tint);
    QColor color() const { return m_tint(palette()); }

    QSize sizeHint() const override { return m_size; }

    // Draws a symbol into `rect`; unknown names draw nothing.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);
    static bool canPaint(const QString& symbolName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QSize m_size;
    Tint m_tint;
};

} // namespace quillmark
