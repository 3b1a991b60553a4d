#pragma once

#include <QByteArray>
#include <QProcess>

namespace quillmark::e2e {

// Another application that copies text and keeps running when it loses the clipboard, as most
// applications do (a command-line copier exits then). A child process, started on first use.
class ClipboardOwner final {
public:
    enum class Kind {
        // Lets the clipboard go when another application copies.
        Yielding,
        // Takes it back at once after every copy of another application.
        Keeping,
    };
    // A keeping owner takes the clipboard back `keepAfterMs` after it hears of the other's copy.
    explicit ClipboardOwner(Kind kind = Kind::Yielding, int keepAfterMs = 0);
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Makes `text` (one line) the clipboard's, owned by that application; true once the X server
    // names it the owner.
    bool copy(const QByteArray& text);
    // The same without running this process's event loop meanwhile: nothing of ours answers the
    // X server until it returns. Started already by a copy().
    bool copyNow(const QByteArray& text);
    // How often a keeping owner has taken the clipboard back so far.
    int retakes();
    // The longest a retake so far came after the claim it answered, in milliseconds of the server.
    int slowestRetakeMs() { return retakes() ? m_slowestRetakeMs : 0; }

private:
    Kind m_kind;
    int m_keepAfterMs = 0;
    QProcess m_process;
    int m_retakes = 0;
    int m_slowestRetakeMs = 0;
    // Counts a "retaken" line; false for any other.
    bool countRetake(const QByteArray& line);
    // Lines of its output up to the answer to a copy; false when it ended first.
    bool readAnswer(QByteArray& answer);
};

} // namespace quillmark::e2e
