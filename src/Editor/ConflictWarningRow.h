#pragma once

#include "Editor/AbbreviationConflict.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quillmark {

class SymbolGlyph;

// The warning under an abbreviation field: what collides, red for a duplicate and orange for a
// prefix, with "Go to snippet →" to open the other snippet. Hidden while there is no conflict.
// Where the row is too narrow for the text and the button on one line (the 400-point sheet, a
// large font), the text wraps and the button moves under it: nothing is cut off.
class ConflictWarningRow final : public QWidget {
    Q_OBJECT
public:
    explicit ConflictWarningRow(QWidget* parent = nullptr);

    void setConflict(const std::optional<AbbreviationConflict>& conflict);
    const std::optional<AbbreviationConflict>& conflict() const { return m_conflict; }
    QColor color() const;

    QLabel* textLabel() const { return m_text; }
    QPushButton* goButton() const { return m_go; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void goToSnippet(quillmark::SnippetEntity* snippet);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placement {
        QRect symbol;
        QRect text;
        QRect button;
        int height = 0;
    };
    Placement place(int width) const;
    // The warning's colour, and its texts' tone of it, in `palette`.
    QColor hue(const QPalette& palette) const;
    QColor textColor(const QPalette& palette) const;
    void arrange();
    void relayout();

    std::optional<AbbreviationConflict> m_conflict;
    SymbolGlyph* m_symbol;
    QLabel* m_text;
    QPushButton* m_go;
};

} // namespace quillmark
