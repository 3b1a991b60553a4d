#include "Settings/AIAdvancedSettingsView.h"

#include "AI/AIService.h"
#include "Settings/SettingsText.h"
#include "Widgets/Stepper.h"
#include "Widgets/TextStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return SettingsText::caption(text, parent);
}

// A block of a field label over its controls, `spacing` pixels apart.
QVBoxLayout* makeBlock(QWidget* block, int spacing)
{
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLineEdit* makeField(const QString& name, const QString& placeholder, int maxWidth, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setMaximumWidth(maxWidth);
    return field;
}

// Shows the client's text without disturbing a user who is typing the same text.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

QString AIAdvancedSettingsView::authTypeText(int index)
{
    static const QStringList texts{QStringLiteral("x-api-key (Anthropic default)"), QStringLiteral("Authorization: Bearer"),
                                   QStringLiteral("Custom header")};
    return texts.value(index);
}

QString AIAdvancedSettingsView::endpointStyleText(int index)
{
    static const QStringList texts{QStringLiteral("Standard  (/messages)"), QStringLiteral("Bedrock path  (/model/{model}/messages)"),
                                   QStringLiteral("Bedrock invoke  (/model/{model}/invoke)"), QStringLiteral("Custom path")};
    return texts.value(index);
}

AIAdvancedSettingsView::AIAdvancedSettingsView(AIService& aiService, QWidget* parent)
    : QWidget(parent), m_ai(aiService), m_gatewayAtLastRefresh(aiService.anthropicEnterpriseBaseURL())
{
    setObjectName(QStringLiteral("aiAdvancedSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeSamplingBlocks(this));

    m_customBlock = new QWidget(this);
    m_customBlock->setObjectName(QStringLiteral("customBaseURLBlock"));
    QVBoxLayout* custom = makeBlock(m_customBlock, 4);
    custom->addWidget(fieldLabel(QStringLiteral("Base URL"), m_customBlock));
    m_customBaseURL = makeField(QStringLiteral("customBaseURLField"), QStringLiteral("https://…/v1"), 360, m_customBlock);
    custom->addLayout(SettingsText::leading(m_customBaseURL, m_customBaseURL->maximumWidth()));
    column->addWidget(m_customBlock);
    connect(m_customBaseURL, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setCustomBaseURL(text); });

    column->addWidget(makeEnterpriseGroup(this));

    fillSampling();
    fillTexts();
    fillVisibility();
    connect(&m_ai, &AIService::temperatureChanged, this, &AIAdvancedSettingsView::fillSampling);
    connect(&m_ai, &AIService::maxTokensChanged, this, &AIAdvancedSettingsView::fillSampling);
    for (auto signal : {&AIService::customBaseURLChanged, &AIService::anthropicEnterpriseBaseURLChanged,
                        &AIService::anthropicEnterpriseCustomHeaderChanged, &AIService::anthropicEnterpriseCustomEndpointChanged,
                        &AIService::modelChanged, &AIService::anthropicEnterpriseAuthTypeChanged,
                        &AIService::anthropicEnterpriseEndpointStyleChanged})
        connect(&m_ai, signal, this, &AIAdvancedSettingsView::fillTexts);
    for (auto signal : {&AIService::providerChanged, &AIService::anthropicEnterpriseBaseURLChanged,
                        &AIService::anthropicEnterpriseAuthTypeChanged, &AIService::anthropicEnterpriseEndpointStyleChanged})
        connect(&m_ai, signal, this, &AIAdvancedSettingsView::fillVisibility);
}

QWidget* AIAdvancedSettingsView::makeSamplingBlocks(QWidget* parent)
{
    auto* blocks = new QWidget(parent);
    QVBoxLayout* column = makeBlock(blocks, 12);

    auto* temperature = new QWidget(blocks);
    QVBoxLayout* temperatureColumn = makeBlock(temperature, 4);
    auto* temperatureRow = new QHBoxLayout;
    temperatureRow->addWidget(fieldLabel(QStringLiteral("Temperature"), temperature));
    temperatureRow->addStretch(1);
    m_temperatureValue = SettingsText::plain(QString(), temperature, TextStyle::Tone::secondary);
    m_temperatureValue->setObjectName(QStringLiteral("temperatureValue"));
    temperatureRow->addWidget(m_temperatureValue);
    auto* temperatureHolder = new QWidget(temperature);
    temperatureHolder->setLayout(temperatureRow);
    temperatureRow->setContentsMargins(0, 0, 0, 0);
    temperatureColumn->addLayout(SettingsText::leading(temperatureHolder, 300));
    m_temperature = new QSlider(Qt::Horizontal, temperature);
    m_temperature->setObjectName(QStringLiteral("temperatureSlider"));
    m_temperature->setAccessibleName(QStringLiteral("Temperature"));
    m_temperature->setRange(0, kTemperatureTenths);
    m_temperature->setSingleStep(1);
    m_temperature->setPageStep(1);
    temperatureColumn->addLayout(SettingsText::leading(m_temperature, 300));
    column->addWidget(temperature);
    // Filled with its signals blocked, so only the user's moves store a value: a stored 0.75 or 5
    // shows as the nearest step and stays as it is until the user moves the slider.
    connect(m_temperature, &QSlider::valueChanged, this, [this](int tenths) { m_ai.setTemperature(tenths / 10.0); });

    auto* tokens = new QWidget(blocks);
    QVBoxLayout* tokenColumn = makeBlock(tokens, 4);
    tokenColumn->addWidget(fieldLabel(QStringLiteral("Max Tokens"), tokens));
    m_tokens = new Stepper(kMinTokens, kMaxTokens, kTokenStep, tokens);
    m_tokens->setObjectName(QStringLiteral("maxTokensStepper"));
    m_tokens->setAccessibleName(QStringLiteral("Max Tokens"));
    tokenColumn->addLayout(SettingsText::leading(m_tokens, 180));
    column->addWidget(tokens);
    connect(m_tokens, &Stepper::valueStepped, this, [this](qint64 value) { m_ai.setMaxTokens(value); });
    return blocks;
}

QWidget* AIAdvancedSettingsView::makeEnterpriseGroup(QWidget* parent)
{
    m_enterprise = new QWidget(parent);
    m_enterprise->setObjectName(QStringLiteral("enterpriseGroup"));
    QVBoxLayout* column = makeBlock(m_enterprise, 12);
    column->addWidget(SettingsText::paddedDivider(2, m_enterprise));
    column->addWidget(SettingsText::groupTitle(QStringLiteral("Enterprise / Gateway"), m_enterprise));

    auto* url = new QWidget(m_enterprise);
    QVBoxLayout* urlColumn = makeBlock(url, 4);
    urlColumn->addWidget(fieldLabel(QStringLiteral("Base URL"), url));
    m_gatewayURL = makeField(QStringLiteral("gatewayURLField"), QStringLiteral("https://…"), 360, url);
    urlColumn->addLayout(SettingsText::leading(m_gatewayURL, m_gatewayURL->maximumWidth()));
    column->addWidget(url);
    // Stored at every keystroke, but the model list (which carries the key) is asked for only once
    // the user is done: a half-typed host name must not receive the credentials.
    connect(m_gatewayURL, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_ai.setAnthropicEnterpriseBaseURL(text); });
    connect(m_gatewayURL, &QLineEdit::editingFinished, this, &AIAdvancedSettingsView::gatewayEditingFinished);

    m_gatewayBlock = new QWidget(m_enterprise);
    m_gatewayBlock->setObjectName(QStringLiteral("gatewayBlock"));
    QVBoxLayout* gateway = makeBlock(m_gatewayBlock, 10);
    auto* auth = new QWidget(m_gatewayBlock);
    QVBoxLayout* authColumn = makeBlock(auth, 6);
    authColumn->addWidget(fieldLabel(QStringLiteral("Authentication"), auth));
    m_authPicker = new QComboBox(auth);
    m_authPicker->setObjectName(QStringLiteral("authPicker"));
    m_authPicker->setAccessibleName(QStringLiteral("Authentication"));
    for (std::size_t i = 0; i < allAnthropicEnterpriseAuthTypes.size(); ++i)
        m_authPicker->addItem(authTypeText(int(i)), rawValue(allAnthropicEnterpriseAuthTypes[i]));
    authColumn->addLayout(SettingsText::leading(m_authPicker, 280));
    m_customHeader = makeField(QStringLiteral("customHeaderField"), QStringLiteral("Header name (e.g. X-Auth-Token)"), 280, auth);
    authColumn->addLayout(SettingsText::leading(m_customHeader, m_customHeader->maximumWidth()));
    gateway->addWidget(auth);

    auto* endpoint = new QWidget(m_gatewayBlock);
    QVBoxLayout* endpointColumn = makeBlock(endpoint, 6);
    endpointColumn->addWidget(fieldLabel(QStringLiteral("Endpoint Style"), endpoint));
    m_endpointPicker = new QComboBox(endpoint);
    m_endpointPicker->setObjectName(QStringLiteral("endpointPicker"));
    m_endpointPicker->setAccessibleName(QStringLiteral("Endpoint Style"));
    for (std::size_t i = 0; i < allAnthropicEnterpriseEndpointStyles.size(); ++i)
        m_endpointPicker->addItem(endpointStyleText(int(i)), rawValue(allAnthropicEnterpriseEndpointStyles[i]));
    endpointColumn->addLayout(SettingsText::leading(m_endpointPicker, 320));
    m_customEndpoint = makeField(QStringLiteral("customEndpointField"),
                                 QStringLiteral("/path/to/endpoint  (use {model} as placeholder)"), 360, endpoint);
    endpointColumn->addLayout(SettingsText::leading(m_customEndpoint, m_customEndpoint->maximumWidth()));
    gateway->addWidget(endpoint);
    column->addWidget(m_gatewayBlock);

    connect(m_authPicker, &QComboBox::activated, this, [this](int index) {
        if (const auto type = anthropicEnterpriseAuthTypeFromRawValue(m_authPicker->itemData(index).toString()))
            m_ai.setAnthropicEnterpriseAuthType(*type);
    });
    connect(m_customHeader, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_ai.setAnthropicEnterpriseCustomHeader(text); });
    connect(m_endpointPicker, &QComboBox::activated, this, [this](int index) {
        if (const auto style = anthropicEnterpriseEndpointStyleFromRawValue(m_endpointPicker->itemData(index).toString()))
            m_ai.setAnthropicEnterpriseEndpointStyle(*style);
    });
    connect(m_customEndpoint, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_ai.setAnthropicEnterpriseCustomEndpoint(text); });

    auto* credential = SettingsText::caption(
        QStringLiteral("The API Key above is used as the credential. Leave Base URL blank to use the standard Anthropic API."),
        m_enterprise);
    credential->setWordWrap(true);
    column->addWidget(credential);

    m_modelOverride = new QWidget(m_enterprise);
    m_modelOverride->setObjectName(QStringLiteral("modelOverride"));
    QVBoxLayout* overrideColumn = makeBlock(m_modelOverride, 12);
    overrideColumn->addWidget(SettingsText::paddedDivider(2, m_modelOverride));
    overrideColumn->addWidget(SettingsText::groupTitle(QStringLiteral("Model Override"), m_modelOverride));
    auto* overrideBlock = new QWidget(m_modelOverride);
    QVBoxLayout* overrideFields = makeBlock(overrideBlock, 4);
    overrideFields->addWidget(fieldLabel(QStringLiteral("Custom Model ID (optional)"), overrideBlock));
    m_modelOverrideField = makeField(QStringLiteral("modelOverrideField"), QStringLiteral("e.g. claude-opus-5-0"), 300, overrideBlock);
    overrideFields->addLayout(SettingsText::leading(m_modelOverrideField, m_modelOverrideField->maximumWidth()));
    auto* overrideNote = SettingsText::caption(QStringLiteral("Overrides the model selected in the picker above. Use this for "
                                                              "newly released models not yet in the list."),
                                               overrideBlock);
    overrideNote->setWordWrap(true);
    overrideFields->addWidget(overrideNote);
    overrideColumn->addWidget(overrideBlock);
    column->addWidget(m_modelOverride);
    connect(m_modelOverrideField, &QLineEdit::textEdited, this, [this](const QString& text) { m_ai.setModel(text); });
    return m_enterprise;
}

void AIAdvancedSettingsView::gatewayEditingFinished()
{
    const QString url = m_ai.anthropicEnterpriseBaseURL();
    if (url == m_gatewayAtLastRefresh)
        return;
    m_gatewayAtLastRefresh = url;
    m_ai.refreshModels();
}

void AIAdvancedSettingsView::fillSampling()
{
    const double temperature = m_ai.temperature();
    m_temperatureValue->setText(QString::asprintf("%.1f", temperature));
    {
        const QSignalBlocker blocker(m_temperature);
        const double tenths = std::isfinite(temperature) ? std::round(temperature * 10) : 0.0;
        m_temperature->setValue(int(std::clamp(tenths, 0.0, double(kTemperatureTenths))));
    }
    m_tokens->setValue(m_ai.maxTokens());
}

void AIAdvancedSettingsView::fillTexts()
{
    showText(m_customBaseURL, m_ai.customBaseURL());
    showText(m_gatewayURL, m_ai.anthropicEnterpriseBaseURL());
    showText(m_customHeader, m_ai.anthropicEnterpriseCustomHeader());
    showText(m_customEndpoint, m_ai.anthropicEnterpriseCustomEndpoint());
    showText(m_modelOverrideField, m_ai.model());
    const QSignalBlocker authBlocker(m_authPicker);
    m_authPicker->setCurrentIndex(m_authPicker->findData(rawValue(m_ai.anthropicEnterpriseAuthType())));
    const QSignalBlocker endpointBlocker(m_endpointPicker);
    m_endpointPicker->setCurrentIndex(m_endpointPicker->findData(rawValue(m_ai.anthropicEnterpriseEndpointStyle())));
}

void AIAdvancedSettingsView::fillVisibility()
{
    const AIProvider provider = m_ai.provider();
    const bool anthropic = provider == AIProvider::anthropic;
    const bool enterprise = m_ai.isAnthropicEnterprise();
    m_customBlock->setVisible(provider == AIProvider::custom);
    m_enterprise->setVisible(anthropic);
    m_gatewayBlock->setVisible(anthropic && !m_ai.anthropicEnterpriseBaseURL().isEmpty());
    m_customHeader->setVisible(m_ai.anthropicEnterpriseAuthType() == AnthropicEnterpriseAuthType::custom);
    m_customEndpoint->setVisible(m_ai.anthropicEnterpriseEndpointStyle() == AnthropicEnterpriseEndpointStyle::custom);
    m_modelOverride->setVisible(anthropic && !enterprise);
}

} // namespace quillmark
