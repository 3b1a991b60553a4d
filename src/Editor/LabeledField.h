#pragma once

#include <QWidget>

class QLabel;

namespace quillmark {

// One row of the editor's forms: the label in a column 90 points wide, aligned to its trailing
// edge, 12 points, then the field. Every label of a form therefore ends on one line, and the
// sheets' headings line up with the fields by leaving the same 90 + 12 points free.
class LabeledField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 90;
    static constexpr int spacing = 12;

    LabeledField(const QString& label, QWidget* content, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QWidget* content() const { return m_content; }

private:
    QLabel* m_label;
    QWidget* m_content;
};

} // namespace quillmark
