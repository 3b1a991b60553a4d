#include "Library/BulkEditPanel.h"

#include "Foundation/Clock.h"
#include "Foundation/TextHelpers.h"
#include "Library/CategoryColors.h"
#include "Library/DeleteConfirmationText.h"
#include "Store/PersistenceController.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/Divider.h"
#include "Widgets/Prompter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kDividerWidth = 260;
constexpr int kPickerWidth = 200;
constexpr int kDotDiameter = 8;

QFrame* divider(QWidget* parent)
{
    QFrame* line = makeDivider(parent);
    line->setFixedWidth(kDividerWidth);
    return line;
}

} // namespace

BulkEditPanel::BulkEditPanel(std::vector<ObjectID> snippets, PersistenceController& persistence, const Clock& clock,
                             std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      m_snippets(std::move(snippets)),
      m_persistence(persistence),
      m_clock(clock),
      m_onDone(std::move(onDone)),
      m_header(new QLabel(this)),
      m_picker(new QComboBox(this)),
      m_move(new QPushButton(this)),
      m_error(new QLabel(this)),
      m_delete(new QPushButton(this))
{
    setObjectName(QStringLiteral("bulkEditContent"));
    const auto count = qsizetype(m_snippets.size());
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(28);
    outer->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setVisible(SymbolIcon::showTinted(symbol, QStringLiteral("checkmark.circle"), 40,
                                              [](const QPalette& palette) { return TextStyle::color(TextStyle::Tone::secondary, palette); }));
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    m_header->setObjectName(QStringLiteral("panelHeader"));
    m_header->setTextFormat(Qt::PlainText);
    // Never the singular: the panel needs two snippets or more.
    m_header->setText(QString::number(count) + QStringLiteral(" snippets selected"));
    TextStyle::apply(m_header, TextStyle::Style::title3, TextStyle::Tone::secondary);
    header->addWidget(m_header, 0, Qt::AlignHCenter);
    outer->addLayout(header);
    outer->addWidget(divider(this), 0, Qt::AlignHCenter);

    auto* move = new QVBoxLayout;
    move->setSpacing(10);
    auto* moveTitle = new QLabel(QStringLiteral("Move to category"), this);
    TextStyle::apply(moveTitle, TextStyle::Style::subheadline, TextStyle::Tone::secondary);
    move->addWidget(moveTitle);
    m_picker->setObjectName(QStringLiteral("categoryPicker"));
    m_picker->setAccessibleName(QStringLiteral("Category"));
    m_picker->setFixedWidth(kPickerWidth);
    move->addWidget(m_picker);
    m_move->setObjectName(QStringLiteral("moveButton"));
    m_move->setText(QStringLiteral("Move ") + TextHelpers::countWithNoun(count, QStringLiteral("Snippet")));
    ButtonStyle::makeProminent(m_move);
    move->addWidget(m_move, 0, Qt::AlignLeft);
    m_error->setObjectName(QStringLiteral("errorLine"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setMaximumWidth(kDividerWidth);
    TextStyle::setTextColor(m_error, TextStyle::red, {QPalette::WindowText});
    m_error->hide();
    move->addWidget(m_error);
    auto* moveRow = new QHBoxLayout;
    moveRow->addStretch(1);
    moveRow->addLayout(move);
    moveRow->addStretch(1);
    outer->addLayout(moveRow);
    outer->addWidget(divider(this), 0, Qt::AlignHCenter);

    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setText(QStringLiteral("Delete ") + TextHelpers::countWithNoun(count, QStringLiteral("Snippet")) + QStringLiteral("…"));
    ButtonStyle::makeDestructive(m_delete);
    outer->addWidget(m_delete, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // Only the user's choice changes the target; refilling the entries never does.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_picker->itemData(index);
        m_target = value.isValid() ? std::optional<ObjectID>(value.value<ObjectID>()) : std::nullopt;
        m_error->hide();
    });
    connect(m_move, &QPushButton::clicked, this, &BulkEditPanel::moveSelected);
    connect(m_delete, &QPushButton::clicked, this, &BulkEditPanel::requestDelete);
    setCategories({});
}

BulkEditPanel::~BulkEditPanel()
{
    // The confirmation calls back into this panel: it goes with it.
    delete m_confirm.data();
}

void BulkEditPanel::setCategories(const std::vector<CategoryEntity*>& categories)
{
    std::vector<Entry> entries;
    for (CategoryEntity* category : categories)
        entries.push_back({category->objectID(), DeleteConfirmationText::categoryDisplayName(category->name()),
                           CategoryColors::color(category->colorHex(), palette())});
    // Every store change reaches here; an open menu is left alone unless its entries changed.
    if (m_picker->count() > 0 && entries == m_entries)
        return;
    m_entries = std::move(entries);

    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_picker->addItem(QStringLiteral("None"));
    int chosen = m_target ? -1 : 0;
    for (const Entry& entry : m_entries) {
        m_picker->addItem(QIcon(CategoryColors::dot(entry.color, kDotDiameter, devicePixelRatioF())), entry.name,
                          QVariant::fromValue(entry.id));
        if (m_target == entry.id)
            chosen = m_picker->count() - 1;
    }
    // A target that left the list (deleted, or in the trash) stays chosen but shows as no entry;
    // the move then refuses it rather than quietly moving the snippets somewhere else.
    m_picker->setCurrentIndex(chosen);
}

void BulkEditPanel::setTargetCategory(CategoryEntity* category)
{
    m_target = category ? std::optional<ObjectID>(category->objectID()) : std::nullopt;
    const int index = m_target ? m_picker->findData(QVariant::fromValue(*m_target)) : 0;
    m_picker->setCurrentIndex(index);
}

void BulkEditPanel::showError(const QString& message)
{
    m_error->setText(message);
    m_error->show();
}

void BulkEditPanel::moveSelected()
{
    ViewContext& context = m_persistence.viewContext();
    CategoryEntity* target = nullptr;
    if (m_target) {
        target = context.existingObject<CategoryEntity>(*m_target);
        if (!target || target->trashedAt()) {
            showError(QStringLiteral("The chosen category has been deleted. Choose another one."));
            return;
        }
    }

    struct Before {
        SnippetEntity* snippet;
        CategoryEntity* category;
        std::optional<QDateTime> updatedAt;
    };
    std::vector<Before> moved;
    for (const ObjectID& id : m_snippets) {
        SnippetEntity* snippet = context.existingObject<SnippetEntity>(id);
        // Gone or in the trash since it was selected: not the user's to move any more.
        if (!snippet || snippet->trashedAt())
            continue;
        moved.push_back({snippet, snippet->category(), snippet->updatedAt()});
        snippet->setCategory(target);
        snippet->setUpdatedAt(m_clock.now());
    }
    m_persistence.save();

    const bool stored = std::none_of(moved.begin(), moved.end(), [](const Before& b) { return b.snippet->hasChanges(); });
    if (!stored) {
        // Put the snippets back as they were, so the lists do not show a move that is not
        // stored and no later save writes it behind the user's back.
        for (const Before& before : moved) {
            before.snippet->setCategory(before.category);
            before.snippet->setUpdatedAt(before.updatedAt);
        }
        const auto& error = m_persistence.syncError();
        showError(error ? error->localizedDescription() : QStringLiteral("The snippets could not be moved."));
        return;
    }
    m_error->hide();
    if (m_onDone)
        m_onDone();
}

QMessageBox* BulkEditPanel::presentedAlert() const
{
    return m_confirm && m_confirm->isVisible() ? m_confirm.data() : nullptr;
}

void BulkEditPanel::requestDelete()
{
    if (presentedAlert())
        return;
    const auto count = qsizetype(m_snippets.size());
    const QPointer<BulkEditPanel> self(this);
    m_confirm = Prompter::show(window(), {.title = QStringLiteral("Delete ") + TextHelpers::countWithNoun(count, QStringLiteral("snippet"))
                                                   + QLatin1Char('?'),
                                          .message = DeleteConfirmationText::restorableFromTrash(),
                                          .buttons = {{QStringLiteral("Delete ") + TextHelpers::countWithNoun(count, QStringLiteral("Snippet")),
                                                       Prompter::Role::Destructive,
                                                       [self] {
                                                           if (self)
                                                               self->trashSelected();
                                                       }},
                                                      {Prompter::cancelText(), Prompter::Role::Cancel, {}}}});
}

void BulkEditPanel::trashSelected()
{
    ViewContext& context = m_persistence.viewContext();
    std::vector<SnippetEntity*> snippets;
    for (const ObjectID& id : m_snippets)
        // One already in the trash keeps its date, and with it the days it has left.
        if (SnippetEntity* snippet = context.existingObject<SnippetEntity>(id); snippet && !snippet->trashedAt())
            snippets.push_back(snippet);
    m_persistence.trashSnippets(snippets);
    if (m_onDone)
        m_onDone();
}

} // namespace quillmark
