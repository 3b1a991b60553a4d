#include "Editor/NewSnippetSheet.h"

#include "Editor/AbbreviationConflict.h"
#include "Editor/CategoryEditorSheet.h"
#include "Editor/CategoryMenu.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/EditorStyle.h"
#include "Editor/LabeledField.h"
#include "Editor/SheetParts.h"
#include "Editor/SnippetLimitMessage.h"
#include "Foundation/Clock.h"
#include "Foundation/TextHelpers.h"
#include "Store/LiveFetch.h"
#include "Store/PersistenceController.h"
#include "Widgets/FocusRing.h"
#include "Widgets/PlaceholderToolTip.h"
#include "Widgets/SymbolGlyph.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// The borderless "plus.circle" image button, in the accent colour.
class PlusCircleButton final : public QToolButton {
public:
    explicit PlusCircleButton(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
        // The focus goes round the circle.
        setProperty(FocusRing::kRadiusProperty, 11);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = EditorStyle::accent(palette());
        if (!isEnabled())
            color.setAlphaF(0.4);
        else if (isDown())
            color = color.darker(130);
        SymbolGlyph::paint(painter, QRectF(rect()).adjusted(2, 2, -2, -2), QStringLiteral("plus.circle"), color);
    }
};

} // namespace

NewSnippetSheet::NewSnippetSheet(CategoryEntity* preselectedCategory, Dependencies dependencies,
                                 std::function<void(SnippetEntity*)> onCreated,
                                 std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent)
    : QDialog(parent),
      m_deps(dependencies),
      m_onCreated(std::move(onCreated)),
      m_onNavigateTo(std::move(onNavigateTo)),
      m_selectedCategory(preselectedCategory)
{
    setObjectName(QStringLiteral("newSnippetSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("New Snippet"));
    ViewContext* context = &m_deps.persistence.viewContext();
    FetchRequest<CategoryEntity> categories;
    categories.sortDescriptors = {SortDescriptor<CategoryEntity>::by(&CategoryEntity::sortOrder, true)};
    m_categories = std::make_unique<LiveFetch<CategoryEntity>>(context, std::move(categories));
    // In the store's order: the conflict check finds the most recently updated collision in any.
    m_allSnippets = std::make_unique<LiveFetch<SnippetEntity>>(context, SnippetEntity::fetchRequest());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    SheetParts::addHeading(column, QStringLiteral("New Snippet"), this);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("e.g. Monthly Report Email"));
    PlaceholderToolTip::install(m_title);
    column->addWidget(new LabeledField(QStringLiteral("Title"), m_title, this));

    auto* abbreviationColumn = new QWidget(this);
    auto* abbreviationLayout = new QVBoxLayout(abbreviationColumn);
    abbreviationLayout->setContentsMargins(0, 0, 0, 0);
    abbreviationLayout->setSpacing(5);
    m_abbreviation = new QLineEdit(abbreviationColumn);
    m_abbreviation->setObjectName(QStringLiteral("abbreviationField"));
    m_abbreviation->setPlaceholderText(QStringLiteral("e.g. mre"));
    PlaceholderToolTip::install(m_abbreviation);
    m_abbreviation->setFont(EditorStyle::font(EditorStyle::Font::monospacedBody, font()));
    m_conflictRow = new ConflictWarningRow(abbreviationColumn);
    m_abbreviationLimit = SheetParts::makeErrorLine(abbreviationColumn);
    m_abbreviationLimit->setObjectName(QStringLiteral("abbreviationLimitLine"));
    abbreviationLayout->addWidget(m_abbreviation);
    abbreviationLayout->addWidget(m_conflictRow);
    abbreviationLayout->addWidget(m_abbreviationLimit);
    column->addWidget(new LabeledField(QStringLiteral("Abbreviation"), abbreviationColumn, this));

    auto* categoryHolder = new QWidget(this);
    auto* categoryRow = new QHBoxLayout(categoryHolder);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(8);
    m_category = new QComboBox(categoryHolder);
    m_category->setObjectName(QStringLiteral("categoryMenu"));
    m_category->setAccessibleName(QStringLiteral("Category"));
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_category->setMinimumWidth(160);
    m_newCategory = new PlusCircleButton(categoryHolder);
    m_newCategory->setObjectName(QStringLiteral("newCategoryButton"));
    m_newCategory->setToolTip(QStringLiteral("New Category"));
    m_newCategory->setAccessibleName(QStringLiteral("New Category"));
    categoryRow->addWidget(m_category);
    categoryRow->addWidget(m_newCategory);
    categoryRow->addStretch(1);
    column->addWidget(new LabeledField(QStringLiteral("Category"), categoryHolder, this));

    m_error = SheetParts::makeErrorLine(this);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = SheetParts::makeButton(QStringLiteral("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_create = SheetParts::makeButton(QStringLiteral("Create"), true, this);
    m_create->setObjectName(QStringLiteral("createButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    rebuildCategoryMenu();
    connect(m_categories.get(), &LiveFetchBase::resultsChanged, this, &NewSnippetSheet::rebuildCategoryMenu);
    connect(m_allSnippets.get(), &LiveFetchBase::resultsChanged, this, &NewSnippetSheet::updateConflict);
    connect(m_category, &QComboBox::activated, this,
            [this](int index) { m_selectedCategory = CategoryMenu::categoryAt(m_category, index); });
    connect(m_abbreviation, &QLineEdit::textChanged, this, [this] {
        updateCreate();
        updateConflict();
    });
    connect(m_conflictRow, &ConflictWarningRow::goToSnippet, this, [this](SnippetEntity* other) {
        // Closing may end this sheet's life; what the caller needs is taken first.
        auto navigate = m_onNavigateTo;
        reject();
        if (navigate)
            navigate(other);
    });
    connect(m_newCategory, &QToolButton::clicked, this, &NewSnippetSheet::showNewCategory);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewSnippetSheet::create);
    LabeledField::alignColumn(this);
    updateCreate();
    updateConflict();
    fitHeight();
}

NewSnippetSheet::~NewSnippetSheet() = default;

CategoryEditorSheet* NewSnippetSheet::categorySheet() const
{
    return m_categorySheet;
}

void NewSnippetSheet::rebuildCategoryMenu()
{
    CategoryMenu::fill(m_category, m_categories->results(), m_selectedCategory, false);
}

void NewSnippetSheet::updateCreate()
{
    const QString abbreviation = TextHelpers::trimmedSpaces(m_abbreviation->text());
    const auto limit = SnippetLimitMessage::forAbbreviation(abbreviation);
    m_create->setEnabled(!abbreviation.isEmpty() && !limit);
    const bool wasShown = !m_abbreviationLimit->isHidden();
    m_abbreviationLimit->setText(limit.value_or(QString()));
    m_abbreviationLimit->setVisible(limit.has_value());
    if (wasShown || limit)
        fitHeight();
}

void NewSnippetSheet::updateConflict()
{
    const bool wasShown = m_conflictRow->conflict().has_value();
    m_conflictRow->setConflict(AbbreviationConflict::find(m_abbreviation->text(), m_allSnippets->results()));
    // A warning that comes, goes or wraps onto more lines changes the sheet's height.
    if (wasShown || m_conflictRow->conflict())
        fitHeight();
}

void NewSnippetSheet::fitHeight()
{
    // The width is fixed; the height follows the content, the warning row coming and going.
    SheetParts::fitHeight(this, width);
}

void NewSnippetSheet::showNewCategory()
{
    if (m_categorySheet)
        return;
    auto* sheet = new CategoryEditorSheet(nullptr, {m_deps.persistence, m_deps.clock}, {}, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_categorySheet = sheet;
    connect(sheet, &QDialog::accepted, this, [this, sheet] {
        // The category just made: with the store's numbering that is the last one in sort order,
        // and it stays the one chosen when numbers tie after permanent deletions.
        if (CategoryEntity* created = sheet->createdCategory()) {
            m_selectedCategory = created;
            rebuildCategoryMenu();
        }
    });
    sheet->open();
}

void NewSnippetSheet::create()
{
    const QString abbreviation = TextHelpers::trimmedSpaces(m_abbreviation->text());
    if (abbreviation.isEmpty() || SnippetLimitMessage::forAbbreviation(abbreviation))
        return;
    PersistenceController& persistence = m_deps.persistence;
    ViewContext& context = persistence.viewContext();
    SnippetEntity* snippet = context.insertSnippet();
    snippet->setId(QUuid::createUuid());
    snippet->setTitle(m_title->text());
    snippet->setAbbreviation(abbreviation);
    snippet->setExpandedText(QString());
    snippet->setExpandedTextRTF(std::nullopt);
    snippet->setIsRichText(false);
    snippet->setIsCodeSnippet(false);
    snippet->setCodeLanguage(std::nullopt);
    snippet->setCategory(m_selectedCategory);
    snippet->setCreatedAt(m_deps.clock.now());
    snippet->setUpdatedAt(m_deps.clock.now());
    persistence.save();
    if (snippet->hasChanges()) {
        // Not stored: take the snippet back, so that neither a second try nor some later save
        // leaves a snippet the user was told nothing about, and stay open with the reason.
        context.deleteObject(snippet);
        const auto& error = persistence.syncError();
        SheetParts::showError(m_error, error ? error->localizedDescription() : QStringLiteral("The snippet could not be saved."),
                              width - 48);
        fitHeight();
        return;
    }
    m_error->hide();
    if (m_onCreated)
        m_onCreated(snippet);
    accept();
}

} // namespace quillmark
