#pragma once

#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <functional>

namespace quillmark {

// A selection model that lets its owner decide whether a user's change of the selection applies.
// Every change that comes from the view (a click, Shift or Control clicks, the arrow keys,
// select-all, deselecting) is handed to the handler with the selection it would produce; when the
// handler declines, the old selection and current row come back, so the list keeps showing it.
// Changes the owner makes itself go through applySelection() and are never asked about.
class GuardedSelectionModel final : public QItemSelectionModel {
    Q_OBJECT
public:
    // Returns true when the proposed selection applies now.
    using Handler = std::function<bool(const QItemSelection& proposed)>;

    explicit GuardedSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Replaces the selection without asking.
    void applySelection(const QItemSelection& selection);

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void reset() override;

private:
    void restoreCurrent();

    Handler m_handler;
    // Where the current row was when the selection last applied: a click moves the current row
    // before it selects, so a declined click has to move it back.
    QPersistentModelIndex m_acceptedCurrent;
    bool m_unguarded = false;
    bool m_declined = false;
};

} // namespace quillmark
