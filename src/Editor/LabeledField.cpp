#include "Editor/LabeledField.h"

#include "Editor/EditorStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quillmark {

LabeledField::LabeledField(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), m_label(EditorStyle::plainLabel(label, this)), m_content(content)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_label->setFont(EditorStyle::font(EditorStyle::Font::subheadline, font()));
    EditorStyle::setTextColor(m_label, EditorStyle::secondary(palette()));
    m_label->setFixedWidth(labelWidth);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label sits level with the first line of the field: a field's own height, not the height
    // of whatever grows beneath it (the warning row).
    m_label->setFixedHeight(std::max(m_label->sizeHint().height(), 26));
    layout->addWidget(m_label, 0, Qt::AlignTop);
    content->setParent(this);
    layout->addWidget(content, 1);
}

} // namespace quillmark
