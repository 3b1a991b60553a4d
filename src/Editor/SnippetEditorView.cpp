#include "Editor/SnippetEditorView.h"

#include "Editor/AbbreviationConflict.h"
#include "Editor/CategoryMenu.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/EditorBody.h"
#include "Editor/EditorStyle.h"
#include "Editor/LabeledField.h"
#include "Editor/RichEditorPane.h"
#include "Editor/SheetParts.h"
#include "Editor/SnippetLimitMessage.h"
#include "Editor/SnippetRichText.h"
#include "Foundation/Clock.h"
#include "Library/EditorState.h"
#include "Library/DeleteConfirmationText.h"
#include "Store/LiveFetch.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"
#include "Widgets/ButtonStyle.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/PlaceholderToolTip.h"
#include "Widgets/Prompter.h"
#include "Widgets/Divider.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

// The field beside the abbreviation's caption stays wide enough for this many characters.
constexpr int kAbbreviationFieldChars = 10;

// What a save writes into the stored snippet, kept so that a save the store refuses can put the
// object back as it was: the edits then live on in the pane only, and nothing unsaved is left in
// the context for some later save to write behind the user's back.
struct StoredFields {
    std::optional<QString> title;
    std::optional<QString> abbreviation;
    CategoryEntity* category;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> expandedText;
    std::optional<QByteArray> expandedTextRTF;
    bool isRichText;
    bool isCodeSnippet;

    static StoredFields of(const SnippetEntity& snippet)
    {
        return {snippet.title(),        snippet.abbreviation(),    snippet.category(),   snippet.updatedAt(),
                snippet.expandedText(), snippet.expandedTextRTF(), snippet.isRichText(), snippet.isCodeSnippet()};
    }

    void restore(SnippetEntity& snippet) const
    {
        snippet.setTitle(title);
        snippet.setAbbreviation(abbreviation);
        snippet.setCategory(category);
        snippet.setUpdatedAt(updatedAt);
        snippet.setExpandedText(expandedText);
        snippet.setExpandedTextRTF(expandedTextRTF);
        snippet.setIsRichText(isRichText);
        snippet.setIsCodeSnippet(isCodeSnippet);
    }
};

} // namespace

SnippetEditorView::SnippetEditorView(SnippetEntity* snippet, EditorState& editorState, Dependencies dependencies,
                                     std::function<void()> onDelete, std::function<void(SnippetEntity*)> onNavigateTo,
                                     QWidget* parent)
    : QWidget(parent),
      m_snippet(snippet),
      m_editorState(editorState),
      m_deps(dependencies),
      m_onDelete(std::move(onDelete)),
      m_onNavigateTo(std::move(onNavigateTo))
{
    Q_ASSERT(m_snippet);
    setObjectName(QStringLiteral("snippetEditor"));
    ViewContext* context = &m_deps.persistence.viewContext();

    // Every category and every snippet, those in "Recently Deleted" included. The snippets stay in
    // the store's order: the conflict check finds the most recently updated collision in any
    // order, and a pane opened in a library of 100,000 should not sort them first.
    FetchRequest<CategoryEntity> categories;
    categories.sortDescriptors = {SortDescriptor<CategoryEntity>::by(&CategoryEntity::sortOrder, true)};
    m_categories = std::make_unique<LiveFetch<CategoryEntity>>(context, std::move(categories));
    m_allSnippets = std::make_unique<LiveFetch<SnippetEntity>>(context, SnippetEntity::fetchRequest());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    // Under the Save button it answers for.
    m_saveError = SheetParts::makeErrorLine(this);
    m_saveError->setObjectName(QStringLiteral("saveErrorLine"));
    m_saveError->setContentsMargins(24, 8, 24, 0);
    layout->addWidget(m_saveError);
    layout->addWidget(buildHeader());
    layout->addWidget(makeDivider(this));
    layout->addWidget(buildBody(), 1);
    // Under the text it is about, at the body area's margins.
    m_bodyLimit = SheetParts::makeErrorLine(this);
    m_bodyLimit->setObjectName(QStringLiteral("bodyLimitLine"));
    m_bodyLimit->setContentsMargins(24, 0, 24, 12);
    layout->addWidget(m_bodyLimit);

    connect(m_categories.get(), &LiveFetchBase::resultsChanged, this, &SnippetEditorView::rebuildCategoryMenu);
    connect(m_allSnippets.get(), &LiveFetchBase::resultsChanged, this, &SnippetEditorView::updateConflict);
    connect(context, &ViewContext::objectsDidChange, this, &SnippetEditorView::followStoredSnippet);

    loadFromSnippet();
    m_editorState.setSaveAction(this, [this] { save(); });
    m_editorState.setDirty(false);
    // Whatever reacted to the loading on its way through the event loop counts as no edit.
    QTimer::singleShot(0, this, [this] { setDirty(false); });
}

SnippetEditorView::~SnippetEditorView() = default;

QWidget* SnippetEditorView::buildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("editorToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 0);
    row->setSpacing(8);
    row->addStretch(1);

    m_deleteButton = new QToolButton(bar);
    m_deleteButton->setObjectName(QStringLiteral("deleteSnippetButton"));
    if (!EditorStyle::setSymbolIcon(m_deleteButton, QStringLiteral("trash"), EditorStyle::buttonText))
        m_deleteButton->setText(QStringLiteral("Delete"));
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setToolTip(QStringLiteral("Delete Snippet"));
    m_deleteButton->setAccessibleName(QStringLiteral("Delete snippet"));
    m_deleteButton->setAccessibleDescription(QStringLiteral("Moves this snippet to Recently Deleted."));
    connect(m_deleteButton, &QToolButton::clicked, this, &SnippetEditorView::requestDelete);

    m_saveButton = new QPushButton(QStringLiteral("Save"), bar);
    m_saveButton->setObjectName(QStringLiteral("saveSnippetButton"));
    m_saveButton->setAccessibleName(QStringLiteral("Save snippet"));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &SnippetEditorView::save);

    row->addWidget(m_deleteButton);
    row->addWidget(m_saveButton);

    // Anywhere in the window, as long as this pane is the one shown.
    auto* shortcut = new QShortcut(QKeySequence::Save, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &SnippetEditorView::save);
    return bar;
}

QWidget* SnippetEditorView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("editorHeader"));
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(14);

    m_title = new QLineEdit(header);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("e.g. Monthly Report Email"));
    PlaceholderToolTip::install(m_title);
    rows->addWidget(new LabeledField(QStringLiteral("Title"), m_title, header));
    connect(m_title, &QLineEdit::textEdited, this, [this] { setDirty(true); });

    auto* abbreviationColumn = new QWidget(header);
    auto* column = new QVBoxLayout(abbreviationColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* abbreviationRow = new QHBoxLayout;
    abbreviationRow->setSpacing(8);
    m_abbreviation = new QLineEdit(abbreviationColumn);
    m_abbreviation->setObjectName(QStringLiteral("abbreviationField"));
    m_abbreviation->setPlaceholderText(QStringLiteral("e.g. mre"));
    m_abbreviation->setFont(EditorStyle::font(EditorStyle::Font::monospacedBody, font()));
    PlaceholderToolTip::install(m_abbreviation);
    // The caption beside it gives way first: it shortens (whole in its tool tip) before the field
    // gets too narrow for an abbreviation.
    m_abbreviation->setMinimumWidth(QFontMetrics(m_abbreviation->font()).horizontalAdvance(QString(kAbbreviationFieldChars, QLatin1Char('m'))));
    m_caption = new MiddleElidedLabel(abbreviationColumn);
    m_caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_caption->setObjectName(QStringLiteral("abbreviationCaption"));
    m_caption->setFont(EditorStyle::font(EditorStyle::Font::caption, font()));
    EditorStyle::setTextColor(m_caption, EditorStyle::secondary);
    abbreviationRow->addWidget(m_abbreviation, 1);
    abbreviationRow->addWidget(m_caption);
    column->addLayout(abbreviationRow);
    m_conflictRow = new ConflictWarningRow(abbreviationColumn);
    column->addWidget(m_conflictRow);
    m_abbreviationLimit = SheetParts::makeErrorLine(abbreviationColumn);
    m_abbreviationLimit->setObjectName(QStringLiteral("abbreviationLimitLine"));
    column->addWidget(m_abbreviationLimit);
    rows->addWidget(new LabeledField(QStringLiteral("Abbreviation"), abbreviationColumn, header));
    connect(m_abbreviation, &QLineEdit::textEdited, this, [this] { setDirty(true); });
    connect(m_abbreviation, &QLineEdit::textChanged, this, [this] {
        updateCaption();
        updateConflict();
        updateLimits();
    });
    connect(m_conflictRow, &ConflictWarningRow::goToSnippet, this, [this](SnippetEntity* other) {
        if (m_onNavigateTo)
            m_onNavigateTo(other);
    });

    auto* categoryHolder = new QWidget(header);
    auto* categoryRow = new QHBoxLayout(categoryHolder);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    m_category = new QComboBox(categoryHolder);
    m_category->setObjectName(QStringLiteral("categoryMenu"));
    m_category->setAccessibleName(QStringLiteral("Category"));
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_category->setMinimumWidth(160);
    categoryRow->addWidget(m_category);
    categoryRow->addStretch(1);
    rows->addWidget(new LabeledField(QStringLiteral("Category"), categoryHolder, header));
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        CategoryEntity* chosen = CategoryMenu::categoryAt(m_category, index);
        if (chosen == m_selectedCategory)
            return;
        m_selectedCategory = chosen;
        setDirty(true);
    });
    LabeledField::alignColumn(header);
    return header;
}

QWidget* SnippetEditorView::buildBody()
{
    m_body = new EditorBody({m_deps.ai, m_deps.macros, [this] { return nestableAbbreviations(); }, m_deps.openUrl}, this);
    connect(m_body, &EditorBody::edited, this, [this] {
        setDirty(true);
        updateLimits();
    });
    setFocusProxy(m_body);
    return m_body;
}

QStringList SnippetEditorView::nestableAbbreviations() const
{
    // A snippet in "Recently Deleted" expands nowhere, so it is not offered for nesting either.
    // Newest first, as the picker lists them.
    FetchRequest<SnippetEntity> newestFirst;
    newestFirst.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::updatedAt, false)};
    QStringList abbreviations;
    for (const SnippetEntity* snippet : m_deps.persistence.viewContext().fetch(newestFirst)) {
        if (!snippet->trashedAt() && snippet->abbreviation())
            abbreviations << *snippet->abbreviation();
    }
    return abbreviations;
}

SnippetEditorView::ContentMode SnippetEditorView::contentMode() const
{
    return m_body->contentMode();
}

QString SnippetEditorView::plainText() const
{
    return m_body->plainText();
}

const AttributedText& SnippetEditorView::richText() const
{
    return m_body->richText();
}

PlainTextView* SnippetEditorView::plainTextView() const
{
    return m_body->plainTextView();
}

FormattableTextView* SnippetEditorView::richTextView() const
{
    return m_body->richEditorPane()->textView();
}

QAbstractButton* SnippetEditorView::modeButton(ContentMode mode) const
{
    return m_body->modeButton(mode);
}

void SnippetEditorView::setContentMode(ContentMode mode)
{
    m_body->setContentMode(mode);
}

void SnippetEditorView::loadFromSnippet()
{
    m_loaded.title = m_snippet->title().value_or(QString());
    m_title->setText(m_loaded.title);
    m_loaded.abbreviation = m_snippet->abbreviation().value_or(QString());
    m_abbreviation->setText(m_loaded.abbreviation);
    m_selectedCategory = m_loaded.category = m_snippet->category();
    rebuildCategoryMenu();
    loadBody();
    updateCaption();
    updateConflict();
    updateLimits();
    setDirty(false);
}

void SnippetEditorView::loadBody()
{
    std::optional<AttributedText> rich = m_snippet->isRichText() ? SnippetRichText::attributedText(*m_snippet) : std::nullopt;
    if (rich) {
        m_loaded.mode = ContentMode::rich;
        m_loaded.plainText = rich->string();
        m_loaded.richText = rich;
        m_loaded.bodyNeedsRewrite = false;
        m_body->load(ContentMode::rich, rich->string(), rich);
    } else {
        // A rich snippet whose RTF is missing or unreadable opens as the plain text it stored.
        m_loaded.mode = ContentMode::plain;
        m_loaded.plainText = m_snippet->expandedText().value_or(QString());
        m_loaded.richText.reset();
        m_loaded.bodyNeedsRewrite = m_snippet->isRichText();
        m_body->load(ContentMode::plain, m_loaded.plainText, std::nullopt);
    }
}

bool SnippetEditorView::bodyEdited() const
{
    const ContentMode mode = m_body->contentMode();
    if (mode != m_loaded.mode)
        return true;
    if (mode == ContentMode::plain)
        return m_body->plainText() != m_loaded.plainText;
    return !m_loaded.richText || *m_loaded.richText != m_body->richText();
}

void SnippetEditorView::followStoredSnippet(const ObjectChanges& changes)
{
    const auto touches = [this](const std::vector<ManagedObject*>& objects) {
        return std::find(objects.begin(), objects.end(), m_snippet) != objects.end();
    };
    if (m_snippet->isDeleted() || !(touches(changes.refreshed) || touches(changes.updated) || touches(changes.inserted)))
        return;
    // Each field without an edit takes what is stored now; the user's edits stay as typed.
    if (m_title->text() == m_loaded.title) {
        m_loaded.title = m_snippet->title().value_or(QString());
        if (m_title->text() != m_loaded.title)
            m_title->setText(m_loaded.title);
    }
    if (m_abbreviation->text() == m_loaded.abbreviation) {
        m_loaded.abbreviation = m_snippet->abbreviation().value_or(QString());
        if (m_abbreviation->text() != m_loaded.abbreviation)
            m_abbreviation->setText(m_loaded.abbreviation);
    }
    if (m_selectedCategory == m_loaded.category && m_snippet->category() != m_loaded.category) {
        m_selectedCategory = m_loaded.category = m_snippet->category();
        rebuildCategoryMenu();
    }
    if (!bodyEdited()) {
        const Loaded before = m_loaded;
        const std::optional<AttributedText> rich = m_snippet->isRichText() ? SnippetRichText::attributedText(*m_snippet) : std::nullopt;
        const bool same = rich ? (before.mode == ContentMode::rich && before.richText == rich)
                               : (before.mode == ContentMode::plain && before.plainText == m_snippet->expandedText().value_or(QString()));
        // Loading again moves the caret; a body that did not change keeps it where the user left it.
        if (!same)
            loadBody();
    }
}

void SnippetEditorView::save()
{
    // What the library's own backup would not bring back is not stored: the pane keeps the edits
    // and says why at the field.
    m_saveError->hide();
    if (!updateLimits())
        return;
    SnippetEntity& snippet = *m_snippet;
    const StoredFields before = StoredFields::of(snippet);
    const QString title = m_title->text();
    const bool titleEdited = title != m_loaded.title;
    const bool abbreviationEdited = m_abbreviation->text() != m_loaded.abbreviation;
    const bool categoryEdited = m_selectedCategory != m_loaded.category;
    const bool bodyChanged = bodyEdited() || m_loaded.bodyNeedsRewrite;
    if (titleEdited)
        snippet.setTitle(title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    if (abbreviationEdited)
        snippet.setAbbreviation(m_abbreviation->text());
    if (categoryEdited)
        snippet.setCategory(m_selectedCategory);
    const QDateTime now = m_deps.clock.now();
    snippet.setUpdatedAt(now);
    const ContentMode mode = m_body->contentMode();
    if (bodyChanged) {
        if (mode == ContentMode::plain) {
            snippet.setExpandedText(m_body->plainText());
            snippet.setExpandedTextRTF(std::nullopt);
        } else {
            SnippetRichText::setRichText(snippet, m_body->richText(), m_deps.clock.now());
            // The formatting's size is known only once it is written.
            if (const auto tooLarge = SnippetLimitMessage::forRichBody(snippet.expandedTextRTF().value_or(QByteArray()).size())) {
                before.restore(snippet);
                m_bodyLimit->setText(*tooLarge);
                m_bodyLimit->show();
                return;
            }
        }
        snippet.setIsRichText(mode == ContentMode::rich);
        snippet.setIsCodeSnippet(false);
    }
    m_deps.persistence.save();
    if (snippet.hasChanges()) {
        // Refused by the store: the edits stay in the pane, unsaved, with the store's reason, and
        // the object keeps what the store holds.
        before.restore(snippet);
        const auto& error = m_deps.persistence.syncError();
        m_saveError->setText(error ? error->localizedDescription() : QStringLiteral("The snippet could not be saved."));
        m_saveError->show();
        setDirty(true);
        return;
    }
    m_loaded.title = title;
    m_loaded.abbreviation = m_abbreviation->text();
    m_loaded.category = m_selectedCategory;
    if (bodyChanged) {
        m_loaded.mode = mode;
        m_loaded.plainText = m_body->plainText();
        m_loaded.richText = mode == ContentMode::rich ? std::optional<AttributedText>(m_body->richText()) : std::nullopt;
        m_loaded.bodyNeedsRewrite = false;
    }
    setDirty(false);
}

void SnippetEditorView::requestDelete()
{
    Prompter::show(window(), {.title = QStringLiteral("Delete this snippet?"),
                              .message = DeleteConfirmationText::restorableFromTrash(),
                              .buttons = {{QStringLiteral("Delete"), Prompter::Role::Destructive,
                                           [self = QPointer<SnippetEditorView>(this)] {
                                               if (self && self->m_onDelete)
                                                   self->m_onDelete();
                                           }},
                                          {Prompter::cancelText(), Prompter::Role::Cancel, {}}}});
}

void SnippetEditorView::setDirty(bool dirty)
{
    m_isDirty = dirty;
    m_editorState.setDirty(dirty);
    updateSaveButton();
}

void SnippetEditorView::updateSaveButton()
{
    // Save works with no edits too, so it never looks disabled: without edits it is an ordinary
    // button, with edits its label takes the accent, toned to read on the button's face.
    ButtonStyle::setLabelColor(m_saveButton, m_isDirty ? EditorStyle::accent : EditorStyle::buttonText);
    m_saveButton->setAccessibleDescription(m_isDirty ? QStringLiteral("Saves all changes to this snippet")
                                                     : QStringLiteral("No unsaved changes"));
}

void SnippetEditorView::updateCaption()
{
    const QString abbreviation = m_abbreviation->text();
    // An abbreviation that cannot be stored expands nowhere: its reason stands under the field
    // instead.
    m_caption->setVisible(!abbreviation.isEmpty() && !SnippetLimitMessage::forAbbreviation(abbreviation));
    m_caption->setFullText(QStringLiteral("Types \"") + abbreviation + QStringLiteral("\" \u2192 expands"));
}

void SnippetEditorView::updateConflict()
{
    m_conflictRow->setConflict(AbbreviationConflict::find(m_abbreviation->text(), m_allSnippets->results(), m_snippet));
}

bool SnippetEditorView::updateLimits()
{
    const auto abbreviation = SnippetLimitMessage::forAbbreviation(m_abbreviation->text());
    m_abbreviationLimit->setText(abbreviation.value_or(QString()));
    m_abbreviationLimit->setVisible(abbreviation.has_value());
    const auto body = SnippetLimitMessage::forBody(m_body->contentMode() == ContentMode::plain ? m_body->plainText()
                                                                                                : m_body->richText().string());
    m_bodyLimit->setText(body.value_or(QString()));
    m_bodyLimit->setVisible(body.has_value());
    return !abbreviation && !body;
}

void SnippetEditorView::rebuildCategoryMenu()
{
    CategoryMenu::fill(m_category, m_categories->results(), m_selectedCategory, true);
}

} // namespace quillmark
