#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quillmark::e2e {

// A window that tests type into, started in the current X session: a Qt text edit that takes
// plain text only, one that takes formatted text, a Qt one-line field, or a GTK 3 entry or text
// view of ours (GTK erases, selects and pastes by rules of its own).
class TargetWindow final {
public:
    enum class Kind { QtTextEdit, QtRichTextEdit, QtLineEdit, GtkEntry, GtkTextView };

    explicit TargetWindow(Kind kind = Kind::QtTextEdit);
    ~TargetWindow();

    // Starts the window and waits until it is mapped and holds the keyboard focus.
    bool start();
    bool activate();
    QString windowId() const { return m_windowId; }
    // Stops the window's process, as a busy machine may: what the server sends it waits unread
    // until resume().
    bool pause();
    bool resume();

    QString text() const;
    int caret() const;
    int pastes() const;
    // When the Qt text edit received each of its last keys (steady clock, microseconds).
    QList<qint64> keyArrivals() const;
    // Which keys those were, in QKeySequence's words ("G", "Backspace", "Ctrl+V").
    QStringList keyNames() const;
    // When the Qt text edit's last paste asked for the data and when the data stood in the text;
    // empty before any paste.
    QList<qint64> lastPasteTimes() const;
    QStringList lastPasteFormats() const;
    // The "text/rtf" bytes the last paste offered; empty when it offered none.
    QByteArray lastPasteRtf() const;
    // QtRichTextEdit: every piece of the text with its formatting (text, bold, italic, href, color
    // as "#rrggbb" or empty).
    QJsonArray pieces() const;
    // Waits (generously) until the target's text equals `expected`.
    bool waitForText(const QString& expected, int timeoutMs = 20000) const;
    // Types `typed` into the target until it holds `expected`: an attempt made before the
    // application has taken in a snippet just saved is cleared and made again.
    bool typeUntil(const QString& typed, const QString& expected);

private:
    QJsonObject state() const;
    QStringList strings(const QString& key) const;

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_windowId;
};

// Keyboard input from the test's own keyboard (see Typist), as a real keyboard would send it.
// They wait until the keys have been sent, processing events meanwhile.
bool typeText(const QString& text, int delayMs = 30);
bool pressKeys(const QStringList& keys, int delayMs = 30);

// Clipboard and primary selection contents through xclip.
QByteArray clipboard(const QString& mimeType = QStringLiteral("UTF8_STRING"));
QByteArray primarySelection(const QString& mimeType = QStringLiteral("UTF8_STRING"));
QStringList clipboardTargets();

// Polls `condition` until it holds or the deadline passes; never a fixed sleep.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 20000);

} // namespace quillmark::e2e
