#include "Library/NavigationGuard.h"

#include "Library/EditorState.h"

namespace quillmark {

NavigationGuard::NavigationGuard(EditorState& editorState, QObject* parent)
    : QObject(parent), m_editorState(editorState)
{
}

bool NavigationGuard::guardNavigation(std::function<void()> action)
{
    if (!m_editorState.isDirty()) {
        if (action)
            action();
        return true;
    }
    m_pending = std::move(action);
    if (!m_asking) {
        m_asking = true;
        emit askingChanged(true);
    }
    return false;
}

std::function<void()> NavigationGuard::takePending()
{
    auto pending = std::move(m_pending);
    m_pending = nullptr;
    return pending;
}

void NavigationGuard::finish()
{
    if (m_asking) {
        m_asking = false;
        emit askingChanged(false);
    }
}

void NavigationGuard::save()
{
    // The alert closes first so that a navigation which asks again (a stale editor) can reopen it.
    auto pending = takePending();
    finish();
    // An editor whose save was refused (by its own limits or by the store) is still dirty: it stays
    // on screen with its edits and its reason, and the navigation is dropped as after "Cancel". The
    // flag of an editor that is gone holds nothing to keep.
    if (m_editorState.runSaveAction() && m_editorState.isDirty())
        return;
    if (pending)
        pending();
}

void NavigationGuard::discard()
{
    auto pending = takePending();
    finish();
    m_editorState.setDirty(false);
    if (pending)
        pending();
}

void NavigationGuard::cancel()
{
    takePending();
    finish();
}

} // namespace quillmark
