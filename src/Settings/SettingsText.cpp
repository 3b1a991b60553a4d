#include "Settings/SettingsText.h"

#include "Widgets/Divider.h"
#include "Widgets/InlineMarkdown.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillmark::SettingsText {

QLabel* caption(const QString& literal, QWidget* parent, TextStyle::Tone tone)
{
    auto* label = new QLabel(inlineMarkdownHtml(literal), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // A caption is a sentence or more: at a larger font it takes more lines, never more width
    // than the page has.
    label->setWordWrap(true);
    TextStyle::apply(label, TextStyle::Style::caption, tone);
    return label;
}

QString withValue(const QString& before, const QString& value, const QString& after)
{
    return inlineMarkdownHtml(before) + value.toHtmlEscaped() + inlineMarkdownHtml(after);
}

QLabel* plain(const QString& text, QWidget* parent, TextStyle::Tone tone)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    TextStyle::apply(label, TextStyle::Style::caption, tone);
    return label;
}

QLabel* groupTitle(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(title);
    TextStyle::apply(label, TextStyle::Style::caption, TextStyle::Tone::secondary);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget* paddedDivider(int padding, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, padding, 0, padding);
    layout->addWidget(makeDivider(holder));
    return holder;
}

QHBoxLayout* leading(QWidget* control, int maxWidth)
{
    control->setMaximumWidth(maxWidth);
    control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(control, 1);
    row->addStretch(0);
    return row;
}

} // namespace quillmark::SettingsText
