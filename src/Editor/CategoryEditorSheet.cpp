#include "Editor/CategoryEditorSheet.h"

#include "Editor/ColorSwatchGrid.h"
#include "Editor/LabeledField.h"
#include "Editor/SheetParts.h"
#include "Foundation/Clock.h"
#include "Foundation/TextHelpers.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"
#include "Widgets/PlaceholderToolTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

CategoryEditorSheet::CategoryEditorSheet(CategoryEntity* category, Dependencies dependencies,
                                         std::function<void()> onDone, QWidget* parent)
    : QDialog(parent), m_category(category), m_deps(dependencies), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("categoryEditorSheet"));
    setWindowModality(Qt::WindowModal);
    const QString heading = category ? QStringLiteral("Edit Category") : QStringLiteral("New Category");
    setWindowTitle(heading);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    SheetParts::addHeading(column, heading, this);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Work"));
    PlaceholderToolTip::install(m_name);
    column->addWidget(new LabeledField(QStringLiteral("Name"), m_name, this));

    m_grid = new ColorSwatchGrid(this);
    column->addWidget(new LabeledField(QStringLiteral("Color"), m_grid, this));

    m_error = SheetParts::makeErrorLine(this);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = SheetParts::makeButton(QStringLiteral("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm = SheetParts::makeButton(category ? QStringLiteral("Save") : QStringLiteral("Create"), true, this);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    m_colorHex = ColorSwatchGrid::defaultColor();
    if (category) {
        load();
        connect(&m_deps.persistence.viewContext(), &ViewContext::objectsDidChange, this, &CategoryEditorSheet::followCategory);
    }
    m_grid->setSelected(m_colorHex);

    connect(m_grid, &ColorSwatchGrid::colorChosen, this, [this](const QString& hex) { m_colorHex = hex; });
    connect(m_name, &QLineEdit::textChanged, this, &CategoryEditorSheet::updateConfirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &CategoryEditorSheet::save);
    LabeledField::alignColumn(this);
    updateConfirm();
    fitHeight();
}

void CategoryEditorSheet::load()
{
    m_loadedName = m_category->name().value_or(QStringLiteral("Unnamed"));
    m_name->setText(m_loadedName);
    m_loadedColorHex = m_colorHex = m_category->colorHex().value_or(ColorSwatchGrid::defaultColor());
}

void CategoryEditorSheet::followCategory(const ObjectChanges& changes)
{
    const auto touches = [this](const std::vector<ManagedObject*>& objects) {
        return std::find(objects.begin(), objects.end(), m_category) != objects.end();
    };
    if (m_category->isDeleted() || !(touches(changes.refreshed) || touches(changes.updated) || touches(changes.inserted)))
        return;
    if (m_name->text() == m_loadedName) {
        m_loadedName = m_category->name().value_or(QStringLiteral("Unnamed"));
        if (m_name->text() != m_loadedName)
            m_name->setText(m_loadedName);
    }
    if (m_colorHex == m_loadedColorHex) {
        m_loadedColorHex = m_colorHex = m_category->colorHex().value_or(ColorSwatchGrid::defaultColor());
        m_grid->setSelected(m_colorHex);
    }
}

void CategoryEditorSheet::fitHeight()
{
    SheetParts::fitHeight(this, width);
}

void CategoryEditorSheet::updateConfirm()
{
    m_confirm->setEnabled(!TextHelpers::trimmedSpaces(m_name->text()).isEmpty());
}

void CategoryEditorSheet::save()
{
    if (TextHelpers::trimmedSpaces(m_name->text()).isEmpty())
        return;
    PersistenceController& persistence = m_deps.persistence;
    const QString name = m_name->text();
    bool stored = false;
    if (m_category) {
        const auto oldName = m_category->name();
        const auto oldColor = m_category->colorHex();
        const auto oldUpdatedAt = m_category->updatedAt();
        // A missing name or colour is stored as the one the sheet showed for it.
        if (name != m_loadedName || !oldName)
            m_category->setName(name);
        if (m_colorHex != m_loadedColorHex || !oldColor)
            m_category->setColorHex(m_colorHex);
        m_category->setUpdatedAt(m_deps.clock.now());
        persistence.save();
        stored = !m_category->hasChanges();
        if (!stored) {
            // The store keeps the old values; so does the object, or a later save would write
            // what the user may yet cancel.
            m_category->setName(oldName);
            m_category->setColorHex(oldColor);
            m_category->setUpdatedAt(oldUpdatedAt);
        }
    } else {
        CategoryEntity* created = persistence.createCategory(name, m_colorHex);
        stored = created && !created->hasChanges();
        if (stored)
            m_created = created;
        else if (created)
            persistence.viewContext().deleteObject(created); // a second try must not make two
    }
    if (!stored) {
        const auto& error = persistence.syncError();
        SheetParts::showError(m_error, error ? error->localizedDescription() : QStringLiteral("The category could not be saved."),
                              width - 48);
        fitHeight();
        return;
    }
    m_error->hide();
    if (m_onDone)
        m_onDone();
    accept();
}

} // namespace quillmark
