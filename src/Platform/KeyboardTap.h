#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillmark {

// One key-down as the engine's rules see it (codes and flags of Platform/KeyCodes.h).
struct KeyDownEvent {
    quint16 keyCode = 0;
    quint64 flags = 0;
    // The text the key typed, a composed result whole; empty for keys that type nothing.
    QString characters;
    // Stands for the repeats of a held key that the tap could not count: what the focused
    // application received since the last event is unknown. Such an event has no key of its own.
    bool uncountedRepeats = false;
};

// The application that held the keyboard focus when a key went down.
struct ActiveApplication {
    // False when no frontmost application can be known (no window manager, no active window).
    bool known = false;
    // The application's identifier (its window class); none when the window has none.
    std::optional<QString> identifier;
    // The active window itself, to give the focus back to later; 0 when unknown.
    quint64 window = 0;
    // The active window belongs to this process.
    bool isOwnProcess = false;
};

// The system-wide stream of key-down events, read on a thread of its own. The handler runs on that
// thread; it must be quick and must never block on the main thread.
class KeyboardTap {
public:
    using Handler = std::function<void(const KeyDownEvent&, const ActiveApplication&)>;
    // Runs on the tap thread as it ends by itself (the X connection hung up, reading failed); the
    // tap then no longer runs. Never called because of stop(), nor after stop() has returned.
    using EndHandler = std::function<void()>;

    virtual ~KeyboardTap() = default;

    // Creates the tap and its thread. False, doing nothing, when the keyboard cannot be watched.
    virtual bool start(Handler handler, EndHandler ended) = 0;
    // Ends the tap. When it returns, no handler call is running and none will follow.
    virtual void stop() = 0;
    // Whether the tap thread is alive: false before start, after stop and once it has ended by
    // itself (the flag is cleared on the tap thread just before the end handler runs).
    virtual bool isRunning() const = 0;

    // The gate around the engine's own key presses: while off, no event reaches the handler.
    // Callable from any thread.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // Holds back what the user's keyboards type: from this call until releaseHeldKeys() their keys
    // reach no application, and then they are posted again in the order typed. Called on the tap
    // thread from the handler, so that no key slips past between the one that called it and the
    // hold. A keyboard that cannot be held types on as before; a hold nobody releases ends by
    // itself (kHoldLimit), and stop() releases it too.
    //
    // Keys typed after the one that called it may still reach the target before the hold takes
    // (a busy tap reads its keys late): they are told here. Text among them is in the target after
    // the abbreviation, so it is erased with it and posted again after the body; any other key (a
    // shortcut, Backspace, Return, an arrow) has done what it does, and the expansion must not go on.
    struct SlippedKeys {
        QString text;
        bool irreversible = false;
    };
    virtual SlippedKeys holdKeys() { return {}; }
    // Ends the hold and posts what it held back, what was set aside first. Any thread; nothing
    // happens without a hold or keys set aside.
    virtual void releaseHeldKeys() {}
    // Posts what the hold caught up to the first shortcut in it (a key typed with Control, Alt or
    // Super, or Shift+Insert): a paste typed during an expansion must act on the clipboard the user
    // gets back, so it and the keys after it stay held until releaseHeldKeys(). Without a shortcut
    // the keyboards are let go, but a shortcut typed from here until releaseHeldKeys() is held
    // there and then, with what follows it. Any thread.
    virtual void releaseHeldKeysBeforeShortcut() { releaseHeldKeys(); }
    // Posts what the hold caught up to and with its first shortcut (and the key releases right
    // after it); the keys after it, and those typed from now on, stay held until releaseHeldKeys().
    // An application may read on while it fetches what it pastes (GTK does): keys the user typed
    // after a paste, posted right behind it, would land before the pasted text. Without a shortcut
    // in the hold, the same as releaseHeldKeys(). Any thread.
    virtual void releaseHeldKeysThroughShortcut() { releaseHeldKeys(); }
    // Whether the keyboards are held; a release asked for counts once it has run. Any thread.
    virtual bool holdsKeys() const { return false; }
    // Ends the hold without posting what it caught, so that the keyboards type into a window of
    // ours (the fill-in form); what was caught waits for the release calls above. Any thread.
    virtual void setHeldKeysAside() { releaseHeldKeys(); }

    // Longer than an expansion holds the keys: the erase, the paste, and the wait for a busy
    // target to fetch it (2.6 s after the paste at most), with room for a busy machine.
    static constexpr int kHoldLimitMs = 4000;
    // From the end of a hold until the user's clipboard is back, a shortcut typed is held too (see
    // releaseHeldKeysBeforeShortcut); a watch nobody ends ends by itself after this long, longer
    // than the clipboard's return waits for the paste to be fetched.
    static constexpr int kShortcutWatchLimitMs = 3000;
};

} // namespace quillmark
