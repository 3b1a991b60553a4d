#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QUuid>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillmark {

class AIService;
class FilledDot;

// One ready-made AI prompt of the picker.
struct AIPromptExample {
    QUuid id;
    QString label;
    QString prompt;

    // The six examples, built once per process (their ids stay the same meanwhile).
    static const QList<AIPromptExample>& examples();
};

// The popup of the editor's AI button while AI macros are on: which provider and model answer an
// AI macro and what the last connection test said, six ready-made prompts, and a blank AI macro.
// A choice hands "{ai: …}" to onInsert; the close button only asks onDismiss to close it. It
// changes no settings and runs no test; its header follows the AI client while it is open.
class AIPromptPickerView final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    AIPromptPickerView(std::function<void(const QString& macro)> onInsert, std::function<void()> onDismiss,
                       AIService& aiService, QWidget* parent = nullptr);

    // What each choice inserts: "{ai: " + prompt + "}".
    static QString macroFor(const QString& prompt);

    // Parts, for tests.
    QLabel* providerLine() const { return m_providerLine; }
    // The connection dot or, while a test runs, the spinner; its help tag says which.
    QWidget* connectionIndicator() const;
    bool showsSpinner() const;
    QColor dotColor() const;
    QList<QAbstractButton*> exampleRows() const { return m_rows; }
    QPushButton* insertButton() const { return m_insert; }
    QToolButton* closeButton() const { return m_close; }

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeExamples();
    QWidget* makeBottomRow();
    void updateHeader();

    std::function<void(const QString&)> m_onInsert;
    std::function<void()> m_onDismiss;
    AIService& m_ai;
    QLabel* m_providerLine = nullptr;
    QStackedWidget* m_indicator = nullptr;
    FilledDot* m_dot = nullptr;
    QWidget* m_spinner = nullptr;
    QList<QAbstractButton*> m_rows;
    QPushButton* m_insert = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace quillmark
