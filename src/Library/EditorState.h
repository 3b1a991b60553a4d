#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace quillmark {

// Shared by the library window and the editor it shows: whether that editor holds unsaved edits,
// and how to save them. The save action is bound to the editor that set it, so an action left
// behind by an editor that is gone does nothing instead of writing through a dead object.
class EditorState final : public QObject {
    Q_OBJECT
public:
    explicit EditorState(QObject* parent = nullptr) : QObject(parent) {}

    bool isDirty() const { return m_isDirty; }
    void setDirty(bool dirty);

    // `owner` is the editor; once it is destroyed the action is stale and never runs.
    void setSaveAction(QObject* owner, std::function<void()> action);
    bool hasSaveAction() const { return m_saveOwner && m_saveAction; }
    // Runs the save action of a live editor; returns whether one ran.
    bool runSaveAction();

signals:
    // Observers hear before the value changes, then after.
    void isDirtyWillChange(bool newValue);
    void isDirtyChanged(bool isDirty);

private:
    bool m_isDirty = false;
    QPointer<QObject> m_saveOwner;
    std::function<void()> m_saveAction;
};

} // namespace quillmark
