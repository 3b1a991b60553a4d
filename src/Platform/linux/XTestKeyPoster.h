#pragma once

#include "Platform/KeyPoster.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

typedef struct _XDisplay Display;

namespace quillmark {

class PacedKeySender;

// Key presses through the core XTEST keyboard, sent by the paced sender every key of ours goes
// through. The key codes are looked up in the current keymap and group (the paste key falls back to
// the key at the US V position on a layout without a Latin v). Modifiers the user is still holding
// are released around the batch and pressed again after it, so the target sees exactly the flags of
// each press; the sender lets go of that press when the user lets go of theirs. Main thread, which
// runs the event loop that hands back the keys lent for a text.
class XTestKeyPoster final : public KeyPoster {
public:
    // `keyStatesRead` runs in each batch that lets go of a modifier the user holds, once the
    // keyboards' key states are read and before what stands in for them is known (a test's seam:
    // the user lets go there, too).
    explicit XTestKeyPoster(PacedKeySender& sender, std::function<void()> keyStatesRead = {});
    // Hands back the keys lent for a text still out.
    ~XTestKeyPoster() override;
    XTestKeyPoster(const XTestKeyPoster&) = delete;
    XTestKeyPoster& operator=(const XTestKeyPoster&) = delete;

    void post(const std::vector<KeyPress>& presses) override;
    bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted) override;
    void postText(const QString& text) override;
    std::chrono::milliseconds busyFor() const override;
    void waitUntilPosted() override;

    // A key lent for a character of a text goes back to nobody this long after the text's last
    // press, when the next batch goes, or when the poster goes (at quit), whichever comes first: a
    // target reads what a key types by the keymap as the server has it when it reads the key (an
    // Xlib client asks for the changed keymap then), and a busy one reads late.
    static constexpr std::chrono::milliseconds kLentKeysKept{1000};

private:
    void handBackBorrowedKeys(Display* display);
    void handBackNow();

    PacedKeySender& m_sender;
    std::function<void()> m_keyStatesRead;
    // Unused keys given a character for a text typed earlier.
    std::vector<unsigned> m_borrowedKeys;
    quint64 m_lendings = 0;
    // The timers that hand them back die with the poster.
    QObject m_timers;
};

} // namespace quillmark
