#pragma once

#include "Library/TrashActions.h"
#include "Library/TrashSelection.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QMessageBox;
class QPushButton;

namespace quillmark {

// The detail column for two or more items of "Recently Deleted": what is selected, "Restore All"
// at once and "Delete All Permanently" after a confirmation. Reports the end of either through
// `onDone`.
class TrashBulkActionPanel final : public QWidget {
    Q_OBJECT
public:
    TrashBulkActionPanel(QSet<TrashSelection> selection, PersistenceController& persistence, std::function<void()> onDone,
                         QWidget* parent = nullptr);
    ~TrashBulkActionPanel() override;

    const QSet<TrashSelection>& selection() const { return m_selection; }
    QLabel* headerLabel() const { return m_header; }
    QPushButton* restoreAllButton() const { return m_restoreAll; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QMessageBox* presentedAlert() const;

    void restoreAll();
    // "Delete All Permanently": asks first.
    void requestDeleteAll();
    void deleteAllPermanently();

private:
    QSet<TrashSelection> m_selection;
    TrashActions m_actions;
    std::function<void()> m_onDone;
    QLabel* m_header;
    QPushButton* m_restoreAll;
    QPushButton* m_deleteAll;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quillmark
