#include "Library/GuardedSelectionModel.h"

#include <QScopedValueRollback>

namespace quillmark {

GuardedSelectionModel::GuardedSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
}

void GuardedSelectionModel::applySelection(const QItemSelection& selection)
{
    const QScopedValueRollback unguarded(m_unguarded, true);
    QItemSelectionModel::select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndexList rows = selection.indexes();
    if (!rows.isEmpty() && !rows.contains(currentIndex()))
        QItemSelectionModel::setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
    m_acceptedCurrent = currentIndex();
}

void GuardedSelectionModel::restoreCurrent()
{
    if (currentIndex() == QModelIndex(m_acceptedCurrent))
        return;
    const QScopedValueRollback unguarded(m_unguarded, true);
    QItemSelectionModel::setCurrentIndex(m_acceptedCurrent, QItemSelectionModel::NoUpdate);
}

void GuardedSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    select(QItemSelection(index, index), command);
}

void GuardedSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (m_unguarded || !m_handler) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    const QItemSelection before = this->selection();
    {
        const QScopedValueRollback unguarded(m_unguarded, true);
        QItemSelectionModel::select(selection, command);
    }
    if (m_handler(this->selection())) {
        m_acceptedCurrent = currentIndex();
        return;
    }
    m_declined = true;
    {
        const QScopedValueRollback unguarded(m_unguarded, true);
        QItemSelectionModel::select(before, QItemSelectionModel::ClearAndSelect);
    }
    restoreCurrent();
}

void GuardedSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    m_declined = false;
    QItemSelectionModel::setCurrentIndex(index, command);
    if (m_declined) {
        // The current row is set after the selection: put it back once more.
        m_declined = false;
        restoreCurrent();
    } else if (command != QItemSelectionModel::NoUpdate || m_unguarded) {
        m_acceptedCurrent = currentIndex();
    }
}

void GuardedSelectionModel::reset()
{
    // A model reset clears the rows; the owner selects them again from its own state.
    const QScopedValueRollback unguarded(m_unguarded, true);
    QItemSelectionModel::reset();
}

} // namespace quillmark
