#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace quillmark {

// A small symbol of the settings pages, drawn in one colour so that it can carry a state (green,
// orange) whatever icon theme the desktop has.
class StatusSymbol final : public QWidget {
    Q_OBJECT
public:
    enum class Symbol {
        keyboard,
        checkmarkCircleFill,
        exclamationmarkCircleFill,
        exclamationmarkTriangleFill,
        // The sync states: synced, failed, off.
        checkmarkIcloudFill,
        exclamationmarkIcloudFill,
        xmarkIcloud,
        xmarkCircleFill,
        // An outlined circle with a lower-case i: a note, not a state.
        infoCircle,
    };

    StatusSymbol(Symbol symbol, QSize size, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    Symbol symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    // A colour made of the symbol's palette, so that it follows a change of the palette (the
    // window text colour until one is set).
    void setColor(std::function<QColor(const QPalette&)> tint);
    QColor color() const { return m_tint(palette()); }

    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol m_symbol;
    QSize m_size;
    std::function<QColor(const QPalette&)> m_tint;
};

} // namespace quillmark
