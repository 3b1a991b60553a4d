#include "Editor/SnippetEditorView.h"

#include "Editor/AbbreviationConflict.h"
#include "Editor/CategoryMenu.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/EditorStyle.h"
#include "Editor/LabeledField.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetRichText.h"
#include "Foundation/Clock.h"
#include "Library/EditorState.h"
#include "RichText/TextDocumentBridge.h"
#include "Store/LiveFetch.h"
#include "Store/PersistenceController.h"
#include "Widgets/Prompter.h"
#include "Widgets/SymbolIcon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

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

// A frame with rounded corners and a faint outline around a body view.
class BodyFrame final : public QFrame {
public:
    explicit BodyFrame(QWidget* content, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("bodyFrame"));
        QColor outline = EditorStyle::secondary(palette());
        outline.setAlphaF(0.25);
        setStyleSheet(QStringLiteral("#bodyFrame { border: 1px solid %1; border-radius: 8px; background: %2; }")
                          .arg(outline.name(QColor::HexArgb), palette().color(QPalette::Base).name()));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(content);
    }
};

} // namespace

QString SnippetEditorView::modeRawValue(ContentMode mode)
{
    return mode == ContentMode::plain ? QStringLiteral("Plain Text") : QStringLiteral("Rich Text");
}

std::optional<SnippetEditorView::ContentMode> SnippetEditorView::modeFromRawValue(const QString& raw)
{
    for (ContentMode mode : {ContentMode::plain, ContentMode::rich}) {
        if (raw == modeRawValue(mode))
            return mode;
    }
    return std::nullopt;
}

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

    // Every category and every snippet, those in "Recently Deleted" included.
    FetchRequest<CategoryEntity> categories;
    categories.sortDescriptors = {SortDescriptor<CategoryEntity>::by(&CategoryEntity::sortOrder, true)};
    m_categories = std::make_unique<LiveFetch<CategoryEntity>>(context, std::move(categories));
    FetchRequest<SnippetEntity> snippets;
    snippets.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::updatedAt, false)};
    m_allSnippets = std::make_unique<LiveFetch<SnippetEntity>>(context, std::move(snippets));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildHeader());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QColor line = EditorStyle::secondary(palette());
    line.setAlphaF(0.25);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(line.name(QColor::HexArgb)));
    layout->addWidget(divider);
    layout->addWidget(buildBody(), 1);

    connect(m_categories.get(), &LiveFetchBase::resultsChanged, this, &SnippetEditorView::rebuildCategoryMenu);
    connect(m_allSnippets.get(), &LiveFetchBase::resultsChanged, this, &SnippetEditorView::updateConflict);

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
    const QIcon trash = SymbolIcon::icon(QStringLiteral("trash"));
    if (trash.isNull())
        m_deleteButton->setText(QStringLiteral("Delete"));
    else
        m_deleteButton->setIcon(trash);
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setToolTip(QStringLiteral("Delete Snippet"));
    m_deleteButton->setAccessibleName(QStringLiteral("Delete snippet"));
    m_deleteButton->setAccessibleDescription(QStringLiteral("Permanently deletes this snippet. Cannot be undone."));
    connect(m_deleteButton, &QToolButton::clicked, this, &SnippetEditorView::requestDelete);

    m_saveButton = new QPushButton(QStringLiteral("Save"), bar);
    m_saveButton->setObjectName(QStringLiteral("saveSnippetButton"));
    m_saveButton->setAccessibleName(QStringLiteral("Save snippet"));
    m_saveButton->setAutoDefault(false);
    m_saveButton->setGraphicsEffect(new QGraphicsOpacityEffect(m_saveButton));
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
    m_caption = EditorStyle::plainLabel(QString(), abbreviationColumn);
    m_caption->setObjectName(QStringLiteral("abbreviationCaption"));
    m_caption->setFont(EditorStyle::font(EditorStyle::Font::caption, font()));
    EditorStyle::setTextColor(m_caption, EditorStyle::secondary(palette()));
    abbreviationRow->addWidget(m_abbreviation, 1);
    abbreviationRow->addWidget(m_caption);
    column->addLayout(abbreviationRow);
    m_conflictRow = new ConflictWarningRow(abbreviationColumn);
    column->addWidget(m_conflictRow);
    rows->addWidget(new LabeledField(QStringLiteral("Abbreviation"), abbreviationColumn, header));
    connect(m_abbreviation, &QLineEdit::textEdited, this, [this] { setDirty(true); });
    connect(m_abbreviation, &QLineEdit::textChanged, this, [this] {
        updateCaption();
        updateConflict();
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
    return header;
}

QWidget* SnippetEditorView::buildBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("editorBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    // The control row. The macro, AI and preview controls join it at its trailing end.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    auto* heading = EditorStyle::plainLabel(QStringLiteral("Content"), body);
    heading->setFont(EditorStyle::font(EditorStyle::Font::headline, font()));
    controls->addWidget(heading);
    controls->addStretch(1);
    auto* modePicker = new QWidget(body);
    modePicker->setObjectName(QStringLiteral("modePicker"));
    modePicker->setAccessibleName(QStringLiteral("Mode"));
    modePicker->setFixedWidth(200);
    auto* segments = new QHBoxLayout(modePicker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modeGroup = new QButtonGroup(modePicker);
    m_modeGroup->setExclusive(true);
    // The segments carry their symbols only when the icon theme has both, so they stay alike.
    const QIcon plainIcon = SymbolIcon::icon(QStringLiteral("text.alignleft"));
    const QIcon richIcon = SymbolIcon::icon(QStringLiteral("textformat"));
    const bool withIcons = !plainIcon.isNull() && !richIcon.isNull();
    for (ContentMode mode : {ContentMode::plain, ContentMode::rich}) {
        auto* segment = new QToolButton(modePicker);
        segment->setObjectName(mode == ContentMode::plain ? QStringLiteral("plainModeButton") : QStringLiteral("richModeButton"));
        segment->setText(modeRawValue(mode));
        if (withIcons) {
            segment->setIcon(mode == ContentMode::plain ? plainIcon : richIcon);
            segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_modeGroup->addButton(segment, int(mode));
        segments->addWidget(segment);
    }
    controls->addWidget(modePicker);
    column->addLayout(controls);
    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (ContentMode(id) != m_contentMode)
            setContentMode(ContentMode(id));
    });

    m_bodyStack = new QStackedWidget(body);
    m_plainView = new PlainTextView(body);
    m_bodyStack->addWidget(new BodyFrame(m_plainView, m_bodyStack));
    // Shows the rich body as it is stored until rich editing arrives; nothing here changes it.
    m_richView = new QTextEdit(body);
    m_richView->setObjectName(QStringLiteral("richTextView"));
    m_richView->setReadOnly(true);
    m_richView->setFrameShape(QFrame::NoFrame);
    m_richView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_bodyStack->addWidget(new BodyFrame(m_richView, m_bodyStack));
    column->addWidget(m_bodyStack, 1);
    connect(m_plainView, &PlainTextView::textEdited, this, [this] { setDirty(true); });
    return body;
}

QString SnippetEditorView::plainText() const
{
    return m_plainView->text();
}

QAbstractButton* SnippetEditorView::modeButton(ContentMode mode) const
{
    return m_modeGroup->button(int(mode));
}

void SnippetEditorView::setContentMode(ContentMode mode)
{
    const bool changed = mode != m_contentMode;
    m_contentMode = mode;
    showMode();
    if (changed)
        setDirty(true);
}

void SnippetEditorView::showMode()
{
    if (QAbstractButton* button = m_modeGroup->button(int(m_contentMode)))
        button->setChecked(true);
    m_bodyStack->setCurrentIndex(m_contentMode == ContentMode::plain ? 0 : 1);
}

void SnippetEditorView::showRichText()
{
    TextDocumentBridge::fill(*m_richView->document(), m_richText);
}

void SnippetEditorView::loadFromSnippet()
{
    m_title->setText(m_snippet->title().value_or(QString()));
    m_abbreviation->setText(m_snippet->abbreviation().value_or(QString()));
    m_selectedCategory = m_snippet->category();
    rebuildCategoryMenu();
    std::optional<AttributedText> rich = m_snippet->isRichText() ? SnippetRichText::attributedText(*m_snippet) : std::nullopt;
    if (rich) {
        m_contentMode = ContentMode::rich;
        m_richText = std::move(*rich);
        m_richTextIsStored = true;
        m_plainView->setText(m_richText.string());
        showRichText();
    } else {
        // A rich snippet whose RTF is missing or unreadable opens as the plain text it stored.
        m_contentMode = ContentMode::plain;
        m_plainView->setText(m_snippet->expandedText().value_or(QString()));
    }
    showMode();
    updateCaption();
    updateConflict();
    setDirty(false);
}

void SnippetEditorView::save()
{
    SnippetEntity& snippet = *m_snippet;
    const StoredFields before = StoredFields::of(snippet);
    const QString title = m_title->text();
    snippet.setTitle(title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    snippet.setAbbreviation(m_abbreviation->text());
    snippet.setCategory(m_selectedCategory);
    const QDateTime now = m_deps.clock.now();
    snippet.setUpdatedAt(now);
    if (m_contentMode == ContentMode::plain) {
        snippet.setExpandedText(m_plainView->text());
        snippet.setExpandedTextRTF(std::nullopt);
    } else if (!m_richTextIsStored) {
        SnippetRichText::setRichText(snippet, m_richText, m_deps.clock.now());
    }
    snippet.setIsRichText(m_contentMode == ContentMode::rich);
    snippet.setIsCodeSnippet(false);
    m_deps.persistence.save();
    if (snippet.hasChanges()) {
        // Refused by the store (the reason is in the controller's syncError): the edits stay in
        // the pane, unsaved, and the object keeps what the store holds.
        before.restore(snippet);
        setDirty(true);
        return;
    }
    setDirty(false);
}

void SnippetEditorView::requestDelete()
{
    Prompter::show(window(), {.title = QStringLiteral("Delete this snippet?"),
                              .message = QStringLiteral("This action cannot be undone."),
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
    auto* effect = static_cast<QGraphicsOpacityEffect*>(m_saveButton->graphicsEffect());
    effect->setOpacity(m_isDirty ? 1.0 : 0.4);
    EditorStyle::setTextColor(m_saveButton, m_isDirty ? EditorStyle::accent(palette()) : EditorStyle::secondary(palette()));
    m_saveButton->setAccessibleDescription(m_isDirty ? QStringLiteral("Saves all changes to this snippet")
                                                     : QStringLiteral("No unsaved changes"));
}

void SnippetEditorView::updateCaption()
{
    const QString abbreviation = m_abbreviation->text();
    m_caption->setVisible(!abbreviation.isEmpty());
    m_caption->setText(QStringLiteral("Types \"") + abbreviation + QStringLiteral("\" \u2192 expands"));
}

void SnippetEditorView::updateConflict()
{
    m_conflictRow->setConflict(AbbreviationConflict::find(m_abbreviation->text(), m_allSnippets->results(), m_snippet));
}

void SnippetEditorView::rebuildCategoryMenu()
{
    CategoryMenu::fill(m_category, m_categories->results(), m_selectedCategory, true);
}

} // namespace quillmark
