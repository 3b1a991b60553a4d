#pragma once

#include <QByteArray>
#include <QProcess>

namespace quillmark::e2e {

// Another application that copies text and keeps running when it loses the clipboard, as most
// applications do (a command-line copier exits then). A child process, started on first use.
class ClipboardOwner final {
public:
    ClipboardOwner();
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Makes `text` (one line) the clipboard's, owned by that application; true once the X server
    // names it the owner.
    bool copy(const QByteArray& text);

private:
    QProcess m_process;
};

} // namespace quillmark::e2e
