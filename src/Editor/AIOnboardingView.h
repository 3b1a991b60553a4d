#pragma once

#include "AI/AIProvider.h"

#include <QDialog>
#include <QList>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

class AIService;
class BusyIndicator;
class ConnectionErrorRow;
class FilledDot;
class KeyPageLink;

// The sheet that sets up AI macros in three steps: what they are, with an example; the choice of a
// provider; and that provider's key, model and connection test, ending with "Enable AI Macros".
// It works on the AI client directly: "Next" stores the provider, every edit of the key field the
// key, every choice the model; all of it stays when the sheet closes without enabling. Only
// "Enable AI Macros" switches AI macros on. Every way out asks onDismiss to close the sheet.
class AIOnboardingView final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    using OpenUrl = std::function<void(const QUrl&)>;

    // Starts at step 1 with the provider in use selected and its stored key in the key field.
    AIOnboardingView(std::function<void()> onDismiss, AIService& aiService, OpenUrl openUrl = {}, QWidget* parent = nullptr);
    ~AIOnboardingView() override;

    // The providers offered in step 2, in order (Grok is offered by the settings page only).
    static QList<AIProvider> offeredProviders();
    static QString providerDescription(AIProvider provider);
    static QString billingText(AIProvider provider);

    // 1 introduction, 2 provider choice, 3 configuration.
    int step() const { return m_step; }
    void setStep(int step);
    AIProvider selectedProvider() const { return m_selectedProvider; }
    // A provider row's click: only the selection changes.
    void selectProvider(AIProvider provider);
    QString apiKeyInput() const;

    // "Next": the selected provider becomes the client's, the key field shows its stored key,
    // step 3 opens and a model refresh starts.
    void continueToConfiguration();
    // The user's edit of the key field: the key is stored as typed and the model list refreshed;
    // a key the client would refuse to send (a line break or NUL in it) is not stored, and the
    // client's reason shows under the field.
    void apiKeyChanged(const QString& text);
    void enableAIMacros();
    void dismiss();

    // Parts, for tests.
    QList<FilledDot*> stepDots() const { return m_dots; }
    QToolButton* closeButton() const { return m_close; }
    QWidget* stepPage(int step) const;
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* getStartedButton() const { return m_getStarted; }
    QList<QAbstractButton*> providerRows() const { return m_providerRows; }
    QPushButton* backButton(int step) const { return step == 2 ? m_backToIntro : m_backToProviders; }
    QPushButton* nextButton() const { return m_next; }
    QLabel* configureTitle() const { return m_configureTitle; }
    QWidget* billingNote() const { return m_billingNote; }
    QLabel* billingLabel() const { return m_billingText; }
    QWidget* keySection() const { return m_keySection; }
    KeyPageLink* keyPageLink() const { return m_keyPageLink; }
    QLineEdit* keyField() const { return m_keyField; }
    QLabel* keyProblemLine() const { return m_keyProblem; }
    QWidget* ollamaWarning() const { return m_ollamaWarning; }
    QWidget* fetchingRow() const { return m_fetchingRow; }
    QComboBox* modelPicker() const { return m_modelPicker; }
    QLineEdit* modelField() const { return m_modelField; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* testButton() const { return m_test; }
    BusyIndicator* testingIndicator() const { return m_testing; }
    QWidget* connectedRow() const { return m_connected; }
    QLabel* connectedText() const { return m_connectedText; }
    ConnectionErrorRow* errorRow() const { return m_errorRow; }
    QPushButton* enableButton() const { return m_enable; }

public slots:
    void reject() override;

private:
    QWidget* makeStepIndicator();
    QWidget* makeIntroduction();
    QWidget* makeProviderChoice();
    QWidget* makeConfiguration();
    QWidget* makeModelSection(QWidget* parent);
    QWidget* makeTestSection(QWidget* parent);
    void loadKeyField();
    void updateSteps();
    void updateProviderRows();
    void updateConfiguration();
    void updateModels();
    void updateConnection();
    void fit();

    std::function<void()> m_onDismiss;
    AIService& m_ai;
    OpenUrl m_openUrl;
    int m_step = 1;
    AIProvider m_selectedProvider;
    // Counts the user's edits of the key field: a stored key read back after an edit is dropped.
    quint64 m_keyEdits = 0;

    QList<FilledDot*> m_dots;
    QToolButton* m_close = nullptr;
    QList<QWidget*> m_pages;
    QPushButton* m_skip = nullptr;
    QPushButton* m_getStarted = nullptr;
    QList<QAbstractButton*> m_providerRows;
    QPushButton* m_backToIntro = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_configureTitle = nullptr;
    QWidget* m_billingNote = nullptr;
    QLabel* m_billingText = nullptr;
    QWidget* m_keySection = nullptr;
    KeyPageLink* m_keyPageLink = nullptr;
    QLineEdit* m_keyField = nullptr;
    QLabel* m_keyProblem = nullptr;
    QWidget* m_ollamaWarning = nullptr;
    QWidget* m_fetchingRow = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QLineEdit* m_modelField = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_test = nullptr;
    BusyIndicator* m_testing = nullptr;
    QWidget* m_connected = nullptr;
    QLabel* m_connectedText = nullptr;
    ConnectionErrorRow* m_errorRow = nullptr;
    QPushButton* m_backToProviders = nullptr;
    QPushButton* m_enable = nullptr;
};

} // namespace quillmark
