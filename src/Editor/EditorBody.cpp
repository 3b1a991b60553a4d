#include "Editor/EditorBody.h"

#include "AI/AIService.h"
#include "Editor/AIOnboardingView.h"
#include "Editor/AIPromptPickerView.h"
#include "Editor/EditorStyle.h"
#include "Editor/FormattableTextView.h"
#include "Editor/MacroPicker.h"
#include "Editor/PlainTextView.h"
#include "Editor/PopupPlacement.h"
#include "Editor/PreviewPane.h"
#include "Editor/RichEditorPane.h"
#include "Editor/RichTextEditorView.h"
#include "RichText/ParagraphBlocks.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/PaletteFollower.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

enum Page { plainPage, richPage, previewPage };

// A frame with rounded corners and a faint outline around a body view.
class BodyFrame final : public QFrame {
public:
    explicit BodyFrame(QWidget* content, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("bodyFrame"));
        PaletteFollower::setStyleSheet(this, [](const QPalette& palette) {
            QColor outline = EditorStyle::secondary(palette);
            outline.setAlphaF(0.25);
            return QStringLiteral("#bodyFrame { border: 1px solid %1; border-radius: 8px; background: %2; }")
                .arg(outline.name(QColor::HexArgb), palette.color(QPalette::Base).name());
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(content);
    }
};

// The AI button: what it does depends on the modifiers held for the click that triggered it.
class AIMacroButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

    Qt::KeyboardModifiers clickModifiers() const { return m_modifiers; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_modifiers = event->modifiers();
        QToolButton::mouseReleaseEvent(event);
        m_modifiers = QGuiApplication::keyboardModifiers();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        m_modifiers = event->modifiers();
        QToolButton::keyReleaseEvent(event);
        m_modifiers = QGuiApplication::keyboardModifiers();
    }

private:
    Qt::KeyboardModifiers m_modifiers = QGuiApplication::keyboardModifiers();
};

QToolButton* iconButton(QToolButton* button, const QString& symbol, const QString& title)
{
    if (!EditorStyle::setSymbolIcon(button, symbol, EditorStyle::buttonText))
        button->setText(title);
    button->setAccessibleName(title);
    button->setIconSize(QSize(16, 16));
    button->setMinimumSize(30, 26);
    return button;
}

// The heading and the controls side by side while the pane has the width, the controls on a line
// of their own under the heading when it has not (a narrow pane, a large font), and with the
// mode segments showing their words without symbols when even that line is short: labels are
// never squeezed into each other or cut.
class ControlsRow final : public QWidget {
public:
    explicit ControlsRow(QWidget* parent) : QWidget(parent)
    {
        m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_outer->setContentsMargins(0, 0, 0, 0);
        m_outer->setSpacing(8);
        m_tools = new QHBoxLayout;
        m_tools->setContentsMargins(0, 0, 0, 0);
        m_tools->setSpacing(8);
    }

    void setHeading(QWidget* heading)
    {
        m_heading = heading;
        m_outer->addWidget(heading);
        m_outer->addStretch(1);
        m_outer->addLayout(m_tools);
    }
    QHBoxLayout* tools() const { return m_tools; }
    // Called with true when the controls must make do with less room, false when they have it.
    void onCompact(std::function<void(bool)> compact) { m_compact = std::move(compact); }

    QSize minimumSizeHint() const override
    {
        // What the stacked form needs: the wider of the two lines.
        const QSize side = QWidget::minimumSizeHint();
        return {std::max(m_heading ? m_heading->minimumSizeHint().width() : 0, m_tools->minimumSize().width()), side.height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!m_isCompact)
            m_fullToolsWidth = m_tools->sizeHint().width();
        const int sideBySide = (m_heading ? m_heading->sizeHint().width() : 0) + m_outer->spacing() + m_fullToolsWidth;
        const auto direction = width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (direction != m_outer->direction()) {
            m_outer->setDirection(direction);
            m_outer->setAlignment(m_tools, direction == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::Alignment());
            updateGeometry();
        }
        const bool compact = width() < m_fullToolsWidth;
        if (compact != m_isCompact && m_compact) {
            m_isCompact = compact;
            m_compact(compact);
            updateGeometry();
        }
    }

private:
    QBoxLayout* m_outer = nullptr;
    QHBoxLayout* m_tools = nullptr;
    QWidget* m_heading = nullptr;
    std::function<void(bool)> m_compact;
    bool m_isCompact = false;
    int m_fullToolsWidth = 0;
};

} // namespace

EditorBody::EditorBody(Dependencies dependencies, QWidget* parent) : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("editorBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(buildControls());

    m_content = new QStackedWidget(this);
    m_plainView = new PlainTextView(this);
    m_content->insertWidget(plainPage, new BodyFrame(m_plainView, m_content));
    m_richPane = new RichEditorPane(this);
    m_content->insertWidget(richPage, m_richPane);
    m_preview = new PreviewPane(this);
    m_content->insertWidget(previewPage, m_preview);
    column->addWidget(m_content, 1);

    connect(m_plainView, &PlainTextView::textEdited, this, [this] {
        updatePreview();
        emit edited();
    });
    connect(m_richPane->editor(), &RichTextEditorView::attributedTextEdited, this, &EditorBody::richBodyChanged);
    connect(m_richPane, &RichEditorPane::formatted, this, &EditorBody::richBodyChanged);
    connect(&m_deps.ai, &AIService::isEnabledChanged, this, &EditorBody::updateAIButton);
    connect(this, &EditorBody::aiPromptPickerRequested, this, &EditorBody::openAIPromptPicker);
    connect(this, &EditorBody::aiOnboardingRequested, this, &EditorBody::openAIOnboarding);
    showContent();
}

EditorBody::~EditorBody() = default;

QWidget* EditorBody::buildControls()
{
    auto* row = new ControlsRow(this);
    row->setObjectName(QStringLiteral("contentToolbar"));
    QHBoxLayout* controls = row->tools();
    auto* heading = EditorStyle::plainLabel(QStringLiteral("Content"), row);
    heading->setFont(EditorStyle::font(EditorStyle::Font::headline, font()));
    row->setHeading(heading);

    auto* modePicker = new QWidget(row);
    modePicker->setObjectName(QStringLiteral("modePicker"));
    modePicker->setAccessibleName(QStringLiteral("Mode"));
    // 200 points, or wider where a large font needs it to show both labels whole.
    modePicker->setMinimumWidth(200);
    // Its segments show their labels whole: never narrower than they ask.
    modePicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* segments = new QHBoxLayout(modePicker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modeGroup = new QButtonGroup(modePicker);
    m_modeGroup->setExclusive(true);
    for (ContentMode mode : {ContentMode::plain, ContentMode::rich}) {
        auto* segment = new QToolButton(modePicker);
        segment->setObjectName(mode == ContentMode::plain ? QStringLiteral("plainModeButton") : QStringLiteral("richModeButton"));
        segment->setText(contentModeRawValue(mode));
        if (EditorStyle::setSymbolIcon(segment, mode == ContentMode::plain ? QStringLiteral("text.alignleft") : QStringLiteral("textformat"),
                                       EditorStyle::buttonText))
            segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        m_modeGroup->addButton(segment, int(mode));
        segments->addWidget(segment);
    }
    ButtonStyle::makeSegments(m_modeGroup->buttons());
    row->onCompact([segments = m_modeGroup->buttons()](bool compact) {
        for (QAbstractButton* segment : segments) {
            if (auto* tool = qobject_cast<QToolButton*>(segment); tool && !tool->icon().isNull())
                tool->setToolButtonStyle(compact ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        }
    });
    controls->addWidget(modePicker);
    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this](int id) { setContentMode(ContentMode(id)); });

    auto* ai = new AIMacroButton(row);
    m_aiButton = iconButton(ai, QStringLiteral("sparkles"), QStringLiteral("AI Macro"));
    m_aiButton->setObjectName(QStringLiteral("aiMacroButton"));
    controls->addWidget(m_aiButton);
    connect(m_aiButton, &QToolButton::clicked, this, [this, ai] { aiMacroButtonAction(ai->clickModifiers()); });

    m_macroButton = iconButton(new QToolButton(row), QStringLiteral("wand.and.stars"), QStringLiteral("Insert a macro"));
    m_macroButton->setObjectName(QStringLiteral("insertMacroButton"));
    m_macroButton->setToolTip(QStringLiteral("Insert a macro"));
    m_macroButton->setAccessibleDescription(
        QStringLiteral("Opens a picker to insert date, time, clipboard, cursor, fill-in, and other macros"));
    controls->addWidget(m_macroButton);
    connect(m_macroButton, &QToolButton::clicked, this, &EditorBody::openMacroPicker);

    m_previewButton = iconButton(new QToolButton(row), QStringLiteral("eye"), QStringLiteral("Preview"));
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    m_previewButton->setCheckable(true);
    controls->addWidget(m_previewButton);
    connect(m_previewButton, &QToolButton::toggled, this, &EditorBody::setPreviewing);

    updateAIButton();
    updatePreviewButton();
    return row;
}

QString EditorBody::plainText() const
{
    return m_plainView->text();
}

QAbstractButton* EditorBody::modeButton(ContentMode mode) const
{
    return m_modeGroup->button(int(mode));
}

void EditorBody::load(ContentMode mode, const QString& plainText, const std::optional<AttributedText>& richText)
{
    m_mode = mode;
    m_plainView->setText(plainText);
    if (richText) {
        m_richText = *richText;
        m_richPane->editor()->setAttributedText(m_richText);
    }
    showContent();
}

void EditorBody::setContentMode(ContentMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == ContentMode::rich) {
        const QString plain = m_plainView->text();
        if (m_richText.string() != plain) {
            m_richText = AttributedText(plain);
            m_richPane->editor()->setAttributedText(m_richText);
        }
    } else {
        m_plainView->setText(m_richText.string());
        m_richPane->closeLinkPanel();
    }
    m_isPreviewing = false;
    showContent();
    emit edited();
}

void EditorBody::showContent()
{
    if (QAbstractButton* button = m_modeGroup->button(int(m_mode)))
        button->setChecked(true);
    {
        const QSignalBlocker blocker(m_previewButton);
        m_previewButton->setChecked(m_isPreviewing);
    }
    updatePreviewButton();
    if (m_isPreviewing) {
        updatePreview();
        m_content->setCurrentIndex(previewPage);
    } else {
        m_content->setCurrentIndex(m_mode == ContentMode::plain ? plainPage : richPage);
    }
    setFocusProxy(m_mode == ContentMode::plain ? static_cast<QWidget*>(m_plainView) : m_richPane->textView());
}

void EditorBody::setPreviewing(bool previewing)
{
    if (previewing == m_isPreviewing)
        return;
    m_isPreviewing = previewing;
    showContent();
}

void EditorBody::updatePreviewButton()
{
    m_previewButton->setToolTip(m_isPreviewing ? QStringLiteral("Back to editor") : QStringLiteral("Preview with macros resolved"));
    m_previewButton->setAccessibleName(m_isPreviewing ? QStringLiteral("Back to editor") : QStringLiteral("Preview"));
    m_previewButton->setAccessibleDescription(m_isPreviewing ? QStringLiteral("Returns to the editable snippet content")
                                                             : QStringLiteral("Shows a read-only preview with macros resolved"));
}

void EditorBody::updatePreview()
{
    if (m_isPreviewing)
        m_preview->setText(previewText());
}

void EditorBody::updateAIButton()
{
    const bool enabled = m_deps.ai.isEnabled();
    EditorStyle::setSymbolIcon(m_aiButton, QStringLiteral("sparkles"), enabled ? EditorStyle::accent : EditorStyle::buttonText);
    m_aiButton->setToolTip(enabled ? QStringLiteral("Insert AI macro (Shift-click to insert without picker)")
                                   : QStringLiteral("Enable AI macros"));
}

void EditorBody::richBodyChanged()
{
    m_richText = m_richPane->editor()->attributedText();
    updatePreview();
    emit edited();
}

void EditorBody::insertAtCursor(const QString& text)
{
    if (m_mode == ContentMode::plain) {
        m_plainView->insertText(text);
    } else {
        FormattableTextView* view = m_richPane->textView();
        QTextCursor cursor = view->textCursor();
        ParagraphBlocks::insertPlainText(cursor, text);
        view->setTextCursor(cursor);
        view->setFocus();
    }
    updatePreview();
    emit edited();
}

void EditorBody::moveCaretBackOnePlace()
{
    QTextCursor cursor = m_mode == ContentMode::rich ? m_richPane->textView()->textCursor() : m_plainView->textCursor();
    cursor.setPosition(std::max(cursor.selectionStart() - 1, 0));
    if (m_mode == ContentMode::rich)
        m_richPane->textView()->setTextCursor(cursor);
    else
        m_plainView->setTextCursor(cursor);
}

void EditorBody::aiMacroButtonAction(Qt::KeyboardModifiers modifiers)
{
    if (!m_deps.ai.isEnabled()) {
        emit aiOnboardingRequested();
        return;
    }
    // Window managers keep Alt-click (and Super-click) for moving windows, so Shift-click is the
    // way that always reaches us; Alt still counts where the window manager lets it through.
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) {
        insertAtCursor(QStringLiteral("{ai: }"));
        moveCaretBackOnePlace();
        return;
    }
    emit aiPromptPickerRequested();
}

void EditorBody::insertAIPrompt(const QString& text)
{
    if (m_aiPicker)
        m_aiPicker->close();
    insertAtCursor(text);
    if (text.endsWith(QLatin1String(" }")))
        moveCaretBackOnePlace();
}

void EditorBody::openMacroPicker()
{
    delete m_macroPicker.data();
    MacroPicker::Content content;
    content.datePresets = MacroProcessor::datePresets(m_deps.macros);
    content.timePresets = MacroProcessor::timePresets(m_deps.macros);
    content.aiEnabled = m_deps.ai.isEnabled();
    if (m_deps.nestableAbbreviations)
        content.nestableAbbreviations = m_deps.nestableAbbreviations();
    m_macroPicker = new MacroPicker(std::move(content), [this](const QString& macro) { insertAtCursor(macro); }, this);
    m_macroPicker->popUp(m_macroButton);
}

MacroPicker* EditorBody::macroPicker() const
{
    return m_macroPicker;
}

void EditorBody::openAIPromptPicker()
{
    if (m_aiPicker)
        m_aiPicker->close();
    m_aiPicker = new AIPromptPickerView([this](const QString& macro) { insertAIPrompt(macro); },
                                        // Dismissing only closes it; nothing is inserted.
                                        [this] {
                                            if (m_aiPicker)
                                                m_aiPicker->close();
                                        },
                                        m_deps.ai, this);
    popUpBelow(m_aiPicker, m_aiButton);
}

AIPromptPickerView* EditorBody::aiPromptPicker() const
{
    return m_aiPicker;
}

void EditorBody::openAIOnboarding()
{
    if (m_aiOnboarding)
        return;
    QWidget* host = window();
    m_aiOnboarding = new AIOnboardingView(
        [this] {
            // Called from inside the sheet: it goes once its own event has been handled.
            if (AIOnboardingView* sheet = m_aiOnboarding) {
                m_aiOnboarding = nullptr;
                sheet->hide();
                sheet->deleteLater();
            }
        },
        m_deps.ai, m_deps.openUrl, host);
    m_aiOnboarding->setWindowModality(Qt::WindowModal);
    m_aiOnboarding->open();
}

AIOnboardingView* EditorBody::aiOnboarding() const
{
    return m_aiOnboarding;
}

QString EditorBody::previewText() const
{
    return previewText(m_mode, m_plainView->text(), m_richText, m_deps.macros);
}

QString EditorBody::previewText(ContentMode mode, const QString& plainText, const AttributedText& richText,
                                const MacroProcessor::Environment& environment)
{
    if (mode == ContentMode::plain)
        return MacroProcessor::preview(plainText, environment);
    const MacroProcessor::RichResult resolved = MacroProcessor::processRich(richText, std::nullopt, {}, {}, environment);
    return MacroProcessor::preview(resolved.text.string(), environment);
}

} // namespace quillmark
