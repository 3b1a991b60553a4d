#pragma once

#include <QWidget>

class QLabel;

namespace quillmark {

// One row of the editor's forms: the label in a column at least 90 points wide, aligned to its
// trailing edge, 12 points, then the field. The label sits level with the field's first line.
// alignColumn() gives every row of a form the width its widest label needs, so all labels end on
// one line and the fields start on one line; a sheet's heading is a row without a label, so it
// starts where the fields do.
class LabeledField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 90;
    static constexpr int spacing = 12;

    LabeledField(const QString& label, QWidget* content, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QWidget* content() const { return m_content; }

    // The narrowest column that shows this row's label whole: never below labelWidth.
    int neededLabelWidth() const;
    void setLabelColumnWidth(int width);

    // Gives every row inside `form` the column its widest label needs; returns that width.
    static int alignColumn(QWidget* form);

private:
    QLabel* m_label;
    QWidget* m_content;
};

} // namespace quillmark
