#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillmark::e2e {

// AbiWord, a GTK word processor from Debian, as a target: a new document with the keyboard focus.
// Its text is read as a user would copy it out: select all, copy, and the clipboard read with
// xclip (which leaves the whole text selected: the next case clears it first).
class WordProcessorWindow final {
public:
    WordProcessorWindow();
    ~WordProcessorWindow();

    // Starts it with a profile of its own and waits until its document holds the focus.
    bool start();
    // Empties the document.
    bool clear();
    // The document's text, without the paragraph end the copy adds; empty when none could be read.
    QString text();
    // Reads the text (generously) until it equals `expected`; the last text read is kept.
    bool waitForText(const QString& expected, int timeoutMs = 20000);
    QString lastText() const { return m_lastText; }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QString m_windowId;
    QString m_lastText;
};

} // namespace quillmark::e2e
