#include "Library/ContentView.h"

#include "Foundation/Clock.h"
#include "Foundation/NotificationCenter.h"
#include "Library/BulkEditPanel.h"
#include "Library/ContentViewModel.h"
#include "Library/DeleteConfirmationText.h"
#include "Library/LibraryKeys.h"
#include "Library/SidebarView.h"
#include "Library/SnippetListView.h"
#include "Library/TrashBulkActionPanel.h"
#include "Library/TrashCategoryDetailView.h"
#include "Library/TrashListView.h"
#include "Library/TrashSnippetDetailView.h"
#include "Library/UnopenedLibraryText.h"
#include "Library/UnopenedLibraryView.h"
#include "Settings/SettingsNavView.h"
#include "Store/PersistenceController.h"
#include "Widgets/EmptyStateView.h"
#include "Widgets/NoticeBanner.h"
#include "Widgets/Prompter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QAction>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

QWidget* column(QWidget* parent, const QString& name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    TextStyle::apply(label, TextStyle::Style::body, TextStyle::Tone::secondary);
    return label;
}

} // namespace

ContentView::ContentView(QWidget* parent, Dependencies dependencies) : QWidget(parent), m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("contentView"));
    m_viewModel = std::make_unique<ContentViewModel>(ContentViewModel::Dependencies{
        m_deps.persistence.viewContext(), m_deps.persistence, m_deps.clock, m_deps.preferences, m_deps.scheduler});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(m_toolbar);
    buildColumns();
    layout->addWidget(m_splitter, 1);

    ContentViewModel& vm = *m_viewModel;
    connect(&vm, &ContentViewModel::navigationChanged, this, &ContentView::updateColumns);
    // "+" acts only while there is a library to add to.
    auto enableCreation = [this] { m_newSnippetButton->setEnabled(m_viewModel->isLibraryOpen()); };
    enableCreation();
    connect(&vm, &ContentViewModel::navigationChanged, this, enableCreation);
    connect(&vm, &ContentViewModel::trashSelectionChanged, this, [this] {
        m_trashList->setSelection(m_viewModel->trashSelection());
        updateDetail();
    });
    connect(&vm, &ContentViewModel::categoriesChanged, this, [this] {
        if (auto* panel = qobject_cast<BulkEditPanel*>(m_bulkPanelContent.data()))
            panel->setCategories(m_viewModel->categories());
    });
    // A trash item restored, deleted or purged elsewhere changes what its detail can show.
    connect(&m_deps.persistence.viewContext(), &ViewContext::objectsDidChange, this, &ContentView::updateDetail);
    connect(&vm, &ContentViewModel::filteredSnippetsChanged, this, [this] {
        m_snippetList->setSnippets(m_viewModel->filteredSnippets());
        updateWindowTitle();
    });
    connect(&vm, &ContentViewModel::listSelectionChanged, this, [this] {
        m_snippetList->setSelection(m_viewModel->listSelection());
        updateDetail();
    });
    connect(&vm, &ContentViewModel::presentationChanged, this, &ContentView::updatePresentation);

    m_deps.notifications.addObserver(LibraryKeys::openSettingsPanel, this, [this] {
        // Only a window on screen answers; a post while it is closed changes nothing.
        if (isVisible())
            m_viewModel->openSettingsPanelReceived();
    });

    m_snippetList->setSnippets(vm.filteredSnippets());
    if (!m_deps.preferencesSetAsidePath.isEmpty())
        addNotice(UnopenedLibraryText::preferencesSetAside(m_deps.preferencesSetAsidePath));
    updateColumns();
}

ContentView::~ContentView()
{
    // Alerts and sheets live on the window and call back into this view: they go first. Then the
    // columns, whose lists still report to the view-model while they are taken down.
    for (QDialog* open : {static_cast<QDialog*>(m_unsavedAlert.data()), static_cast<QDialog*>(m_deleteCategoryAlert.data()),
                          static_cast<QDialog*>(m_deleteSnippetsAlert.data()), m_newSnippetSheet.data(), m_categorySheet.data(),
                          m_syncOnboardingSheet.data()})
        delete open;
    delete m_splitter;
    delete m_toolbar;
}

void ContentView::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("libraryToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(18, 18));
    auto* spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);

    m_searchField = new QLineEdit(m_toolbar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search snippets"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setFixedWidth(220);
    m_listTools << m_toolbar->addWidget(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) { m_viewModel->setSearchText(text); });

    m_newSnippetButton = new QToolButton(m_toolbar);
    m_newSnippetButton->setObjectName(QStringLiteral("newSnippetButton"));
    const QIcon plus = SymbolIcon::icon(QStringLiteral("plus"));
    if (plus.isNull())
        m_newSnippetButton->setText(QStringLiteral("+"));
    else
        m_newSnippetButton->setIcon(plus);
    m_newSnippetButton->setToolTip(QStringLiteral("New Snippet"));
    m_newSnippetButton->setAccessibleName(QStringLiteral("New Snippet"));
    m_newSnippetButton->setAutoRaise(true);
    m_listTools << m_toolbar->addWidget(m_newSnippetButton);
    connect(m_newSnippetButton, &QToolButton::clicked, this, [this] { m_viewModel->showNewSnippet(); });
    // The row keeps its height while its tools are away, so the columns below never move up and
    // down as the user goes between the list, Recently Deleted and the settings.
    m_toolbar->setFixedHeight(m_toolbar->sizeHint().height());
}

void ContentView::buildColumns()
{
    ContentViewModel& vm = *m_viewModel;
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("libraryColumns"));
    m_splitter->setChildrenCollapsible(false);

    // Sidebar.
    m_sidebar = new SidebarView(vm, m_splitter);
    m_sidebar->setMinimumWidth(kSidebarWidths.minimum);
    m_sidebar->setMaximumWidth(kSidebarWidths.maximum);
    m_splitter->addWidget(m_sidebar);

    // Content column.
    m_contentColumn = column(m_splitter, QStringLiteral("contentColumn"));
    m_contentStack = new QStackedWidget(m_contentColumn);
    m_contentColumn->layout()->addWidget(m_contentStack);
    m_settingsNav = new SettingsNavView(m_contentStack);
    connect(m_settingsNav, &SettingsNavView::sectionClicked, this,
            [this](SettingsSection section) { m_viewModel->setSelectedSettingsSection(section); });
    m_trashList = new TrashListView(
        m_deps.persistence, m_deps.clock,
        [this](const QSet<TrashSelection>& selection) { m_viewModel->setTrashSelection(selection); }, m_contentStack);
    m_snippetList = new SnippetListView(m_deps.persistence, m_deps.clock,
                                        {.requestSelection = [this](const QSet<SnippetEntity*>& selection) {
                                             return m_viewModel->requestListSelection(selection);
                                         },
                                         .onNew = [this] { m_viewModel->showNewSnippet(); },
                                         .onDeleteSelected = [this] { m_viewModel->requestDeleteSelected(); }},
                                        m_contentStack);
    m_contentStack->addWidget(m_settingsNav);
    m_contentStack->addWidget(m_trashList);
    m_contentStack->addWidget(m_snippetList);
    m_splitter->addWidget(m_contentColumn);

    // Detail column.
    m_detailColumn = column(m_splitter, QStringLiteral("detailColumn"));
    m_notices = column(m_detailColumn, QStringLiteral("notices"));
    m_detailColumn->layout()->addWidget(m_notices);
    m_detailStack = new QStackedWidget(m_detailColumn);
    m_detailColumn->layout()->addWidget(m_detailStack);
    m_settingsPage = column(m_detailStack, QStringLiteral("settingsPage"));
    m_settingsPlaceholder = centredLabel(QStringLiteral("Select a settings section"), m_detailStack);
    m_settingsPlaceholder->setObjectName(QStringLiteral("settingsPlaceholder"));
    m_trashDetail = column(m_detailStack, QStringLiteral("trashDetail"));
    m_trashPlaceholder = new EmptyStateView(m_detailStack);
    m_trashPlaceholder->setObjectName(QStringLiteral("trashPlaceholder"));
    m_trashPlaceholder->setContent({.symbol = QStringLiteral("trash"), .symbolSize = 48, .spinner = false,
                                    .title = QStringLiteral("Select an item to preview"),
                                    .subtitle = QStringLiteral("Items are permanently deleted after 30 days."),
                                    .buttonText = {}});
    m_bulkPanel = column(m_detailStack, QStringLiteral("bulkEditPanel"));
    m_editorHost = column(m_detailStack, QStringLiteral("editorHost"));
    m_emptyDetail = new EmptyStateView(m_detailStack);
    m_emptyDetail->setObjectName(QStringLiteral("emptyDetail"));
    m_emptyDetail->setContent({.symbol = QStringLiteral("text.cursor"), .symbolSize = 48, .spinner = false,
                               .title = QStringLiteral("Select a snippet to edit"), .subtitle = {},
                               .buttonText = QStringLiteral("New Snippet")});
    connect(m_emptyDetail, &EmptyStateView::buttonClicked, this, [this] { m_viewModel->showNewSnippet(); });
    m_unopenedLibrary = new UnopenedLibraryView({.persistence = m_deps.persistence, .openUrl = m_deps.openUrl}, m_detailStack);
    connect(m_unopenedLibrary, &UnopenedLibraryView::libraryStarted, this, [this](const QString& keptAs) {
        if (!keptAs.isEmpty())
            addNotice(UnopenedLibraryText::keptAs(keptAs));
    });
    for (QWidget* page : {m_settingsPage, static_cast<QWidget*>(m_settingsPlaceholder), m_trashDetail,
                          static_cast<QWidget*>(m_trashPlaceholder), m_bulkPanel, m_editorHost,
                          static_cast<QWidget*>(m_emptyDetail), static_cast<QWidget*>(m_unopenedLibrary)})
        m_detailStack->addWidget(page);
    m_detailColumn->setMinimumWidth(1);
    m_splitter->addWidget(m_detailColumn);

    for (int i = 0; i < m_splitter->count(); ++i)
        m_splitter->setCollapsible(i, false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    // Wider than the usual width where a larger font needs it for the sidebar's own rows.
    const int sidebar = std::clamp(m_sidebar->widthForFixedRows(), kSidebarWidths.ideal, kSidebarWidths.maximum);
    m_splitter->setSizes({sidebar, kListWidths.ideal, 1000});
}

void ContentView::applyContentWidths(const ColumnWidths& widths, bool resetToIdeal)
{
    m_contentColumn->setMinimumWidth(widths.minimum);
    m_contentColumn->setMaximumWidth(widths.maximum);
    if (!resetToIdeal)
        return;
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 3) {
        const int total = sizes[1] + sizes[2];
        sizes[1] = widths.ideal;
        sizes[2] = std::max(1, total - widths.ideal);
        m_splitter->setSizes(sizes);
    }
}

void ContentView::updateColumns()
{
    ContentViewModel& vm = *m_viewModel;
    const auto page = vm.contentPage();
    const int mode = int(page);
    const bool modeChanged = mode != m_contentMode;
    switch (page) {
    case ContentViewModel::ContentPage::settingsNav:
        m_contentStack->setCurrentWidget(m_settingsNav);
        if (modeChanged)
            applyContentWidths(kSettingsListWidths, m_contentMode != -1);
        break;
    case ContentViewModel::ContentPage::trashList:
        m_contentStack->setCurrentWidget(m_trashList);
        if (modeChanged)
            applyContentWidths(kListWidths, m_contentMode == int(ContentViewModel::ContentPage::settingsNav));
        break;
    case ContentViewModel::ContentPage::snippetList:
        m_contentStack->setCurrentWidget(m_snippetList);
        if (modeChanged)
            applyContentWidths(kListWidths, m_contentMode == int(ContentViewModel::ContentPage::settingsNav));
        break;
    }
    const bool wasInitial = m_contentMode == -1;
    m_contentMode = mode;
    m_settingsNav->setSelected(vm.selectedSettingsSection());
    // The search field and "New Snippet" belong to the snippet list only; the search text stays.
    for (QAction* tool : std::as_const(m_listTools))
        tool->setVisible(page == ContentViewModel::ContentPage::snippetList);
    updateDetail();
    if (modeChanged && !wasInitial && vm.lastNavigationAnimated())
        animateColumns();
}

void ContentView::animateColumns()
{
    // The settings switch fades the two columns in, ease-in-out over 0.2 seconds.
    for (QWidget* target : {m_contentColumn, m_detailColumn}) {
        auto* effect = new QGraphicsOpacityEffect(target);
        target->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, target, [target] { target->setGraphicsEffect(nullptr); });
        animation->start();
    }
}

QWidget* ContentView::makeEditor(SnippetEntity* snippet)
{
    const auto& make = m_deps.editorViews.makeEditor;
    QWidget* editor = make ? make(
                                 snippet, m_viewModel->editorState(),
                                 [this, snippet] { m_viewModel->trashEditedSnippet(snippet); },
                                 [this](SnippetEntity* target) { m_viewModel->navigateToSnippet(target); }, m_editorHost)
                           : nullptr;
    if (!editor) {
        editor = new QWidget(m_editorHost);
        editor->setObjectName(QStringLiteral("editorPlaceholder"));
    }
    return editor;
}

void ContentView::updateWindowTitle()
{
    QWidget* host = window();
    if (!host || host == this)
        return;
    // While the editor is shown the window is named after the stored snippet.
    host->setWindowTitle(m_editorSnippet && m_editor ? m_editorSnippet->displayTitle() : QStringLiteral("Quillmark"));
}

void ContentView::updateDetail()
{
    ContentViewModel& vm = *m_viewModel;
    using Page = ContentViewModel::DetailPage;
    const Page page = vm.detailPage();

    // One editor per selected snippet: kept while it stays selected, replaced when another is.
    SnippetEntity* wanted = page == Page::editor ? vm.selectedSnippet() : nullptr;
    if (wanted != m_editorSnippet || (wanted && !m_editor)) {
        if (m_editor) {
            // Gone at once, so no stale editor is left to write into the shared state.
            m_editor->hide();
            delete m_editor.data();
        }
        m_editorSnippet = wanted;
        if (wanted) {
            m_editor = makeEditor(wanted);
            m_editorHost->layout()->addWidget(m_editor);
        }
    }

    // A settings page exists only while it is shown; another section gets a page of its own.
    const std::optional<SettingsSection> section =
        page == Page::settingsSection ? vm.selectedSettingsSection() : std::nullopt;
    if (section != m_settingsPageSection) {
        delete m_settingsPageContent.data();
        m_settingsPageSection = section;
        if (section && m_deps.makeSettingsPage) {
            m_settingsPageContent = m_deps.makeSettingsPage(*section, m_settingsPage);
            if (m_settingsPageContent)
                m_settingsPage->layout()->addWidget(m_settingsPageContent);
        }
    }

    updateBulkPanel(page == Page::bulkEdit);
    updateTrashDetail(page == Page::trashBulk || page == Page::trashCategory || page == Page::trashSnippet);

    updateWindowTitle();
    switch (page) {
    case Page::settingsSection:
        m_detailStack->setCurrentWidget(m_settingsPage);
        break;
    case Page::settingsPlaceholder:
        m_detailStack->setCurrentWidget(m_settingsPlaceholder);
        break;
    case Page::trashBulk:
    case Page::trashCategory:
    case Page::trashSnippet:
        m_detailStack->setCurrentWidget(m_trashDetail);
        break;
    case Page::trashPlaceholder:
        m_detailStack->setCurrentWidget(m_trashPlaceholder);
        break;
    case Page::bulkEdit:
        m_detailStack->setCurrentWidget(m_bulkPanel);
        break;
    case Page::editor:
        m_detailStack->setCurrentWidget(m_editorHost);
        break;
    case Page::empty:
        m_detailStack->setCurrentWidget(m_emptyDetail);
        break;
    case Page::libraryUnopened:
        m_unopenedLibrary->refresh();
        m_detailStack->setCurrentWidget(m_unopenedLibrary);
        break;
    }
}

void ContentView::addNotice(const QString& text)
{
    auto* notice = new NoticeBanner(text, m_notices);
    m_notices->layout()->addWidget(notice);
    notice->show();
}

QList<NoticeBanner*> ContentView::notices() const
{
    QList<NoticeBanner*> shown;
    for (NoticeBanner* notice : m_notices->findChildren<NoticeBanner*>(Qt::FindDirectChildrenOnly))
        if (!notice->isHidden())
            shown << notice;
    return shown;
}

void ContentView::replaceContent(QPointer<QWidget>& slot, QWidget* host, QWidget* next)
{
    if (slot) {
        // Later, not now: the old content may be the one whose button asked for the change.
        slot->hide();
        host->layout()->removeWidget(slot);
        slot->deleteLater();
    }
    slot = next;
    if (next)
        host->layout()->addWidget(next);
}

void ContentView::updateBulkPanel(bool shown)
{
    // The panel keeps its chosen category while it edits the same snippets, whatever redraws.
    const QSet<SnippetEntity*> selection = shown ? m_viewModel->listSelection() : QSet<SnippetEntity*>();
    if (selection == m_bulkPanelFor && (m_bulkPanelContent || !shown))
        return;
    m_bulkPanelFor = selection;
    BulkEditPanel* panel = nullptr;
    if (shown) {
        std::vector<ObjectID> snippets;
        for (SnippetEntity* snippet : selection)
            snippets.push_back(snippet->objectID());
        panel = new BulkEditPanel(std::move(snippets), m_deps.persistence, m_deps.clock,
                                  [this] { m_viewModel->bulkEditDone(); }, m_bulkPanel);
        panel->setCategories(m_viewModel->categories());
    }
    replaceContent(m_bulkPanelContent, m_bulkPanel, panel);
}

void ContentView::updateTrashDetail(bool shown)
{
    // A new view for another selection; the same one while it names the same items.
    const QSet<TrashSelection> selection = shown ? m_viewModel->trashSelection() : QSet<TrashSelection>();
    if (selection == m_trashDetailFor && (m_trashDetailContent || !shown))
        return;
    m_trashDetailFor = selection;
    QWidget* content = nullptr;
    if (shown) {
        PersistenceController& persistence = m_deps.persistence;
        ManagedObject* object = m_viewModel->trashDetailObject();
        if (selection.size() >= 2)
            content = new TrashBulkActionPanel(selection, persistence, [this] { m_viewModel->trashBulkDone(); }, m_trashDetail);
        else if (auto* category = qobject_cast<CategoryEntity*>(object))
            content = new TrashCategoryDetailView(category, persistence, m_deps.clock, m_trashDetail);
        else if (auto* snippet = qobject_cast<SnippetEntity*>(object))
            content = new TrashSnippetDetailView(snippet, persistence, m_deps.clock, m_trashDetail);
    }
    replaceContent(m_trashDetailContent, m_trashDetail, content);
}

void ContentView::updatePresentation()
{
    ContentViewModel& vm = *m_viewModel;
    QWidget* host = window();
    // A closed box lingers until its deferred deletion; only an open one counts.
    auto isOpen = [](const QPointer<QMessageBox>& box) { return box && box->isVisible(); };

    if (vm.showingUnsavedAlert() && !isOpen(m_unsavedAlert)) {
        m_unsavedAlert = Prompter::show(
            host, {.title = QStringLiteral("Unsaved Changes"),
                   .message = QStringLiteral("You have unsaved changes to this snippet. Save before leaving?"),
                   .buttons = {{QStringLiteral("Save"), Prompter::Role::Normal, [this] { m_viewModel->unsavedAlertSave(); }},
                               {QStringLiteral("Discard Changes"), Prompter::Role::Destructive,
                                [this] { m_viewModel->unsavedAlertDiscard(); }},
                               {Prompter::cancelText(), Prompter::Role::Cancel, [this] { m_viewModel->unsavedAlertCancel(); }}}});
    }
    if (vm.showingCategoryDeleteConfirm() && !isOpen(m_deleteCategoryAlert)) {
        m_deleteCategoryAlert = Prompter::show(
            host, {.title = vm.deleteCategoryTitle(),
                   .message = vm.deleteCategoryMessage(),
                   .buttons = {{QStringLiteral("Delete Category and Snippets"), Prompter::Role::Destructive,
                                [this] { m_viewModel->confirmDeleteCategory(); }},
                               {Prompter::cancelText(), Prompter::Role::Cancel, [this] { m_viewModel->cancelDeleteCategory(); }}}});
    }
    if (vm.showingDeleteSnippetsConfirm() && !isOpen(m_deleteSnippetsAlert)) {
        m_deleteSnippetsAlert = Prompter::show(
            host, {.title = vm.deleteSnippetsTitle(),
                   .message = DeleteConfirmationText::restorableFromTrash(),
                   .buttons = {{QStringLiteral("Delete"), Prompter::Role::Destructive, [this] { m_viewModel->trashSelectedSnippets(); }},
                               {Prompter::cancelText(), Prompter::Role::Cancel, [this] { m_viewModel->cancelDeleteSnippets(); }}}});
    }
    if (vm.showingNewSnippet() && !(m_newSnippetSheet && m_newSnippetSheet->isVisible())) {
        const auto& make = m_deps.editorViews.makeNewSnippetSheet;
        QDialog* sheet = make ? make(
                                    vm.selectedCategory(),
                                    [this](SnippetEntity* created) {
                                        m_viewModel->snippetCreated(created);
                                        // The body is what the user writes next; the window
                                        // hands it the keys once the sheet has gone.
                                        if (m_editor && m_editorSnippet == created)
                                            m_editor->setFocus(Qt::OtherFocusReason);
                                    },
                                    [this](SnippetEntity* target) { m_viewModel->newSheetNavigateTo(target); }, host)
                              : nullptr;
        presentSheet(sheet, m_newSnippetSheet, [this] { m_viewModel->dismissNewSnippet(); });
    }
    if (vm.showingCategoryEditor() && !(m_categorySheet && m_categorySheet->isVisible())) {
        const auto& make = m_deps.editorViews.makeCategorySheet;
        QDialog* sheet = make ? make(vm.editingCategory(), [this] { m_viewModel->categoryEditorDone(); }, host) : nullptr;
        presentSheet(sheet, m_categorySheet, [this] { m_viewModel->dismissCategoryEditor(); });
    }
    updateSyncOnboarding();
}

void ContentView::updateSyncOnboarding()
{
    ContentViewModel& vm = *m_viewModel;
    if (!vm.showingSyncOnboarding()) {
        if (m_syncOnboardingSheet) {
            // Later, not now: the sheet's own button may be what dismissed it.
            m_syncOnboardingSheet->hide();
            m_syncOnboardingSheet->deleteLater();
            m_syncOnboardingSheet = nullptr;
        }
        return;
    }
    // A sheet belongs on the window it is about: one due while the window is closed waits for it.
    if (!isVisible())
        return;
    if (m_syncOnboardingSheet) {
        // Closing the window took its sheet away; the sheet was not answered.
        if (!m_syncOnboardingSheet->isVisible())
            m_syncOnboardingSheet->open();
        return;
    }
    const auto& make = m_deps.makeSyncOnboardingSheet;
    QDialog* sheet = make ? make([this] { m_viewModel->dismissSyncOnboarding(); }, [this] { m_viewModel->showBackupSettings(); },
                                 [this](std::function<void()> relaunch) { m_viewModel->guardRelaunch(std::move(relaunch)); },
                                 window())
                          : nullptr;
    if (!sheet) {
        vm.dismissSyncOnboarding();
        return;
    }
    sheet->setWindowModality(Qt::WindowModal);
    m_syncOnboardingSheet = sheet;
    sheet->open();
}

void ContentView::presentSheet(QDialog* sheet, QPointer<QDialog>& slot, const std::function<void()>& dismissed)
{
    if (!sheet) {
        dismissed();
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [dismissed] { dismissed(); });
    slot = sheet;
    sheet->open();
}

QMessageBox* ContentView::presentedAlert() const
{
    for (const QPointer<QMessageBox>& alert : {m_unsavedAlert, m_deleteCategoryAlert, m_deleteSnippetsAlert}) {
        if (alert && alert->isVisible())
            return alert.data();
    }
    // The trash list, the panels and the unopened library's message ask their own questions.
    if (QMessageBox* alert = m_trashList->presentedAlert())
        return alert;
    if (QMessageBox* alert = m_unopenedLibrary->presentedAlert())
        return alert;
    if (auto* panel = qobject_cast<BulkEditPanel*>(m_bulkPanelContent.data()))
        return panel->presentedAlert();
    if (auto* panel = qobject_cast<TrashBulkActionPanel*>(m_trashDetailContent.data()))
        return panel->presentedAlert();
    return nullptr;
}

QWidget* ContentView::currentContentPage() const
{
    return m_contentStack->currentWidget();
}

QWidget* ContentView::currentDetailPage() const
{
    return m_detailStack->currentWidget();
}

void ContentView::requestQuit(std::function<void()> quit)
{
    if (m_viewModel->editorState().isDirty()) {
        // The question needs the window it is about.
        if (QWidget* host = window()) {
            host->show();
            host->raise();
            host->activateWindow();
        }
    }
    m_viewModel->guardQuit(std::move(quit));
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_appeared)
        return;
    m_appeared = true;
    m_viewModel->setWindowShown(true);
    m_deps.notifications.post(LibraryKeys::mainWindowAppeared);
    updateSyncOnboarding();
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_appeared)
        return;
    m_appeared = false;
    m_viewModel->setWindowShown(false);
    m_deps.notifications.post(LibraryKeys::mainWindowDisappeared);
}

} // namespace quillmark
