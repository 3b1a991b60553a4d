#pragma once

typedef struct _XDisplay Display;

namespace quillmark {

// A master keyboard of this program's own, made when the program starts and removed when it
// quits, whose XTEST keyboard our synthetic keys go through. With our keys on a device of their
// own, the core XTEST keyboard (the one xdotool, remote-desktop servers and on-screen keyboards
// type through) can be held during an expansion like any physical keyboard. A master has its own
// focus and its own modifier state: before each batch its focus is set to where the core
// keyboard's is, so our keys reach the window the user types into, with exactly the modifiers
// we press on it. Without XInput 2.2 or XTest it stays unmade and the core XTEST keyboard is used
// as before (and then never held).
class X11PostingKeyboard final {
public:
    X11PostingKeyboard();
    ~X11PostingKeyboard();
    X11PostingKeyboard(const X11PostingKeyboard&) = delete;
    X11PostingKeyboard& operator=(const X11PostingKeyboard&) = delete;

    bool isMade() const { return m_xtestKeyboard >= 0; }
    // XInput ids: the slave our keys go through, and its master; -1 when unmade.
    int xtestKeyboard() const { return m_xtestKeyboard; }
    int master() const { return m_master; }

    // On the caller's connection: points our master's focus at the core keyboard's focus and
    // locks its group to the core keyboard's, so a key code means on it what it means to the user.
    // False when the core focus follows the pointer (ours stands elsewhere), is nowhere or cannot be
    // read; the caller then posts through the core XTEST keyboard.
    bool followCoreKeyboard(Display* display, unsigned group) const;
    // Points our master's focus at the core keyboard's, on the caller's connection.
    bool followCoreFocus(Display* display) const;
    // Called as the active window changes: our master lets go of a window the user's keyboard has
    // left. Left focused there, the window would hear nothing of the user's keyboard leaving and
    // coming back (the server tells a window of the first focus to come and the last to go), and a
    // window manager that follows focus events would lose track of the active window. Between
    // batches it otherwise stays where it is: toolkits that read the focus events of every device
    // (GTK) take one device's focus-out for the window's.
    void dropStaleFocus(Display* display) const;
    // Locks our master's group and locked modifiers (Caps Lock, Num Lock) as given.
    void setLockedState(Display* display, unsigned group, unsigned lockedModifiers) const;
    // Posts one key event through our XTEST keyboard, `delayMs` after the previous request of this
    // connection has been carried out (the X server waits, not the caller).
    void fakeKey(Display* display, unsigned keycode, bool press, unsigned long delayMs) const;

private:
    Display* m_display = nullptr;
    int m_xtestKeyboard = -1;
    int m_master = -1;
    int m_pointer = -1;
    int m_coreKeyboard = -1;
};

} // namespace quillmark
