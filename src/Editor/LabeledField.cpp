#include "Editor/LabeledField.h"

#include "Editor/EditorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

namespace quillmark {

namespace {

// The height of the first line of a field: the first widget down its layouts' first items.
int firstLineHeight(QWidget* content)
{
    QLayoutItem* item = nullptr;
    QLayout* layout = content->layout();
    while (layout && layout->count() > 0) {
        item = layout->itemAt(0);
        if (item->layout())
            layout = item->layout();
        else if (item->widget() && item->widget()->layout())
            layout = item->widget()->layout();
        else
            break;
    }
    return item ? item->sizeHint().height() : content->sizeHint().height();
}

} // namespace

LabeledField::LabeledField(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), m_label(EditorStyle::plainLabel(label, this)), m_content(content)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    m_label->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));
    EditorStyle::setTextColor(m_label, EditorStyle::secondary);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColumnWidth(neededLabelWidth());
    // Level with the first line of the field: a field's own height, not the height of whatever
    // grows beneath it (the warning row).
    content->setParent(this);
    m_label->setFixedHeight(std::max(m_label->sizeHint().height(), firstLineHeight(content)));
    layout->addWidget(m_label, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
}

int LabeledField::neededLabelWidth() const
{
    return std::max(labelWidth, m_label->sizeHint().width());
}

void LabeledField::setLabelColumnWidth(int width)
{
    m_label->setFixedWidth(width);
}

int LabeledField::alignColumn(QWidget* form)
{
    const QList<LabeledField*> rows = form->findChildren<LabeledField*>();
    int width = labelWidth;
    for (const LabeledField* row : rows)
        width = std::max(width, row->neededLabelWidth());
    for (LabeledField* row : rows)
        row->setLabelColumnWidth(width);
    return width;
}

} // namespace quillmark
