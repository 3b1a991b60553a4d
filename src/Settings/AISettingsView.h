#pragma once

#include "AI/AIProvider.h"
#include "AI/AISettings.h"
#include "Settings/KeyPageLink.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

class AIAdvancedSettingsView;
class AIService;
class BusyIndicator;
class ConnectionErrorRow;
class ToggleSwitch;

// The AI Macros page: whether {ai:…} macros run, the provider with its API key (or the local
// server's port), the model, a connection test, a system prompt and, folded away, the sampling and
// gateway settings. Every control writes straight into the AI client, which stores each change at
// once; the page keeps only the texts of the key and port fields, whether "Advanced" is open and a
// provider switch that waits for the user's answer.
//
// The page never waits for the client: keys are read and saved on the client's key worker, model
// lists and the connection test arrive through the client's change signals. Controls that the page
// fills from the client report only what the user does, so filling them stores nothing.
class AISettingsView final : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    AISettingsView(AIService& aiService, OpenUrl openUrl, QWidget* parent = nullptr);

    // The port field's text as a port: an optional "+" or "-", then ASCII digits only (no blanks),
    // within 1...65535. None for anything else.
    static std::optional<qint64> parsePort(const QString& text);
    // Whether leaving the provider of `settings` would lose settings the user made. `apiKey` is
    // that provider's stored key.
    static bool hasCustomSettings(const AISettings& settings, const QString& apiKey);
    static QString providerSwitchTitle(std::optional<AIProvider> pending);
    static QString providerSwitchMessage(AIProvider current);
    static QString keepProviderText(AIProvider current);
    static QString switchProviderText() { return QStringLiteral("Switch Provider"); }
    // Shown under the key field once the client could not store or delete a key.
    static QString keyNotStoredText();

    // The provider picker's choice: nothing for the provider in use; a confirmation first when
    // switching would lose custom settings; otherwise the switch at once.
    void pickProvider(AIProvider picked);
    // The alert's "Switch Provider".
    void confirmProviderSwitch();
    // The user's own change of the key field: stores it for the provider in use (the empty text
    // deletes it) and refreshes the model list.
    void commitAPIKey(const QString& text);
    // Stores the port field's text as the port when it is a valid port; otherwise does nothing.
    void commitOllamaPort();
    // Loads the key and port fields from the client and refreshes the model list.
    void reloadFromService();

    std::optional<AIProvider> pendingProvider() const { return m_pendingProvider; }
    bool showingProviderSwitchConfirm() const { return m_showingProviderSwitchConfirm; }
    bool showAdvanced() const { return m_showAdvanced; }
    void setShowAdvanced(bool show);

    // Parts, for tests.
    ToggleSwitch* enabledSwitch() const { return m_enabledSwitch; }
    QComboBox* providerPicker() const { return m_providerPicker; }
    QWidget* billingNote() const { return m_billingNote; }
    QLabel* billingText() const { return m_billingText; }
    QWidget* keyBlock() const { return m_keyBlock; }
    QLabel* keyPageLink() const { return m_keyPageLink; }
    QLineEdit* keyField() const { return m_keyField; }
    QLabel* keyNotStoredLine() const { return m_keyNotStored; }
    QWidget* portBlock() const { return m_portBlock; }
    QLineEdit* portField() const { return m_portField; }
    QWidget* ollamaWarning() const { return m_ollamaWarning; }
    QLabel* ollamaWarningText() const { return m_ollamaWarningText; }
    QWidget* fetchingRow() const { return m_fetchingRow; }
    QComboBox* modelPicker() const { return m_modelPicker; }
    QLineEdit* modelField() const { return m_modelField; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* testButton() const { return m_testButton; }
    BusyIndicator* testingIndicator() const { return m_testingIndicator; }
    QWidget* connectedRow() const { return m_connectedRow; }
    QLabel* connectedText() const { return m_connectedText; }
    ConnectionErrorRow* errorRow() const { return m_errorRow; }
    QPlainTextEdit* systemPromptEditor() const { return m_systemPrompt; }
    QToolButton* advancedToggle() const { return m_advancedToggle; }
    // None until "Advanced" is first opened.
    AIAdvancedSettingsView* advanced() const { return m_advanced; }
    QLabel* privacyText() const { return m_privacyText; }
    QMessageBox* providerSwitchAlert() const { return m_switchAlert; }

private:
    QWidget* makeEnableSection(QWidget* parent);
    QWidget* makeProviderSection(QWidget* parent);
    QWidget* makeModelSection(QWidget* parent);
    QWidget* makeConnectionSection(QWidget* parent);
    QWidget* makeSystemPromptSection(QWidget* parent);
    QWidget* makeAdvancedGroup(QWidget* parent);
    QWidget* makePrivacyNote(QWidget* parent);

    void providerActivated(int index);
    void showProviderSwitchAlert();
    void fillEnabled();
    void fillProvider();
    void fillOllamaWarning();
    void fillModel();
    void fillConnection();
    void fillSystemPrompt();
    void fillKeyNotStored();

    AIService& m_ai;
    OpenUrl m_openUrl;
    std::optional<AIProvider> m_pendingProvider;
    bool m_showingProviderSwitchConfirm = false;
    QPointer<QMessageBox> m_switchAlert;
    bool m_showAdvanced = false;
    // Counts the user's edits of the key field, so a key read that was asked for before an edit
    // never overwrites what the user typed since.
    quint64 m_keyEdits = 0;

    ToggleSwitch* m_enabledSwitch = nullptr;
    QComboBox* m_providerPicker = nullptr;
    QWidget* m_billingNote = nullptr;
    QLabel* m_billingText = nullptr;
    QWidget* m_keyBlock = nullptr;
    KeyPageLink* m_keyPageLink = nullptr;
    QLineEdit* m_keyField = nullptr;
    QLabel* m_keyNotStored = nullptr;
    QWidget* m_portBlock = nullptr;
    QLineEdit* m_portField = nullptr;
    QWidget* m_ollamaWarning = nullptr;
    QLabel* m_ollamaWarningText = nullptr;
    QWidget* m_fetchingRow = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QLineEdit* m_modelField = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_testButton = nullptr;
    BusyIndicator* m_testingIndicator = nullptr;
    QWidget* m_connectedRow = nullptr;
    QLabel* m_connectedText = nullptr;
    ConnectionErrorRow* m_errorRow = nullptr;
    QPlainTextEdit* m_systemPrompt = nullptr;
    QToolButton* m_advancedToggle = nullptr;
    QWidget* m_advancedHolder = nullptr;
    AIAdvancedSettingsView* m_advanced = nullptr;
    QLabel* m_privacyText = nullptr;
};

} // namespace quillmark
