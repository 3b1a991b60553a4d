#include "Settings/AISettingsView.h"

#include "AI/AIService.h"
#include "Settings/AIAdvancedSettingsView.h"
#include "Settings/ConnectionErrorRow.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsText.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/Prompter.h"
#include "Widgets/RoundedCard.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr qint64 kDefaultOllamaPort = 11434;

// A section of the page: its title over its content, 8 pixels apart, inset 24 at the sides.
QVBoxLayout* makeSection(const QString& title, QWidget* section)
{
    section->setAccessibleName(title);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(24, 4, 24, 4);
    column->setSpacing(8);
    column->addWidget(SettingsText::groupTitle(title, section));
    return column;
}

int captionSymbolSide(const QWidget* widget)
{
    return QFontMetrics(TextStyle::font(TextStyle::Style::caption, widget->font())).ascent();
}

// A note: the info symbol and a wrapping caption, aligned at the top.
QWidget* makeNote(QLabel*& text, int spacing, QWidget* parent)
{
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    const int side = captionSymbolSide(note);
    auto* symbol = new SymbolGlyph(QStringLiteral("info.circle"), QSize(side, side), note);
    symbol->setColor([](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::secondary, palette); });
    symbol->setContentsMargins(0, 1, 0, 0);
    auto* symbolHolder = new QVBoxLayout;
    symbolHolder->setContentsMargins(0, 1, 0, 0);
    symbolHolder->addWidget(symbol);
    symbolHolder->addStretch(1);
    row->addLayout(symbolHolder);
    text = SettingsText::caption(QString(), note);
    text->setWordWrap(true);
    row->addWidget(text, 1, Qt::AlignTop);
    return note;
}

} // namespace

AISettingsView::AISettingsView(AIService& aiService, OpenUrl openUrl, QWidget* parent)
    : QWidget(parent), m_ai(aiService), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("aiSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aiSettingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("aiSettingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    auto* title = SettingsForm::makeTitle(QStringLiteral("AI Macros"), content);
    title->setContentsMargins(24, 0, 24, 8);
    column->addWidget(title);
    column->addWidget(makeEnableSection(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makeProviderSection(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makeModelSection(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makeConnectionSection(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makeSystemPromptSection(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makeAdvancedGroup(content));
    column->addWidget(SettingsText::paddedDivider(8, content));
    column->addWidget(makePrivacyNote(content));
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    fillEnabled();
    fillProvider();
    fillOllamaWarning();
    fillModel();
    fillConnection();
    fillSystemPrompt();
    fillKeyNotStored();

    connect(&m_ai, &AIService::isEnabledChanged, this, &AISettingsView::fillEnabled);
    connect(&m_ai, &AIService::providerChanged, this, [this] {
        fillProvider();
        fillOllamaWarning();
        fillModel();
        // After the client has applied the whole switch: the fields now speak of the new provider.
        reloadFromService();
    });
    connect(&m_ai, &AIService::ollamaDetectedChanged, this, &AISettingsView::fillOllamaWarning);
    connect(&m_ai, &AIService::ollamaPortChanged, this, &AISettingsView::fillOllamaWarning);
    for (auto signal : {&AIService::availableModelsChanged, &AIService::isFetchingModelsChanged, &AIService::modelChanged,
                        &AIService::anthropicEnterpriseBaseURLChanged})
        connect(&m_ai, signal, this, &AISettingsView::fillModel);
    connect(&m_ai, &AIService::connectionStatusChanged, this, &AISettingsView::fillConnection);
    connect(&m_ai, &AIService::globalSystemPromptChanged, this, &AISettingsView::fillSystemPrompt);
    connect(&m_ai, &AIService::apiKeySaveFailedChanged, this, &AISettingsView::fillKeyNotStored);

    reloadFromService();
}

// ---- sections

QWidget* AISettingsView::makeEnableSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("aiMacrosSection"));
    QVBoxLayout* column = makeSection(QStringLiteral("AI Macros"), section);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Enable AI Macros"), section);
    label->setTextFormat(Qt::PlainText);
    m_enabledSwitch = new ToggleSwitch(section);
    m_enabledSwitch->setObjectName(QStringLiteral("aiEnabledSwitch"));
    m_enabledSwitch->setAccessibleName(label->text());
    label->setBuddy(m_enabledSwitch);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_enabledSwitch);
    column->addLayout(row);
    auto* explanation = SettingsText::caption(
        QStringLiteral("When enabled, snippets containing `{ai: your prompt}` will call AI to generate text at expansion time."),
        section);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    connect(m_enabledSwitch, &ToggleSwitch::toggled, this, [this](bool on) { m_ai.setIsEnabled(on); });
    return section;
}

QWidget* AISettingsView::makeProviderSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("providerSection"));
    QVBoxLayout* column = makeSection(QStringLiteral("Provider"), section);

    m_providerPicker = new QComboBox(section);
    m_providerPicker->setObjectName(QStringLiteral("providerPicker"));
    m_providerPicker->setAccessibleName(QStringLiteral("Provider"));
    for (AIProvider provider : allAIProviders)
        m_providerPicker->addItem(displayName(provider), rawValue(provider));
    column->addLayout(SettingsText::leading(m_providerPicker, 240));
    connect(m_providerPicker, &QComboBox::activated, this, &AISettingsView::providerActivated);

    m_billingNote = makeNote(m_billingText, 6, section);
    m_billingNote->setObjectName(QStringLiteral("billingNote"));
    m_billingNote->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_billingNote);

    m_keyBlock = new QWidget(section);
    m_keyBlock->setObjectName(QStringLiteral("keyBlock"));
    auto* keyColumn = new QVBoxLayout(m_keyBlock);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    keyColumn->setSpacing(4);
    auto* keyTitleRow = new QHBoxLayout;
    keyTitleRow->setSpacing(6);
    keyTitleRow->addWidget(SettingsText::caption(QStringLiteral("API Key"), m_keyBlock));
    m_keyPageLink = new KeyPageLink(m_openUrl, m_keyBlock);
    keyTitleRow->addWidget(m_keyPageLink);
    keyTitleRow->addStretch(1);
    keyColumn->addLayout(keyTitleRow);
    m_keyField = new QLineEdit(m_keyBlock);
    m_keyField->setObjectName(QStringLiteral("apiKeyField"));
    m_keyField->setAccessibleName(QStringLiteral("API Key"));
    m_keyField->setPlaceholderText(QStringLiteral("Enter API key"));
    m_keyField->setEchoMode(QLineEdit::Password);
    keyColumn->addLayout(SettingsText::leading(m_keyField, 360));
    m_keyNotStored = SettingsText::plain(keyNotStoredText(), m_keyBlock);
    m_keyNotStored->setObjectName(QStringLiteral("keyNotStoredLine"));
    m_keyNotStored->setWordWrap(true);
    keyColumn->addWidget(m_keyNotStored);
    column->addWidget(m_keyBlock);
    // Only the user's own edits are stored: the page's fills never are, so a key that could not
    // be read (and shows as empty) is never deleted by being shown.
    connect(m_keyField, &QLineEdit::textEdited, this, [this](const QString& text) {
        ++m_keyEdits;
        commitAPIKey(text);
    });

    m_portBlock = new QWidget(section);
    m_portBlock->setObjectName(QStringLiteral("portBlock"));
    auto* portColumn = new QVBoxLayout(m_portBlock);
    portColumn->setContentsMargins(0, 0, 0, 0);
    portColumn->setSpacing(4);
    portColumn->addWidget(SettingsText::caption(QStringLiteral("Port"), m_portBlock));
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(6);
    m_portField = new QLineEdit(m_portBlock);
    m_portField->setObjectName(QStringLiteral("ollamaPortField"));
    m_portField->setAccessibleName(QStringLiteral("Port"));
    m_portField->setPlaceholderText(QStringLiteral("11434"));
    m_portField->setFixedWidth(80);
    portRow->addWidget(m_portField);
    portRow->addWidget(SettingsText::caption(QStringLiteral("Default: 11434"), m_portBlock, TextStyle::Tone::tertiary));
    portRow->addStretch(1);
    portColumn->addLayout(portRow);
    column->addWidget(m_portBlock);
    connect(m_portField, &QLineEdit::textEdited, this, &AISettingsView::commitOllamaPort);
    connect(m_portField, &QLineEdit::returnPressed, this, &AISettingsView::commitOllamaPort);

    m_ollamaWarning = new QWidget(section);
    m_ollamaWarning->setObjectName(QStringLiteral("ollamaWarning"));
    auto* warningRow = new QHBoxLayout(m_ollamaWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    const int side = captionSymbolSide(m_ollamaWarning);
    auto* triangle = new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), QSize(side, side), m_ollamaWarning);
    triangle->setColor(TextStyle::orange);
    warningRow->addWidget(triangle, 0, Qt::AlignVCenter);
    m_ollamaWarningText = SettingsText::caption(QString(), m_ollamaWarning);
    m_ollamaWarningText->setWordWrap(true);
    TextStyle::setTextColor(m_ollamaWarningText, TextStyle::orange);
    warningRow->addWidget(m_ollamaWarningText, 1, Qt::AlignVCenter);
    column->addWidget(m_ollamaWarning);
    return section;
}

QWidget* AISettingsView::makeModelSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("modelSection"));
    QVBoxLayout* column = makeSection(QStringLiteral("Model"), section);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);

    m_fetchingRow = new QWidget(section);
    m_fetchingRow->setObjectName(QStringLiteral("fetchingModelsRow"));
    auto* fetching = new QHBoxLayout(m_fetchingRow);
    fetching->setContentsMargins(0, 0, 0, 0);
    fetching->setSpacing(8);
    fetching->addWidget(new BusyIndicator(14, m_fetchingRow));
    fetching->addWidget(SettingsText::caption(QStringLiteral("Fetching…"), m_fetchingRow));
    row->addWidget(m_fetchingRow);

    m_modelPicker = new QComboBox(section);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setAccessibleName(QStringLiteral("Model"));
    m_modelPicker->setMaximumWidth(260);
    m_modelPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_modelPicker, 1);
    // Only a choice the user makes is stored: filling the list never replaces a model of the
    // user's own that is not in it.
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) { m_ai.setModel(m_modelPicker->itemText(index)); });

    m_modelField = new QLineEdit(section);
    m_modelField->setObjectName(QStringLiteral("modelIdField"));
    m_modelField->setAccessibleName(QStringLiteral("Model ID"));
    m_modelField->setPlaceholderText(QStringLiteral("Model ID"));
    m_modelField->setMaximumWidth(260);
    m_modelField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_modelField, 1);
    connect(m_modelField, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setModel(text); });

    m_refreshButton = new QPushButton(section);
    m_refreshButton->setObjectName(QStringLiteral("refreshModelsButton"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh model list"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh model list"));
    if (!SymbolIcon::showTinted(m_refreshButton, QStringLiteral("arrow.clockwise"), 16,
                                [](const QPalette& palette) { return palette.color(QPalette::ButtonText); }))
        m_refreshButton->setText(QStringLiteral("↻"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_ai.refreshModels(); });
    row->addWidget(m_refreshButton, 0, Qt::AlignVCenter);
    row->addStretch(0);
    column->addLayout(row);
    return section;
}

QWidget* AISettingsView::makeConnectionSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("connectionSection"));
    QVBoxLayout* column = makeSection(QStringLiteral("Connection"), section);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_testButton = new QPushButton(QStringLiteral("Test Connection"), section);
    m_testButton->setObjectName(QStringLiteral("testConnectionButton"));
    connect(m_testButton, &QPushButton::clicked, this, [this] { m_ai.testConnection(); });
    row->addWidget(m_testButton, 0, Qt::AlignVCenter);
    m_testingIndicator = new BusyIndicator(14, section);
    m_testingIndicator->setObjectName(QStringLiteral("testingIndicator"));
    row->addWidget(m_testingIndicator, 0, Qt::AlignVCenter);

    m_connectedRow = new QWidget(section);
    m_connectedRow->setObjectName(QStringLiteral("connectedRow"));
    auto* connected = new QHBoxLayout(m_connectedRow);
    connected->setContentsMargins(0, 0, 0, 0);
    connected->setSpacing(4);
    const int side = captionSymbolSide(m_connectedRow);
    auto* check = new SymbolGlyph(QStringLiteral("checkmark.circle.fill"), QSize(side, side), m_connectedRow);
    check->setColor(TextStyle::green);
    connected->addWidget(check, 0, Qt::AlignVCenter);
    // The reply is the provider's text: plain, never markup.
    m_connectedText = SettingsText::plain(QString(), m_connectedRow);
    m_connectedText->setObjectName(QStringLiteral("connectedText"));
    m_connectedText->setWordWrap(true);
    connected->addWidget(m_connectedText, 1, Qt::AlignVCenter);
    row->addWidget(m_connectedRow, 1);

    m_errorRow = new ConnectionErrorRow(section);
    row->addWidget(m_errorRow, 1);
    row->addStretch(0);
    column->addLayout(row);
    return section;
}

QWidget* AISettingsView::makeSystemPromptSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("systemPromptSection"));
    QVBoxLayout* column = makeSection(QStringLiteral("System Prompt (optional)"), section);
    // The editor lies on the text background inside a faint rounded outline.
    auto* frame = new RoundedCard({.radius = 6,
                                   .fill = [](const QPalette& palette) { return palette.color(QPalette::Base); },
                                   .outline =
                                       [](const QPalette& palette) {
                                           QColor stroke = TextStyle::color(TextStyle::Tone::secondary, palette);
                                           stroke.setAlphaF(stroke.alphaF() * 0.25);
                                           return stroke;
                                       }},
                                  section);
    frame->setFixedHeight(72);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 3, 4, 3);
    m_systemPrompt = new QPlainTextEdit(frame);
    m_systemPrompt->setObjectName(QStringLiteral("systemPromptEditor"));
    m_systemPrompt->setAccessibleName(QStringLiteral("System Prompt"));
    m_systemPrompt->setFrameShape(QFrame::NoFrame);
    m_systemPrompt->setFont(TextStyle::font(TextStyle::Style::body, font()));
    m_systemPrompt->setTabChangesFocus(true);
    // The frame draws the text background; the editor's own stays out of the way.
    m_systemPrompt->viewport()->setAutoFillBackground(false);
    m_systemPrompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    frameLayout->addWidget(m_systemPrompt);
    column->addWidget(frame);
    column->addWidget(SettingsText::caption(
        QStringLiteral("Added to every AI request. Use this to set a consistent tone or context."), section));
    connect(m_systemPrompt, &QPlainTextEdit::textChanged, this,
            [this] { m_ai.setGlobalSystemPrompt(m_systemPrompt->toPlainText()); });
    return section;
}

QWidget* AISettingsView::makeAdvancedGroup(QWidget* parent)
{
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("advancedGroup"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(24, 0, 24, 8);
    column->setSpacing(0);
    m_advancedToggle = new QToolButton(group);
    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    m_advancedToggle->setText(QStringLiteral("Advanced"));
    m_advancedToggle->setAutoRaise(true);
    m_advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedToggle->setArrowType(Qt::RightArrow);
    column->addWidget(m_advancedToggle, 0, Qt::AlignLeft);
    m_advancedHolder = new QWidget(group);
    m_advancedHolder->setObjectName(QStringLiteral("advancedContent"));
    auto* holder = new QVBoxLayout(m_advancedHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_advancedHolder->hide();
    column->addWidget(m_advancedHolder);
    connect(m_advancedToggle, &QToolButton::clicked, this, [this] { setShowAdvanced(!m_showAdvanced); });
    return group;
}

QWidget* AISettingsView::makePrivacyNote(QWidget* parent)
{
    QWidget* note = makeNote(m_privacyText, 8, parent);
    note->setObjectName(QStringLiteral("privacyNote"));
    note->setContentsMargins(24, 0, 24, 24);
    return note;
}

void AISettingsView::setShowAdvanced(bool show)
{
    m_showAdvanced = show;
    m_advancedToggle->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
    if (show && !m_advanced) {
        m_advanced = new AIAdvancedSettingsView(m_ai, m_advancedHolder);
        m_advancedHolder->layout()->addWidget(m_advanced);
    }
    m_advancedHolder->setVisible(show);
}

// ---- filling from the client

void AISettingsView::fillEnabled()
{
    const QSignalBlocker blocker(m_enabledSwitch);
    m_enabledSwitch->setChecked(m_ai.isEnabled());
}

void AISettingsView::fillProvider()
{
    const AIProvider provider = m_ai.provider();
    {
        const QSignalBlocker blocker(m_providerPicker);
        m_providerPicker->setCurrentIndex(m_providerPicker->findData(rawValue(provider)));
    }
    const bool ollama = provider == AIProvider::ollama;
    m_billingNote->setVisible(!ollama);
    m_keyBlock->setVisible(!ollama);
    m_portBlock->setVisible(ollama);
    m_billingText->setText(SettingsText::withValue(
        QStringLiteral("API access requires a separate account and billing from "), displayName(provider),
        QStringLiteral(" — it is not included with a ChatGPT Plus, Claude Pro, or similar consumer subscription. "
                       "Charges are per use, typically fractions of a cent per expansion.")));
    m_keyPageLink->setProvider(provider, QStringLiteral("Get API key \u2192"));
    m_privacyText->setText(SettingsText::withValue(QStringLiteral("When you use {ai:…}, the resolved prompt is sent to "),
                                                   displayName(provider),
                                                   QStringLiteral(". Clipboard contents and fill-in values are included "
                                                                  "if referenced in the prompt.")));
}

void AISettingsView::fillOllamaWarning()
{
    const std::optional<bool> detected = m_ai.ollamaDetected();
    m_ollamaWarning->setVisible(m_ai.provider() == AIProvider::ollama && detected.has_value() && !*detected);
    m_ollamaWarningText->setText(SettingsText::withValue(QStringLiteral("Ollama doesn't appear to be running on port "),
                                                         QString::number(m_ai.ollamaPort()),
                                                         QStringLiteral(". Open the Ollama app first.")));
}

void AISettingsView::fillModel()
{
    const bool fetching = m_ai.isFetchingModels();
    const QStringList models = m_ai.availableModels();
    const QString model = m_ai.model();
    const bool picker = !fetching && !m_ai.isAnthropicEnterprise() && !models.isEmpty();
    m_fetchingRow->setVisible(fetching);
    m_modelPicker->setVisible(picker);
    m_modelField->setVisible(!fetching && !picker);
    m_refreshButton->setEnabled(!fetching);
    {
        const QSignalBlocker blocker(m_modelPicker);
        QStringList shown;
        for (int i = 0; i < m_modelPicker->count(); ++i)
            shown << m_modelPicker->itemText(i);
        if (shown != models) {
            m_modelPicker->clear();
            m_modelPicker->addItems(models);
        }
        // A model that is not listed selects no row.
        m_modelPicker->setCurrentIndex(m_modelPicker->findText(model, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Rewriting the same text would move the caret of a user typing in the field.
    if (m_modelField->text() != model)
        m_modelField->setText(model);
}

void AISettingsView::fillConnection()
{
    const AIConnectionStatus status = m_ai.connectionStatus();
    const bool testing = status.kind() == AIConnectionStatus::Kind::testing;
    m_testButton->setEnabled(!testing);
    m_testingIndicator->setVisible(testing);
    m_connectedRow->setVisible(status.kind() == AIConnectionStatus::Kind::ok);
    m_errorRow->setVisible(status.kind() == AIConnectionStatus::Kind::error);
    if (status.kind() == AIConnectionStatus::Kind::ok)
        m_connectedText->setText(QStringLiteral("Connected — \"%1\"").arg(status.text()));
    if (status.kind() == AIConnectionStatus::Kind::error)
        m_errorRow->setMessage(status.text());
}

void AISettingsView::fillSystemPrompt()
{
    const QString prompt = m_ai.globalSystemPrompt();
    if (m_systemPrompt->toPlainText() == prompt)
        return;
    const QSignalBlocker blocker(m_systemPrompt);
    m_systemPrompt->setPlainText(prompt);
}

void AISettingsView::fillKeyNotStored()
{
    m_keyNotStored->setVisible(m_ai.apiKeySaveFailed());
}

// ---- operations

std::optional<qint64> AISettingsView::parsePort(const QString& text)
{
    // Written out rather than left to a locale-aware number parser, which would accept blanks,
    // digit grouping or other scripts' digits.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Past the largest port the number can only be refused; stop growing it before it overflows.
        if (!tooLarge) {
            value = value * 10 + (c.unicode() - '0');
            tooLarge = value > 65535;
        }
    }
    if (tooLarge || negative || value < 1)
        return std::nullopt;
    return value;
}

bool AISettingsView::hasCustomSettings(const AISettings& settings, const QString& apiKey)
{
    if (!apiKey.isEmpty())
        return true;
    switch (settings.provider) {
    case AIProvider::anthropic:
        if (!settings.anthropicEnterpriseBaseURL.isEmpty())
            return true;
        break;
    case AIProvider::ollama:
        if (settings.ollamaPort != kDefaultOllamaPort)
            return true;
        break;
    case AIProvider::custom:
        if (!settings.customBaseURL.isEmpty())
            return true;
        break;
    case AIProvider::openAI:
    case AIProvider::grok:
        break;
    }
    return settings.model != defaultModel(settings.provider);
}

QString AISettingsView::providerSwitchTitle(std::optional<AIProvider> pending)
{
    if (!pending)
        return QStringLiteral("Switch Provider?");
    return QStringLiteral("Switch to %1?").arg(displayName(*pending));
}

QString AISettingsView::providerSwitchMessage(AIProvider current)
{
    return QStringLiteral("Your %1 model and connection settings will be reset to defaults for the new provider. "
                          "Your API key is saved separately and won't be lost.")
        .arg(displayName(current));
}

QString AISettingsView::keepProviderText(AIProvider current)
{
    return QStringLiteral("Keep %1").arg(displayName(current));
}

QString AISettingsView::keyNotStoredText()
{
    return QStringLiteral("API keys cannot be stored on this system: no Secret Service (such as GNOME Keyring or "
                          "KWallet) accepted the key.");
}

void AISettingsView::providerActivated(int index)
{
    const std::optional<AIProvider> picked = aiProviderFromRawValue(m_providerPicker->itemData(index).toString());
    // The picker keeps showing the provider in use until a switch is applied.
    fillProvider();
    if (picked)
        pickProvider(*picked);
}

void AISettingsView::pickProvider(AIProvider picked)
{
    if (picked == m_ai.provider() || m_showingProviderSwitchConfirm)
        return;
    // The key as the page knows it: the field holds the stored key once read, and every edit.
    if (hasCustomSettings(m_ai.settingsSnapshot(), m_keyField->text())) {
        m_pendingProvider = picked;
        showProviderSwitchAlert();
        return;
    }
    m_ai.setProvider(picked);
}

void AISettingsView::showProviderSwitchAlert()
{
    const AIProvider current = m_ai.provider();
    const QPointer<AISettingsView> self(this);
    m_showingProviderSwitchConfirm = true;
    m_switchAlert = Prompter::show(
        window(), {.title = providerSwitchTitle(m_pendingProvider),
                   .message = providerSwitchMessage(current),
                   .buttons = {{switchProviderText(), Prompter::Role::Destructive,
                                [self] {
                                    if (!self)
                                        return;
                                    self->m_showingProviderSwitchConfirm = false;
                                    self->confirmProviderSwitch();
                                }},
                               {keepProviderText(current), Prompter::Role::Cancel, [self] {
                                    if (!self)
                                        return;
                                    self->m_showingProviderSwitchConfirm = false;
                                    self->m_pendingProvider.reset();
                                }}}});
}

void AISettingsView::confirmProviderSwitch()
{
    const std::optional<AIProvider> pending = m_pendingProvider;
    m_pendingProvider.reset();
    if (pending)
        m_ai.setProvider(*pending);
}

void AISettingsView::commitAPIKey(const QString& text)
{
    m_ai.setApiKey(text);
    m_ai.refreshModels();
}

void AISettingsView::commitOllamaPort()
{
    if (const std::optional<qint64> port = parsePort(m_portField->text()))
        m_ai.setOllamaPort(*port);
}

void AISettingsView::reloadFromService()
{
    const quint64 editsBefore = m_keyEdits;
    m_ai.readApiKey(this, [this, editsBefore](AIProvider provider, const QString& key) {
        // A key of a provider switched away from, or one read before the user typed, is stale.
        if (provider != m_ai.provider() || m_keyEdits != editsBefore)
            return;
        if (m_keyField->text() != key)
            m_keyField->setText(key);
    });
    m_portField->setText(QString::number(m_ai.ollamaPort()));
    m_ai.refreshModels();
}

} // namespace quillmark
