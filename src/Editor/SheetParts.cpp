#include "Editor/SheetParts.h"

#include "Editor/EditorStyle.h"
#include "Editor/LabeledField.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/TextStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace quillmark::SheetParts {

void addHeading(QBoxLayout* column, const QString& title, QWidget* parent)
{
    QLabel* heading = EditorStyle::plainLabel(title, parent);
    heading->setObjectName(QStringLiteral("sheetHeading"));
    heading->setFont(EditorStyle::font(EditorStyle::Font::title2Bold, parent->font()));
    // A row whose label is empty: LabeledField::alignColumn puts it where the fields start.
    column->addWidget(new LabeledField(QString(), heading, parent));
}

QLabel* makeErrorLine(QWidget* parent)
{
    QLabel* line = EditorStyle::plainLabel(QString(), parent);
    line->setObjectName(QStringLiteral("errorLine"));
    // A reason cut short is no reason: the store's explanations run long.
    line->setWordWrap(true);
    EditorStyle::setTextColor(line, TextStyle::red);
    line->hide();
    return line;
}

void showError(QLabel* line, const QString& message, int width)
{
    line->setMaximumWidth(width);
    line->setText(message);
    line->show();
}

void fitHeight(QWidget* sheet, int width)
{
    // Every layout down the tree, not only the top one: a row whose text just changed has only
    // asked for a relayout, and the sizes cached above it are still the old ones.
    for (QLayout* nested : sheet->findChildren<QLayout*>())
        nested->invalidate();
    // Each layout also keeps the size hints of the widgets it holds until the widget itself says
    // its geometry changed: without this a row that just lost its warning keeps its old height.
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (child->layout())
            child->updateGeometry();
    }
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
