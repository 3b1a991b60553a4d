#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace quillmark {

// The category palette as a grid of four columns: one round swatch per colour, the chosen one
// ringed. The choice is the colour string itself, so a colour that is not in the palette (or
// differs from an entry only in letter case) shows no swatch as chosen.
class ColorSwatchGrid final : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString colorHex;
        QString name;
    };
    static const std::vector<Entry>& palette();
    static QString defaultColor() { return QStringLiteral("#4A90D9"); }
    // The palette name of a colour string, matched exactly; empty when it is not in the palette.
    static QString colorName(const QString& colorHex);

    explicit ColorSwatchGrid(QWidget* parent = nullptr);

    void setSelected(const QString& colorHex);
    const QString& selected() const { return m_selected; }
    QAbstractButton* swatch(int index) const;

signals:
    void colorChosen(const QString& colorHex);

private:
    QString m_selected;
    std::vector<QAbstractButton*> m_swatches;
};

} // namespace quillmark
