#pragma once

#include "support/RecordingServer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillmark::e2e {

// Debian's Chromium showing a page of the test's own, served from 127.0.0.1, with an editable
// block and a text area. The page tells the server what the focused field holds after every
// change, so the text read back is the browser's own, not what the screen shows.
//
// Chromium takes no key at all from a session with a second master keyboard in it, so a program
// that starts one must never use the test's own keyboard (Typist): it types with typeThroughCore.
class BrowserWindow final {
public:
    enum class Field { EditableBlock, TextArea };

    BrowserWindow();
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // Starts the browser on the page with `field` focused, and waits until the page says so and
    // its window is active.
    bool start(Field field);
    QString windowId() const { return m_windowId; }

    // What the focused field holds, as the page last told; its line breaks are "\n".
    QString text() const;
    // The editable block's markup (the formatting a rich paste brought).
    QString html() const;
    bool waitForText(const QString& expected, int timeoutMs = 20000) const;
    // Empties the field (select all, delete) and waits until the page says it is empty.
    bool clear();

private:
    test::RecordingServer m_server;
    QTemporaryDir m_profile;
    QProcess m_process;
    QString m_windowId;
};

// Keys through the core XTEST keyboard, as xdotool types them: the way a keyboard attached to
// the core keyboard reaches every application. `text` may hold "\n" for Return.
bool typeThroughCore(const QString& text, int delayMs = 30);
bool pressThroughCore(const QStringList& keys, int delayMs = 30);

} // namespace quillmark::e2e
