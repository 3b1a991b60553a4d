#pragma once

#include "Library/TrashDetailView.h"

class QLabel;
class QListWidget;

namespace quillmark {

class CategoryEntity;

// One trashed category: its colour and name, when it was deleted and how many days it has left,
// and the snippets in the trash that its restore brings back.
class TrashCategoryDetailView final : public TrashDetailView {
    Q_OBJECT
public:
    TrashCategoryDetailView(CategoryEntity* category, PersistenceController& persistence, const Clock& clock,
                            QWidget* parent = nullptr);

    CategoryEntity* category() const { return m_category; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* restoreCountLine() const { return m_restoreCount; }
    QListWidget* snippetList() const { return m_snippets; }
    QLabel* emptyNote() const { return m_empty; }

protected:
    void refresh() override;

private:
    CategoryEntity* m_category;
    QLabel* m_dot;
    QLabel* m_name;
    QLabel* m_restoreCount;
    QListWidget* m_snippets;
    QLabel* m_empty;
};

} // namespace quillmark
