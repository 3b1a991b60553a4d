#pragma once

#include "Editor/FormattingBar.h"
#include "Editor/RichTextFormatting.h"
#include "RichText/AttributedText.h"

#include <QWidget>

#include <functional>

namespace quillmark {

class FormattableTextView;
class HyperlinkPanel;
class RichTextEditorView;

// What the body shows in rich mode: the formatting bar, the hyperlink panel while it is open, a
// divider and the rich text view. The bar's actions format the text view's selection (or what is
// typed next); the panel puts a link on, or takes it off, the range that was selected when it was
// opened ("Remove" is enabled while that range holds a link). Every bar action and every link change that went through reports formatted(), whether or
// not the text changed.
class RichEditorPane final : public QWidget {
    Q_OBJECT
public:
    explicit RichEditorPane(QWidget* parent = nullptr);

    RichTextEditorView* editor() const { return m_editor; }
    FormattableTextView* textView() const;
    FormattingBar* formattingBar() const { return m_bar; }
    HyperlinkPanel* linkPanel() const { return m_panel; }

    void perform(FormattingBar::Action action);
    void toggleTrait(RichTextFormatting::Trait trait);
    void toggleAttribute(RichTextFormatting::LineStyle style);
    void adjustFontSize(double change);
    void setAlignment(ParagraphAlignment alignment);

    // The Hyperlink button: remembers the selection, fills the field with the link of its first
    // character, and opens the panel, or closes it when it is open.
    void openLinkPanel();
    // Control+K: the same, but the panel ends up open.
    void handleLinkShortcut();
    void applyLink();
    void removeLink();
    void closeLinkPanel();

    bool isShowingLinkPanel() const { return m_showingLinkPanel; }
    QString pendingLinkURL() const;
    TextRange linkRange() const { return m_linkRange; }

signals:
    void formatted();

private:
    void applyFormatting(const std::function<void(FormattableTextView&)>& operation);
    void rememberSelection();
    void updateRemove();
    void showLinkPanel(bool shown);
    void finishLinkChange();

    FormattingBar* m_bar = nullptr;
    HyperlinkPanel* m_panel = nullptr;
    RichTextEditorView* m_editor = nullptr;
    bool m_showingLinkPanel = false;
    TextRange m_linkRange;
};

} // namespace quillmark
