#pragma once

#include "Editor/ContentMode.h"
#include "Expansion/MacroProcessor.h"
#include "RichText/AttributedText.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace quillmark {

class AIOnboardingView;
class AIPromptPickerView;
class AIService;
class MacroPicker;
class PlainTextView;
class PreviewPane;
class RichEditorPane;

// The body area of the snippet editor: the control row ("Content", the plain/rich mode picker, the
// AI macro button, the insert-macro button, the preview toggle) and under it the plain text view,
// the rich editor pane or the preview. It keeps the two bodies, one per mode, and reports every
// change the user makes to either through edited(); loading reports none. Focusing it focuses the
// text view of its mode.
class EditorBody final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        // Whether AI macros are on decides the AI button's form and the picker's AI section.
        AIService& ai;
        // The moment, locale, time zone and clipboard that the preview and the date rows show.
        MacroProcessor::Environment macros;
        // The abbreviations the macro picker offers to nest, newest first.
        std::function<QStringList()> nestableAbbreviations;
        // Opens the providers' API-key pages from the AI set-up sheet.
        std::function<void(const QUrl&)> openUrl{};
    };

    explicit EditorBody(Dependencies dependencies, QWidget* parent = nullptr);
    ~EditorBody() override;

    ContentMode contentMode() const { return m_mode; }
    QString plainText() const;
    const AttributedText& richText() const { return m_richText; }

    // Shows `mode` with the given bodies; a plain load leaves the rich body as it was. Not an edit.
    void load(ContentMode mode, const QString& plainText, const std::optional<AttributedText>& richText);

    // The mode picker's change. The text comes along: plain text becomes the rich body in the
    // default font (unless the rich body already holds that very text, so that its formatting
    // survives a round trip), and the rich body's text becomes the plain body. The preview ends;
    // leaving rich mode closes the hyperlink panel.
    void setContentMode(ContentMode mode);

    // Puts `text` in place of the selection (or at the caret) of the current mode's text view, as
    // typed input: the caret ends after it, and in rich mode it takes what is typed there.
    void insertAtCursor(const QString& text);
    // The AI button with AI macros on: Shift (or Alt) inserts "{ai: }" with the caret before its
    // brace; without them the prompt picker is asked for. With AI macros off it asks for the set-up
    // sheet.
    void aiMacroButtonAction(Qt::KeyboardModifiers modifiers);
    // A prompt chosen in the AI prompt picker; a blank "{ai: }" leaves the caret inside it.
    void insertAIPrompt(const QString& text);

    void openMacroPicker();
    MacroPicker* macroPicker() const;
    // The AI button's two views: the prompt picker under the button, the set-up sheet over the
    // editor's window. Each is built afresh for every opening.
    void openAIPromptPicker();
    AIPromptPickerView* aiPromptPicker() const;
    void openAIOnboarding();
    AIOnboardingView* aiOnboarding() const;

    void setPreviewing(bool previewing);
    bool isPreviewing() const { return m_isPreviewing; }
    QString previewText() const;
    // A plain body through the macro preview; a rich one resolved as on expansion (no clipboard
    // text, no fill-in values, no nested snippets) first, its plain text then through the preview.
    static QString previewText(ContentMode mode, const QString& plainText, const AttributedText& richText,
                               const MacroProcessor::Environment& environment);

    QAbstractButton* modeButton(ContentMode mode) const;
    QToolButton* aiButton() const { return m_aiButton; }
    QToolButton* macroButton() const { return m_macroButton; }
    QToolButton* previewButton() const { return m_previewButton; }
    PlainTextView* plainTextView() const { return m_plainView; }
    RichEditorPane* richEditorPane() const { return m_richPane; }
    PreviewPane* previewPane() const { return m_preview; }

signals:
    void edited();
    // The AI button's targets: the prompt picker and the set-up sheet answer them.
    void aiPromptPickerRequested();
    void aiOnboardingRequested();

private:
    QWidget* buildControls();
    void showContent();
    void updateAIButton();
    void updatePreviewButton();
    void updatePreview();
    void moveCaretBackOnePlace();
    void richBodyChanged();

    Dependencies m_deps;
    ContentMode m_mode = ContentMode::plain;
    AttributedText m_richText;
    bool m_isPreviewing = false;

    QButtonGroup* m_modeGroup = nullptr;
    QToolButton* m_aiButton = nullptr;
    QToolButton* m_macroButton = nullptr;
    QToolButton* m_previewButton = nullptr;
    QStackedWidget* m_content = nullptr;
    PlainTextView* m_plainView = nullptr;
    RichEditorPane* m_richPane = nullptr;
    PreviewPane* m_preview = nullptr;
    QPointer<MacroPicker> m_macroPicker;
    QPointer<AIPromptPickerView> m_aiPicker;
    QPointer<AIOnboardingView> m_aiOnboarding;
};

} // namespace quillmark
