#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace quillmark {

class AIService;
class Stepper;

// The content of the AI Macros page's "Advanced" group: the temperature and the token limit of
// every request, the custom provider's base address and, for Anthropic, an enterprise gateway (its
// address, how the key is sent, the endpoint style) or a free model override. It keeps no state:
// every control writes straight into the AI client, and shows what the client holds without ever
// writing back a value it had to round or clamp to show it.
class AIAdvancedSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit AIAdvancedSettingsView(AIService& aiService, QWidget* parent = nullptr);

    // The slider works in tenths: 0 ... 20 for a temperature of 0 ... 2.
    static constexpr int kTemperatureTenths = 20;
    static constexpr qint64 kMinTokens = 64;
    static constexpr qint64 kMaxTokens = 4096;
    static constexpr qint64 kTokenStep = 64;

    // The row texts of the two gateway pickers, in the order of their enumerations.
    static QString authTypeText(int index);
    static QString endpointStyleText(int index);

    // Parts, for tests.
    QLabel* temperatureValue() const { return m_temperatureValue; }
    QSlider* temperatureSlider() const { return m_temperature; }
    Stepper* tokenStepper() const { return m_tokens; }
    QWidget* customBaseURLBlock() const { return m_customBlock; }
    QLineEdit* customBaseURLField() const { return m_customBaseURL; }
    QWidget* enterpriseGroup() const { return m_enterprise; }
    QLineEdit* gatewayURLField() const { return m_gatewayURL; }
    QWidget* gatewayBlock() const { return m_gatewayBlock; }
    QComboBox* authPicker() const { return m_authPicker; }
    QLineEdit* customHeaderField() const { return m_customHeader; }
    QComboBox* endpointPicker() const { return m_endpointPicker; }
    QLineEdit* customEndpointField() const { return m_customEndpoint; }
    QWidget* modelOverride() const { return m_modelOverride; }
    QLineEdit* modelOverrideField() const { return m_modelOverrideField; }

private:
    QWidget* makeSamplingBlocks(QWidget* parent);
    QWidget* makeEnterpriseGroup(QWidget* parent);
    void gatewayEditingFinished();
    void fillSampling();
    void fillTexts();
    void fillVisibility();

    AIService& m_ai;
    // The gateway address the model list was last asked for, so that leaving the field without a
    // change asks for nothing.
    QString m_gatewayAtLastRefresh;

    QLabel* m_temperatureValue = nullptr;
    QSlider* m_temperature = nullptr;
    Stepper* m_tokens = nullptr;
    QWidget* m_customBlock = nullptr;
    QLineEdit* m_customBaseURL = nullptr;
    QWidget* m_enterprise = nullptr;
    QLineEdit* m_gatewayURL = nullptr;
    QWidget* m_gatewayBlock = nullptr;
    QComboBox* m_authPicker = nullptr;
    QLineEdit* m_customHeader = nullptr;
    QComboBox* m_endpointPicker = nullptr;
    QLineEdit* m_customEndpoint = nullptr;
    QWidget* m_modelOverride = nullptr;
    QLineEdit* m_modelOverrideField = nullptr;
};

} // namespace quillmark
