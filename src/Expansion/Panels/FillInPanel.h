#pragma once

#include "Expansion/FillInField.h"
#include "Expansion/FillInPresenter.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;

namespace quillmark {

class TextExpansionService;

// The fill-in form: a small floating tool window with one text field per fill-in label. It hands
// the values back keyed by label, or reports that the user gave up. At most one is open at a time.
class FillInPanel final : public QWidget {
    Q_OBJECT
public:
    using Values = FillInPresenter::Values;

    static constexpr int kWidth = 400;

    // Cancels any open form, then shows a new one for the fields and gives it the keyboard.
    static FillInPanel* show(const FillInFields& fields, std::function<void(const Values&)> onComplete,
                             std::function<void()> onCancel);
    // The open form, if any.
    static FillInPanel* current();

    // The presenter the expansion engine asks; install it once at launch.
    static FillInPresenter& presenter();
    static void install(TextExpansionService& engine);

    // Runs the completion callback with the values, then closes the form.
    void complete(const Values& values);
    // Runs the cancellation callback, then closes the form.
    void cancel();

    // One entry per field, in field order; untouched fields give the empty text.
    Values enteredValues() const;
    const FillInFields& fields() const { return m_fields; }
    QLineEdit* fieldEditor(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit FillInPanel(FillInFields fields);
    void returnPressed(int index);
    void submit();
    void finish();
    void fitAndCenter();

    FillInFields m_fields;
    std::vector<QLineEdit*> m_editors;
    std::function<void(const Values&)> m_completion;
    std::function<void()> m_cancellation;
    QPoint m_dragOffset;
    bool m_finished = false;
    bool m_focusedOnce = false;

    static QPointer<FillInPanel> s_current;
};

} // namespace quillmark
