#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmark {

class CategoryEntity;
class Clock;
class ColorSwatchGrid;
class PersistenceController;
struct ObjectChanges;

// The sheet that creates a category ("Create") or edits one's name and colour ("Save"). It calls
// onDone once the store holds the category and then closes. Editing writes only what the user
// changed, and a field left as it was follows the category when it changes underneath. A save the
// store refuses keeps the sheet open with the reason on one line, calls nothing and leaves the
// store as it was.
class CategoryEditorSheet final : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 360;

    struct Dependencies {
        PersistenceController& persistence;
        const Clock& clock;
    };

    // `category` none creates a new one.
    CategoryEditorSheet(CategoryEntity* category, Dependencies dependencies, std::function<void()> onDone,
                        QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    ColorSwatchGrid* colorGrid() const { return m_grid; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLine() const { return m_error; }
    const QString& colorHex() const { return m_colorHex; }
    // The category "Create" stored; none before.
    CategoryEntity* createdCategory() const { return m_created; }

    void save();

private:
    void updateConfirm();
    void fitHeight();
    void load();
    void followCategory(const ObjectChanges& changes);

    CategoryEntity* m_category;
    CategoryEntity* m_created = nullptr;
    Dependencies m_deps;
    std::function<void()> m_onDone;
    QString m_colorHex;
    // What the fields showed when they last took the stored category.
    QString m_loadedName;
    QString m_loadedColorHex;
    QLineEdit* m_name;
    ColorSwatchGrid* m_grid;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace quillmark
