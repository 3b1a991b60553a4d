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
class ConflictWarningRow final : public QWidget {
    Q_OBJECT
public:
    explicit ConflictWarningRow(QWidget* parent = nullptr);

    void setConflict(const std::optional<AbbreviationConflict>& conflict);
    const std::optional<AbbreviationConflict>& conflict() const { return m_conflict; }
    QColor color() const;

    QLabel* textLabel() const { return m_text; }
    QPushButton* goButton() const { return m_go; }

signals:
    void goToSnippet(quillmark::SnippetEntity* snippet);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<AbbreviationConflict> m_conflict;
    SymbolGlyph* m_symbol;
    QLabel* m_text;
    QPushButton* m_go;
};

} // namespace quillmark
