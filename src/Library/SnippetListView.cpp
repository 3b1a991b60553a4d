#include "Library/SnippetListView.h"

#include "Library/GuardedSelectionModel.h"
#include "Library/SnippetListModel.h"
#include "Library/SnippetRowDelegate.h"
#include "Library/UnopenedLibraryText.h"
#include "Store/PersistenceController.h"
#include "Widgets/EmptyStateView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillmark {

SnippetListView::SnippetListView(PersistenceController& persistence, const Clock& clock, Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent),
      m_persistence(persistence),
      m_callbacks(std::move(callbacks)),
      m_stack(new QStackedWidget(this)),
      m_list(new QListView(m_stack)),
      m_model(new SnippetListModel(this)),
      m_empty(new EmptyStateView(m_stack))
{
    setObjectName(QStringLiteral("snippetList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_list->setObjectName(QStringLiteral("snippetListView"));
    m_list->setModel(m_model);
    m_selectionModel = new GuardedSelectionModel(m_model, m_list);
    m_list->setSelectionModel(m_selectionModel);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new SnippetRowDelegate(clock, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is as high as the next (the delegate's size reads no row's data): the list is laid
    // out from one row rather than by asking each of 100,000 for its size at every change.
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);

    m_selectionModel->setHandler([this](const QItemSelection& proposed) {
        const QSet<SnippetEntity*> wanted = snippetsOf(proposed);
        return m_callbacks.requestSelection ? m_callbacks.requestSelection(wanted) : true;
    });
    connect(m_model, &SnippetListModel::rowsReplaced, this, [this] { setSelection(m_selection); });
    connect(m_empty, &EmptyStateView::buttonClicked, this, [this] {
        if (m_callbacks.onNew)
            m_callbacks.onNew();
    });
    connect(&m_persistence, &PersistenceController::isSyncingChanged, this, &SnippetListView::updatePage);
    connect(&m_persistence, &PersistenceController::storeAvailabilityChanged, this, &SnippetListView::updatePage);
    updatePage();
}

QSet<SnippetEntity*> SnippetListView::snippetsOf(const QItemSelection& selection) const
{
    QSet<SnippetEntity*> result;
    for (const QModelIndex& index : selection.indexes()) {
        if (SnippetEntity* snippet = m_model->snippetAt(index.row()))
            result.insert(snippet);
    }
    return result;
}

void SnippetListView::setSnippets(const std::vector<SnippetEntity*>& snippets)
{
    m_model->setSnippets(snippets);
    updatePage();
}

void SnippetListView::setSelection(const QSet<SnippetEntity*>& selection)
{
    m_selection = selection;
    if (snippetsOf(m_selectionModel->selection()) == selection)
        return;
    QItemSelection rows;
    for (SnippetEntity* snippet : selection) {
        const int row = m_model->rowOf(snippet);
        if (row >= 0)
            rows.select(m_model->index(row), m_model->index(row));
    }
    m_selectionModel->applySelection(rows);
}

QSet<SnippetEntity*> SnippetListView::shownSelection() const
{
    return snippetsOf(m_selectionModel->selection());
}

bool SnippetListView::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void SnippetListView::updatePage()
{
    if (m_model->rowCount() > 0) {
        m_stack->setCurrentWidget(m_list);
        return;
    }
    if (m_persistence.openFailure()) {
        // Not "No Snippets": that would read as if they were gone.
        m_empty->setContent({.symbol = QStringLiteral("exclamationmark.triangle"), .symbolSize = 40, .spinner = false,
                             .title = UnopenedLibraryText::listTitle(), .subtitle = UnopenedLibraryText::listSubtitle(),
                             .buttonText = {}});
    } else if (m_persistence.isSyncing()) {
        m_empty->setContent({.symbol = {}, .symbolSize = 40, .spinner = true,
                             .title = QStringLiteral("Syncing the sync folder…"),
                             .subtitle = QStringLiteral("Your snippets are on their way."), .buttonText = {}});
    } else {
        m_empty->setContent({.symbol = QStringLiteral("text.badge.plus"), .symbolSize = 40, .spinner = false,
                             .title = QStringLiteral("No Snippets"), .subtitle = {},
                             .buttonText = QStringLiteral("Create Snippet")});
    }
    m_stack->setCurrentWidget(m_empty);
}

bool SnippetListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier)) {
            // The list only asks; the window confirms and deletes.
            if (!m_selection.isEmpty() && m_callbacks.onDeleteSelected)
                m_callbacks.onDeleteSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark
