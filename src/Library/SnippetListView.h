#pragma once

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QItemSelection;
class QListView;
class QStackedWidget;

namespace quillmark {

class Clock;
class EmptyStateView;
class GuardedSelectionModel;
class PersistenceController;
class SnippetEntity;
class SnippetListModel;

// The middle column while the library is shown: the snippets the window chose, in its order, with
// multiple selection and the Delete key; or, when there are none, an empty state that offers to
// create one (or says that a sync is bringing them). It neither fetches nor changes the store.
class SnippetListView final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // The user changed the selection; returns whether it applies now.
        std::function<bool(const QSet<SnippetEntity*>&)> requestSelection;
        std::function<void()> onNew;
        std::function<void()> onDeleteSelected;
    };

    SnippetListView(PersistenceController& persistence, const Clock& clock, Callbacks callbacks,
                    QWidget* parent = nullptr);

    void setSnippets(const std::vector<SnippetEntity*>& snippets);
    // Shows the window's selection (never asks).
    void setSelection(const QSet<SnippetEntity*>& selection);
    QSet<SnippetEntity*> shownSelection() const;

    bool isShowingEmptyState() const;
    QListView* listView() const { return m_list; }
    SnippetListModel* model() const { return m_model; }
    EmptyStateView* emptyState() const { return m_empty; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePage();
    QSet<SnippetEntity*> snippetsOf(const QItemSelection& selection) const;

    PersistenceController& m_persistence;
    Callbacks m_callbacks;
    QStackedWidget* m_stack;
    QListView* m_list;
    SnippetListModel* m_model;
    GuardedSelectionModel* m_selectionModel;
    EmptyStateView* m_empty;
    QSet<SnippetEntity*> m_selection;
};

} // namespace quillmark
