#include "Editor/SheetParts.h"

#include "Editor/EditorStyle.h"
#include "Editor/LabeledField.h"
#include "Widgets/ButtonStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace quillmark::SheetParts {

void addHeading(QBoxLayout* column, const QString& title, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(LabeledField::spacing);
    row->addSpacing(LabeledField::labelWidth);
    QLabel* heading = EditorStyle::plainLabel(title, parent);
    heading->setObjectName(QStringLiteral("sheetHeading"));
    heading->setFont(EditorStyle::font(EditorStyle::Font::title2Bold, parent->font()));
    row->addWidget(heading);
    row->addStretch(1);
    column->addLayout(row);
}

QLabel* makeErrorLine(QWidget* parent)
{
    QLabel* line = EditorStyle::plainLabel(QString(), parent);
    line->setObjectName(QStringLiteral("errorLine"));
    line->setWordWrap(false);
    EditorStyle::setTextColor(line, EditorStyle::red());
    line->hide();
    return line;
}

void showError(QLabel* line, const QString& message, int width)
{
    QString oneLine = message;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line->setToolTip(oneLine);
    line->setText(line->fontMetrics().elidedText(oneLine, Qt::ElideRight, width));
    line->show();
}

void fitHeight(QWidget* sheet, int width)
{
    QLayout* layout = sheet->layout();
    layout->invalidate();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    sheet->setFixedSize(width, height);
}

QPushButton* makeButton(const QString& text, bool prominent, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (prominent)
        ButtonStyle::makeProminent(button);
    return button;
}

} // namespace quillmark::SheetParts
