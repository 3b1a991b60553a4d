#include "Library/EditorState.h"

namespace quillmark {

void EditorState::setDirty(bool dirty)
{
    if (dirty == m_isDirty)
        return;
    emit isDirtyWillChange(dirty);
    m_isDirty = dirty;
    emit isDirtyChanged(dirty);
}

void EditorState::setSaveAction(QObject* owner, std::function<void()> action)
{
    m_saveOwner = owner;
    m_saveAction = std::move(action);
}

bool EditorState::runSaveAction()
{
    if (!hasSaveAction())
        return false;
    // Copy first: the save may replace the action (an editor that reloads after saving).
    auto action = m_saveAction;
    action();
    return true;
}

} // namespace quillmark
