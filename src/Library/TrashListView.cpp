#include "Library/TrashListView.h"

#include "Library/PermanentDeleteAlert.h"
#include "Library/TrashActions.h"
#include "Library/TrashListModel.h"
#include "Library/TrashRowDelegate.h"
#include "Library/TrashText.h"
#include "Store/PersistenceController.h"
#include "Widgets/EmptyStateView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kNoteWidth = 260;

} // namespace

TrashListView::TrashListView(PersistenceController& persistence, const Clock& clock, SelectionHandler onSelectionChanged,
                             QWidget* parent)
    : QWidget(parent),
      m_persistence(persistence),
      m_onSelectionChanged(std::move(onSelectionChanged)),
      m_stack(new QStackedWidget(this)),
      m_list(new QListView(m_stack)),
      m_model(new TrashListModel(persistence.viewContext(), this)),
      m_empty(new EmptyStateView(m_stack))
{
    setObjectName(QStringLiteral("trashList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_list->setObjectName(QStringLiteral("trashListView"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new TrashRowDelegate(clock, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->installEventFilter(this);
    m_stack->addWidget(m_list);

    m_empty->setContent({.symbol = QStringLiteral("trash"), .symbolSize = 40, .spinner = false,
                         .title = QStringLiteral("Recently Deleted is Empty"),
                         .subtitle = QStringLiteral("Deleted snippets and categories are kept here for 30 days."),
                         .buttonText = {}});
    fitEmptyStateNote();
    m_stack->addWidget(m_empty);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TrashListView::selectionChangedByUser);
    connect(m_model, &TrashListModel::rowsReplaced, this, [this] {
        setSelection(m_selection);
        updatePage();
    });
    updatePage();
}

TrashListView::~TrashListView()
{
    // The confirmation calls back into this list: it goes with it.
    delete m_confirm.data();
}

void TrashListView::fitEmptyStateNote()
{
    // At most 260 points wide, wrapping: a centred label does not get the height of its wrapped
    // lines by itself, so it is given the size its text needs.
    QLabel* note = m_empty->subtitleLabel();
    const int width = std::max(80, std::min(kNoteWidth, this->width() > 0 ? this->width() - 24 : kNoteWidth));
    const QRect needed = note->fontMetrics().boundingRect(QRect(0, 0, width, 10'000), Qt::AlignHCenter | Qt::TextWordWrap,
                                                          note->text());
    note->setFixedSize(width, needed.height());
}

void TrashListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitEmptyStateNote();
}

void TrashListView::updatePage()
{
    m_stack->setCurrentWidget(m_model->isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

bool TrashListView::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QSet<TrashSelection> TrashListView::shownSelection() const
{
    QSet<TrashSelection> shown;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        if (const auto item = m_model->itemAt(index.row()))
            shown.insert(*item);
    return shown;
}

void TrashListView::setSelection(const QSet<TrashSelection>& selection)
{
    m_selection = selection;
    QItemSelection rows;
    QSet<TrashSelection> listed;
    for (const TrashSelection& item : selection) {
        const int row = m_model->rowOf(item);
        if (row >= 0) {
            rows.select(m_model->index(row), m_model->index(row));
            listed.insert(item);
        }
    }
    // The list's own change coming back: touching it again would lose the anchor of a Shift-click.
    if (listed == shownSelection())
        return;
    m_applying = true;
    m_list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

void TrashListView::selectionChangedByUser()
{
    if (m_applying)
        return;
    m_selection = shownSelection();
    if (m_onSelectionChanged)
        m_onSelectionChanged(m_selection);
}

void TrashListView::requestDelete()
{
    if (m_selection.isEmpty() || (m_confirm && m_confirm->isVisible()))
        return;
    m_confirm = PermanentDeleteAlert::show(window(), TrashText::listDeleteConfirmTitle(TrashText::countsOf(m_selection)), this,
                                           [this] { permanentlyDeleteSelection(); });
}

void TrashListView::permanentlyDeleteSelection()
{
    TrashActions(m_persistence).deleteAllPermanently(TrashActions::inAnyOrder(m_selection));
    m_selection.clear();
    if (m_onSelectionChanged)
        m_onSelectionChanged(m_selection);
}

QMessageBox* TrashListView::presentedAlert() const
{
    return m_confirm && m_confirm->isVisible() ? m_confirm.data() : nullptr;
}

bool TrashListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier)) {
            requestDelete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark
