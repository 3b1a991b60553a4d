#pragma once

#include <QList>
#include <QString>

namespace quillmark {

// One fill-in field of a snippet body. The label is also its identity: two {fill:…} macros with
// the same label (compared exactly, case and spaces included) are one field and take one value.
struct FillInField {
    QString id;
    QString label;

    static FillInField withLabel(const QString& label) { return FillInField{label, label}; }

    friend bool operator==(const FillInField&, const FillInField&) = default;
};

using FillInFields = QList<FillInField>;

} // namespace quillmark
