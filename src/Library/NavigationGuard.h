#pragma once

#include <QObject>

#include <functional>

namespace quillmark {

class EditorState;

// Holds back a navigation that would take an editor with unsaved edits off the screen and asks
// first. While `isAsking()` the window presents the "Unsaved Changes" alert; its three buttons
// call save(), discard() and cancel().
class NavigationGuard final : public QObject {
    Q_OBJECT
public:
    explicit NavigationGuard(EditorState& editorState, QObject* parent = nullptr);

    // Runs `action` at once when the editor is clean; otherwise keeps it (replacing any action
    // already held) and starts asking. Returns whether the action ran.
    bool guardNavigation(std::function<void()> action);

    bool isAsking() const { return m_asking; }
    bool hasPendingAction() const { return static_cast<bool>(m_pending); }

    // "Save": the editor's save, then the held-back navigation, which runs only when the save
    // took; a refused save leaves the editor in place, its edits unsaved.
    void save();
    // "Discard Changes": the editor is clean from now on, then the navigation runs.
    void discard();
    // "Cancel": nothing runs; the editor keeps its edits.
    void cancel();

signals:
    void askingChanged(bool asking);

private:
    void finish();
    std::function<void()> takePending();

    EditorState& m_editorState;
    std::function<void()> m_pending;
    bool m_asking = false;
};

} // namespace quillmark
