#pragma once

#include "Library/TrashSelection.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QListView;
class QMessageBox;
class QStackedWidget;

namespace quillmark {

class Clock;
class EmptyStateView;
class PersistenceController;
class TrashListModel;

// The middle column while "Recently Deleted" is shown: every trashed category and snippet, in
// two sections, with multiple selection and the Delete key for a permanent delete after a
// confirmation; or, with nothing in the trash, a note on the 30-day rule. The selection belongs
// to the window: the list reports the user's changes and shows what it is given.
class TrashListView final : public QWidget {
    Q_OBJECT
public:
    using SelectionHandler = std::function<void(const QSet<TrashSelection>&)>;

    TrashListView(PersistenceController& persistence, const Clock& clock, SelectionHandler onSelectionChanged,
                  QWidget* parent = nullptr);
    ~TrashListView() override;

    // Shows the window's selection (never reports it back).
    void setSelection(const QSet<TrashSelection>& selection);
    QSet<TrashSelection> shownSelection() const;

    // The Delete command: asks, when something is selected.
    void requestDelete();
    // "Delete Permanently" in the confirmation.
    void permanentlyDeleteSelection();

    bool isShowingEmptyState() const;
    QListView* listView() const { return m_list; }
    TrashListModel* model() const { return m_model; }
    EmptyStateView* emptyState() const { return m_empty; }
    QMessageBox* presentedAlert() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePage();
    void fitEmptyStateNote();
    void selectionChangedByUser();

    PersistenceController& m_persistence;
    SelectionHandler m_onSelectionChanged;
    QStackedWidget* m_stack;
    QListView* m_list;
    TrashListModel* m_model;
    EmptyStateView* m_empty;
    QSet<TrashSelection> m_selection;
    bool m_applying = false;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quillmark
