#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace quillmark {

// A small symbol drawn in one colour, for the few symbols the editor needs that desktop icon
// themes do not reliably have: "xmark.circle.fill", "exclamationmark.triangle.fill",
// "plus.circle", "textformat.size.larger", "textformat.size.smaller", "wand.and.stars",
// "arrow.triangle.branch" and "link".
class SymbolGlyph final : public QWidget {
    Q_OBJECT
public:
    SymbolGlyph(QString symbolName, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbolName);
    const QString& symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }

    // Draws a symbol into `rect`; unknown names draw nothing.
    static void paint(class QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);
    static bool canPaint(const QString& symbolName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace quillmark
