#pragma once

#include "Editor/LayoutHold.h"
#include "Editor/RichTextFormatting.h"
#include "RichText/AttributedText.h"

#include <QTextEdit>

#include <functional>
#include <optional>

class QMimeData;

namespace quillmark {

// The rich body's text view: a QTextEdit with the formatting shortcuts Control+B, Control+I,
// Control+U, Control+Shift+X and Control+K (the link), a "Font…" entry in its context menu, and a
// paste and drop that keep only what a rich body can hold (text, fonts, traits, underline,
// strikethrough, colours, links, alignment; no pictures, tables or lists), so what the user sees is
// what is stored. Links in it are never opened by a click.
class FormattableTextView final : public QTextEdit {
    Q_OBJECT
public:
    enum class Shortcut { bold, italic, underline, strikethrough, link };

    explicit FormattableTextView(QWidget* parent = nullptr);

    // Run by Control+K; the key is taken whether or not a handler is set.
    void setLinkShortcutHandler(std::function<void()> handler) { m_linkShortcut = std::move(handler); }

    void toggleTrait(RichTextFormatting::Trait trait);
    void toggleAttribute(RichTextFormatting::LineStyle style);
    // The font panel, started from the font at the selection; its choice applies to the selection,
    // or to what is typed next.
    void openFontPanel();

    // The shortcut a key press stands for: exactly Control with B, I, U or K, or exactly
    // Control+Shift with X. Other modifiers (Alt, Meta, a Shift too many) make it none.
    static std::optional<Shortcut> shortcutFor(const QKeyEvent& event);

    // What a paste of `source` puts in: its RTF, else its HTML, reduced to the model with its
    // near-neutral colours and the HTML link styling dropped; none for plain text only.
    static std::optional<AttributedText> richContent(const QMimeData& source, const QFont& defaultFont);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void perform(Shortcut shortcut);

    std::function<void()> m_linkShortcut;
    // Taken by a paste too large to lay out at once (LayoutHold); a paste from the keyboard keeps
    // it until the key is handled.
    std::optional<LayoutHold> m_pasteHold;
    bool m_pasteKey = false;
};

} // namespace quillmark
