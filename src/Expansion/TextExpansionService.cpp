#include "Expansion/TextExpansionService.h"

#include "Expansion/KeyDownRules.h"
#include "Foundation/Logging.h"
#include "Foundation/UserDefaults.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/KeyboardTap.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "Platform/linux/AtspiTextCaret.h"
#include "Platform/linux/X11AccessibilityTrust.h"
#include "Platform/linux/X11KeyboardTap.h"
#include "Platform/linux/X11WindowActivation.h"
#include "Platform/linux/XTestKeyPoster.h"
#include "Store/SettingsSyncService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QPointer>

QUILLMARK_LOGGING_CATEGORY(lcExpansion, "quillmark.expansion")

namespace quillmark {

namespace {
constexpr std::chrono::milliseconds kAccessibilityPollInterval{1500};
}

TextExpansionService::TextExpansionService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_snippets(std::make_shared<SnippetIndex>())
{
    m_enabled.store(m_deps.defaults.boolValue(kExpansionEnabledKey).value_or(true));
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // On X11 the application can stay "active" after its last focused window was hidden
        // (the fill-in form, for one), so a window of ours must hold the focus as well.
        refreshAppActive();
        connect(app, &QGuiApplication::applicationStateChanged, this, &TextExpansionService::refreshAppActive);
        connect(app, &QGuiApplication::focusWindowChanged, this, &TextExpansionService::refreshAppActive);
    }
}

TextExpansionService::~TextExpansionService()
{
    // The tap thread calls into this object; it must be gone first.
    m_deps.tap.stop();
}

TextExpansionService& TextExpansionService::shared()
{
    static X11KeyboardTap* tap = new X11KeyboardTap();
    static X11AccessibilityTrust* trust = new X11AccessibilityTrust();
    static XTestKeyPoster* poster = new XTestKeyPoster();
    static ClipboardPasteboard* pasteboard = new ClipboardPasteboard();
    static AtspiTextCaret* caret = new AtspiTextCaret();
    static X11WindowActivation* windows = new X11WindowActivation();
    static TextExpansionService* service = new TextExpansionService(Dependencies{
        UserDefaults::standard(),
        Scheduler::main(),
        *tap,
        *trust,
        *poster,
        *pasteboard,
        *caret,
        *windows,
        [](const QString& key, const QVariant& value) { SettingsSyncService::shared().push(key, value); },
        [] { return false; },
        QCoreApplication::applicationName(),
    });
    return *service;
}

void TextExpansionService::refreshAppActive()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow() != nullptr);
}

void TextExpansionService::setEnabled(bool enabled)
{
    const bool changed = m_enabled.exchange(enabled) != enabled;
    m_deps.defaults.setBool(kExpansionEnabledKey, enabled);
    if (m_deps.push)
        m_deps.push(kExpansionEnabledKey, QVariant(enabled));
    if (changed)
        emit isEnabledChanged(enabled);
}

void TextExpansionService::setAccessibilityGranted(bool granted)
{
    if (m_accessibilityGranted == granted)
        return;
    m_accessibilityGranted = granted;
    emit accessibilityGrantedChanged(granted);
}

bool TextExpansionService::isAccessibilityTrusted()
{
    return m_deps.accessibility.isProcessTrusted();
}

void TextExpansionService::start()
{
    setAccessibilityGranted(m_deps.accessibility.isProcessTrusted());
    if (m_accessibilityGranted) {
        startEventTap();
        return;
    }
    m_deps.accessibility.promptForTrust();
    scheduleAccessibilityPoll();
}

void TextExpansionService::scheduleAccessibilityPoll()
{
    m_deps.scheduler.after(kAccessibilityPollInterval, this, [this] {
        if (m_deps.accessibility.isProcessTrusted()) {
            setAccessibilityGranted(true);
            startEventTap();
        } else {
            scheduleAccessibilityPoll();
        }
    });
}

void TextExpansionService::startEventTap()
{
    if (m_deps.tap.isRunning())
        return;
    const bool started = m_deps.tap.start(
        [this](const KeyDownEvent& event, const ActiveApplication& application) { handleKeyDown(event, application); });
    if (!started)
        qCDebug(lcExpansion) << "the keyboard cannot be watched";
}

bool TextExpansionService::hasEventTap() const
{
    return m_deps.tap.isRunning();
}

void TextExpansionService::stop()
{
    // stop() returns only once no handler call runs, so the buffer is ours to empty.
    m_deps.tap.stop();
    m_buffer.clear();
}

void TextExpansionService::updateSnippets(std::vector<SnippetRecord> records)
{
    // Built outside the lock: the handler never waits for an index to be built.
    auto index = std::make_shared<const SnippetIndex>(std::move(records));
    std::lock_guard lock(m_snippetsLock);
    m_snippets = std::move(index);
}

std::shared_ptr<const SnippetIndex> TextExpansionService::snapshot() const
{
    std::lock_guard lock(m_snippetsLock);
    return m_snippets;
}

std::vector<SnippetRecord> TextExpansionService::snippets() const
{
    return snapshot()->records();
}

std::optional<QString> TextExpansionService::lookupSnippetText(const QString& name) const
{
    return snapshot()->lookupText(name);
}

void TextExpansionService::handleKeyDown(const KeyDownEvent& event, const ActiveApplication& application)
{
    KeyDownRules::Input input;
    input.flags = {m_enabled.load(), m_expanding.load(), m_appActive.load()};
    if (application.known)
        input.frontmost = KeyDownRules::Frontmost{application.isOwnProcess ? m_deps.ownIdentifier : application.identifier};
    input.ownIdentifier = m_deps.ownIdentifier;
    input.event = event;
    const std::shared_ptr<const SnippetIndex> index = snapshot();
    const KeyDownRules::Outcome outcome = KeyDownRules::apply(input, m_buffer, index.get());
    if (!outcome.match)
        return;
    // The clipboard and the scheduler belong to the main thread.
    SnippetRecord record = index->records()[outcome.match->index];
    const qsizetype count = outcome.match->characterCount;
    const quint64 window = application.window;
    QMetaObject::invokeMethod(
        this, [this, record = std::move(record), count, window] { matched(record, count, window); }, Qt::QueuedConnection);
}

} // namespace quillmark
