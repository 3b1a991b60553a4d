#pragma once

#include "Expansion/MacroProcessor.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillmark {

// The popup of the body's insert-macro button: every macro of the macro language in sections
// (Date, Time, Other, Fill-in Field, Nest Snippet, and AI while AI macros are on), each with a
// ready example. Choosing one hands its text to `onInsert` and closes the picker. Built afresh for
// every opening, so its fields start empty and its dates show the moment it opened.
class MacroPicker final : public QFrame {
    Q_OBJECT
public:
    struct Content {
        QList<MacroProcessor::DateFormatPreset> datePresets;
        QList<MacroProcessor::TimeFormatPreset> timePresets;
        bool aiEnabled = false;
        // Of the snippets that can be nested (those not in "Recently Deleted"), newest first.
        QStringList nestableAbbreviations;
    };

    MacroPicker(Content content, std::function<void(const QString& macro)> onInsert, QWidget* parent = nullptr);

    // Shows the picker under `anchor`, kept on its screen.
    void popUp(QWidget* anchor);

    QStringList sectionTitles() const;
    // The rows that insert a macro as they are, in order.
    QList<QAbstractButton*> macroRows() const;
    QLineEdit* fillLabelField() const { return m_fillLabel; }
    QPushButton* fillInsertButton() const { return m_fillInsert; }
    QLineEdit* snippetAbbreviationField() const { return m_snippetAbbreviation; }
    QPushButton* nestInsertButton() const { return m_nestInsert; }
    QLabel* exactMatchMark() const { return m_exactMatch; }
    QList<QAbstractButton*> suggestionRows() const;

    void insertFillInMacro();
    void insertNestedSnippetMacro();
    // Scrolls the nested-snippet field and its suggestions into view.
    void scrollToEnd();

signals:
    // The picker went away, after an insertion or dismissed by a click elsewhere.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* section(const QString& title, const QString& symbol, QVBoxLayout*& rows);
    QWidget* note(const QString& text);
    QAbstractButton* macroRow(const QString& label, const QString& macro);
    QWidget* fillInRow();
    QWidget* nestedSnippetBlock();
    void updateSuggestions();
    void fitHeight();
    void insert(const QString& macro);

    Content m_content;
    std::function<void(const QString&)> m_onInsert;
    // Fixed when built: 300, or what a larger font needs.
    int m_width = 300;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_sections = nullptr;
    QLineEdit* m_fillLabel = nullptr;
    QPushButton* m_fillInsert = nullptr;
    QLineEdit* m_snippetAbbreviation = nullptr;
    QPushButton* m_nestInsert = nullptr;
    QLabel* m_exactMatch = nullptr;
    QWidget* m_suggestions = nullptr;
    QVBoxLayout* m_suggestionRows = nullptr;
    QList<QAbstractButton*> m_suggestionButtons;
};

} // namespace quillmark
