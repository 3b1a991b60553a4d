#pragma once

#include "Expansion/FillInField.h"

#include <QHash>
#include <QString>

#include <functional>

namespace quillmark {

// Asks the user for the values of a body's fill-in fields (the fill-in form). Main thread.
class FillInPresenter {
public:
    using Values = QHash<QString, QString>;

    virtual ~FillInPresenter() = default;

    // Shows the form for a non-empty list of fields, cancelling any form still open. Exactly one
    // of the callbacks runs, at most once, while the form is still open; the form closes after it.
    virtual void show(const FillInFields& fields, std::function<void(const Values&)> onComplete,
                      std::function<void()> onCancel) = 0;
    // The open form's window, as WindowActivation names windows; 0 while none is open.
    virtual quint64 window() const = 0;
};

} // namespace quillmark
