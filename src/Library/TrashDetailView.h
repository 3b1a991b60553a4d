#pragma once

#include "Library/TrashActions.h"
#include "Library/TrashSelection.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillmark {

class Clock;
class DaysRemainingBadge;
class PersistenceController;

// What the two detail views of "Recently Deleted" share: a header, a body between two dividers,
// and the "Restore" and "Delete Permanently" buttons, which act at once. The views follow the
// store and show their item also after it was restored (without the badge and the "Deleted"
// line); the buttons then do nothing and are disabled.
class TrashDetailView : public QWidget {
    Q_OBJECT
public:
    ~TrashDetailView() override;

    const TrashSelection& item() const { return m_item; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* deleteButton() const { return m_delete; }
    DaysRemainingBadge* badge() const { return m_badge; }
    QLabel* deletedLine() const { return m_deletedLine; }

    void restore();
    void deletePermanently();

protected:
    TrashDetailView(TrashSelection item, PersistenceController& persistence, const Clock& clock, QWidget* parent);

    // The header's column (title row first); the body between the dividers.
    QVBoxLayout* header() const { return m_header; }
    QVBoxLayout* body() const { return m_body; }
    // Builds the shared parts around what the subclass added, then shows the item.
    void finishLayout();
    // Shows the item's current values; runs again whenever the store changes.
    virtual void refresh() = 0;
    // The badge, the "Deleted" line and the buttons for the item's trashedAt.
    void showTrashState(const std::optional<QDateTime>& trashedAt);

    QLabel* makeLabel(QWidget* parent) const;
    const Clock& clock() const { return m_clock; }

private:
    TrashSelection m_item;
    TrashActions m_actions;
    const Clock& m_clock;
    QVBoxLayout* m_header;
    QVBoxLayout* m_body;
    DaysRemainingBadge* m_badge;
    QLabel* m_deletedLine;
    QPushButton* m_restore;
    QPushButton* m_delete;
};

} // namespace quillmark
