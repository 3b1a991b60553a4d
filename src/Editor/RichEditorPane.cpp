#include "Editor/RichEditorPane.h"

#include "Editor/FormattableTextView.h"
#include "Editor/HyperlinkPanel.h"
#include "Editor/LinkAddress.h"
#include "Editor/RichTextEditorView.h"
#include "Widgets/Divider.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace quillmark {

RichEditorPane::RichEditorPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("richEditorPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new FormattingBar(this);
    m_panel = new HyperlinkPanel(this);
    m_panel->hide();
    QFrame* divider = makeDivider(this);
    m_editor = new RichTextEditorView(this);
    column->addWidget(m_bar);
    column->addWidget(m_panel);
    column->addWidget(divider);
    column->addWidget(m_editor, 1);

    m_editor->setOnLinkShortcut([this] { handleLinkShortcut(); });
    connect(m_bar, &FormattingBar::triggered, this, &RichEditorPane::perform);
    connect(m_panel, &HyperlinkPanel::applyRequested, this, &RichEditorPane::applyLink);
    connect(m_panel, &HyperlinkPanel::removeRequested, this, &RichEditorPane::removeLink);
    connect(m_panel, &HyperlinkPanel::closeRequested, this, &RichEditorPane::closeLinkPanel);
    // Typing while the panel is open may take the remembered range's link away, or bring one.
    connect(textView(), &QTextEdit::textChanged, this, [this] {
        if (m_showingLinkPanel)
            updateRemove();
    });
}

void RichEditorPane::updateRemove()
{
    // Taking links off a range that has none would change nothing and still count as an edit.
    m_panel->removeButton()->setEnabled(m_linkRange.length >= 1 && RichTextFormatting::hasLink(*textView()->document(), m_linkRange));
}

FormattableTextView* RichEditorPane::textView() const
{
    return m_editor->textView();
}

QString RichEditorPane::pendingLinkURL() const
{
    return m_panel->field()->text();
}

void RichEditorPane::perform(FormattingBar::Action action)
{
    using Action = FormattingBar::Action;
    switch (action) {
    case Action::bold: toggleTrait(RichTextFormatting::Trait::bold); break;
    case Action::italic: toggleTrait(RichTextFormatting::Trait::italic); break;
    case Action::underline: toggleAttribute(RichTextFormatting::LineStyle::underline); break;
    case Action::strikethrough: toggleAttribute(RichTextFormatting::LineStyle::strikethrough); break;
    case Action::link: openLinkPanel(); break;
    case Action::bigger: adjustFontSize(2); break;
    case Action::smaller: adjustFontSize(-2); break;
    case Action::alignLeft: setAlignment(ParagraphAlignment::Left); break;
    case Action::alignCenter: setAlignment(ParagraphAlignment::Center); break;
    case Action::alignRight: setAlignment(ParagraphAlignment::Right); break;
    }
}

void RichEditorPane::applyFormatting(const std::function<void(FormattableTextView&)>& operation)
{
    operation(*textView());
    textView()->setFocus();
    // Reported even when only what is typed next changed, or nothing did.
    emit formatted();
}

void RichEditorPane::toggleTrait(RichTextFormatting::Trait trait)
{
    applyFormatting([trait](FormattableTextView& view) { view.toggleTrait(trait); });
}

void RichEditorPane::toggleAttribute(RichTextFormatting::LineStyle style)
{
    applyFormatting([style](FormattableTextView& view) { view.toggleAttribute(style); });
}

void RichEditorPane::adjustFontSize(double change)
{
    applyFormatting([change](FormattableTextView& view) { RichTextFormatting::adjustFontSize(view, change); });
}

void RichEditorPane::setAlignment(ParagraphAlignment alignment)
{
    applyFormatting([alignment](FormattableTextView& view) { RichTextFormatting::setAlignment(view, alignment); });
}

void RichEditorPane::rememberSelection()
{
    const QTextCursor cursor = textView()->textCursor();
    m_linkRange = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    QString address;
    const QTextDocument& document = *textView()->document();
    if (m_linkRange.length >= 1 && m_linkRange.location < RichTextFormatting::textLength(document))
        address = RichTextFormatting::attributesAt(document, m_linkRange.location).link.value_or(QString());
    m_panel->field()->setText(address);
    updateRemove();
}

void RichEditorPane::showLinkPanel(bool shown)
{
    m_showingLinkPanel = shown;
    m_panel->setVisible(shown);
    if (shown) {
        // The address is what comes next: type it straight away.
        m_panel->field()->setFocus();
        m_panel->field()->selectAll();
    }
}

void RichEditorPane::openLinkPanel()
{
    rememberSelection();
    showLinkPanel(!m_showingLinkPanel);
}

void RichEditorPane::handleLinkShortcut()
{
    rememberSelection();
    showLinkPanel(true);
}

void RichEditorPane::applyLink()
{
    if (m_linkRange.length < 1) {
        showLinkPanel(false);
        return;
    }
    const std::optional<QString> address = LinkAddress::fromTyped(pendingLinkURL());
    if (!address)
        return; // the panel stays open with what was typed, to be corrected
    RichTextFormatting::setLink(*textView()->document(), m_linkRange, address);
    finishLinkChange();
}

void RichEditorPane::removeLink()
{
    if (m_linkRange.length < 1) {
        showLinkPanel(false);
        return;
    }
    RichTextFormatting::setLink(*textView()->document(), m_linkRange, std::nullopt);
    finishLinkChange();
}

void RichEditorPane::finishLinkChange()
{
    emit formatted();
    showLinkPanel(false);
    m_panel->field()->clear();
    textView()->setFocus();
}

void RichEditorPane::closeLinkPanel()
{
    const bool hadFocus = m_panel->field()->hasFocus();
    showLinkPanel(false);
    m_panel->field()->clear();
    if (hadFocus)
        textView()->setFocus();
}

} // namespace quillmark
