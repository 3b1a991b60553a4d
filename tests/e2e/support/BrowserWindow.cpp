#include "support/BrowserWindow.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quillmark::e2e {

namespace {

// Every change is posted with a number, so that a report overtaken by a later one on the way is
// not taken for the newest.
constexpr char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Quillmark browser target</title>
<style>#block, #area { display: block; width: 90%; height: 40%; margin: 8px; border: 1px solid #888; font: 14px sans-serif; }</style>
</head><body>
<div id="block" contenteditable="true"></div>
<textarea id="area"></textarea>
<script>
let number = 0;
const field = document.getElementById(location.hash === '#area' ? 'area' : 'block');
// An editable block keeps a space at the end of a line as a no-break space.
function text() { return field.id === 'area' ? field.value : field.innerText.replace(/\n$/, '').replace(/\u00a0/g, ' '); }
function report() {
  fetch('/state', {method: 'POST', body: JSON.stringify({number: ++number, text: text(), html: field.innerHTML,
                                                           focused: document.hasFocus() && document.activeElement === field})});
}
field.addEventListener('input', report);
field.addEventListener('focus', report);
window.addEventListener('focus', () => { field.focus(); report(); });
field.focus();
report();
setInterval(report, 500);
</script></body></html>)";

struct PageState {
    std::mutex lock;
    qint64 number = -1;
    QString text;
    QString html;
    bool focused = false;
};

PageState& pageState()
{
    static PageState state;
    return state;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

BrowserWindow::BrowserWindow()
{
    m_server.setHandler([](const test::RecordedRequest& request) {
        if (request.method == "POST" && request.path == "/state") {
            const QJsonObject report = request.json();
            PageState& state = pageState();
            const std::lock_guard guard(state.lock);
            const qint64 number = report.value(QStringLiteral("number")).toInteger();
            if (number > state.number) {
                state.number = number;
                state.text = report.value(QStringLiteral("text")).toString();
                state.html = report.value(QStringLiteral("html")).toString();
                state.focused = report.value(QStringLiteral("focused")).toBool();
            }
            return test::ScriptedReply(204, "", "text/plain");
        }
        return test::ScriptedReply(200, kPage, "text/html; charset=utf-8");
    });
}

BrowserWindow::~BrowserWindow()
{
    stopProcess(m_process);
}

bool BrowserWindow::start(Field field)
{
    {
        PageState& state = pageState();
        const std::lock_guard guard(state.lock);
        state.number = -1;
        state.text.clear();
        state.html.clear();
        state.focused = false;
    }
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty()) {
        std::fprintf(stderr, "browser: chromium is not installed\n");
        return false;
    }
    // No network of its own and nothing of any user's profile; as root it will not start with its
    // sandbox, which a user's browser keeps.
    QStringList arguments{QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"),
                          QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"), QStringLiteral("--disable-quic"), QStringLiteral("--password-store=basic"),
                          QStringLiteral("--disable-features=Translate"), QStringLiteral("--window-size=900,600")};
    if (runningAsRoot())
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("--app=") + m_server.url(field == Field::TextArea ? QStringLiteral("/#area") : QStringLiteral("/#block"));
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(browser, arguments);
    if (!m_process.waitForStarted(10000)) {
        std::fprintf(stderr, "browser: cannot start: %s\n", qPrintable(m_process.errorString()));
        return false;
    }
    m_windowId = visibleWindowOfClass(QStringLiteral("Chromium"), 60000);
    if (m_windowId.isEmpty()) {
        std::fprintf(stderr, "browser: no window shown\n");
        return false;
    }
    if (!activateWindow(m_windowId))
        return false;
    const bool focused = eventually([] {
        PageState& state = pageState();
        const std::lock_guard guard(state.lock);
        return state.focused;
    }, 60000);
    // The page may say it has the focus before the browser sends it keys: a first key typed and
    // read back says it does.
    return focused && eventually([this] { return typeThroughCore(QStringLiteral("x")) && waitForText(QStringLiteral("x"), 3000); }, 60000)
        && clear();
}

QString BrowserWindow::text() const
{
    PageState& state = pageState();
    const std::lock_guard guard(state.lock);
    return state.text;
}

QString BrowserWindow::html() const
{
    PageState& state = pageState();
    const std::lock_guard guard(state.lock);
    return state.html;
}

bool BrowserWindow::waitForText(const QString& expected, int timeoutMs) const
{
    return eventually([&] { return text() == expected; }, timeoutMs);
}

bool BrowserWindow::clear()
{
    return pressThroughCore({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) && waitForText(QString());
}

bool typeThroughCore(const QString& text, int delayMs)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text}, 120000).ok();
}

bool pressThroughCore(const QStringList& keys, int delayMs)
{
    return run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + keys,
               120000).ok();
}

} // namespace quillmark::e2e
