#pragma once

#include "Store/ObjectID.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMessageBox;
class QPushButton;

namespace quillmark {

class CategoryEntity;
class Clock;
class PersistenceController;

// The detail column while two or more snippets are selected: move them all to one category (or
// to none), or move them all to the trash after a confirmation. It holds the snippets' and the
// chosen category's identifiers, not the objects, and looks them up again when it acts, so a
// redraw or a store change in between neither loses the choice nor touches a vanished snippet.
// Reports the end of its work through `onDone`; a move that could not be stored does not end it.
class BulkEditPanel final : public QWidget {
    Q_OBJECT
public:
    BulkEditPanel(std::vector<ObjectID> snippets, PersistenceController& persistence, const Clock& clock,
                  std::function<void()> onDone, QWidget* parent = nullptr);
    ~BulkEditPanel() override;

    const std::vector<ObjectID>& snippets() const { return m_snippets; }
    // The move targets, in the order given; the chosen one stays chosen.
    void setCategories(const std::vector<CategoryEntity*>& categories);
    // None: the snippets lose their category.
    std::optional<ObjectID> targetCategory() const { return m_target; }
    void setTargetCategory(CategoryEntity* category);

    void moveSelected();
    // The delete button: asks first.
    void requestDelete();
    void trashSelected();

    QLabel* headerLabel() const { return m_header; }
    QComboBox* categoryPicker() const { return m_picker; }
    QPushButton* moveButton() const { return m_move; }
    QPushButton* deleteButton() const { return m_delete; }
    // Why the last move did not happen; hidden otherwise.
    QLabel* errorLine() const { return m_error; }
    QMessageBox* presentedAlert() const;

private:
    struct Entry {
        ObjectID id;
        QString name;
        QColor color;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    void showError(const QString& message);

    std::vector<ObjectID> m_snippets;
    PersistenceController& m_persistence;
    const Clock& m_clock;
    std::function<void()> m_onDone;
    std::optional<ObjectID> m_target;
    std::vector<Entry> m_entries;
    QLabel* m_header;
    QComboBox* m_picker;
    QPushButton* m_move;
    QLabel* m_error;
    QPushButton* m_delete;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quillmark
