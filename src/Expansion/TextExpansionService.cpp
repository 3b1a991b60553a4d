#include "Expansion/TextExpansionService.h"

#include "Expansion/ExpansionKeys.h"
#include "Expansion/GeneratingIndicator.h"
#include "Expansion/KeyDownRules.h"
#include "Foundation/Logging.h"
#include "Foundation/Preferences.h"
#include "Foundation/SharedInstance.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/KeyboardTap.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QPointer>

#include <algorithm>

QUILLMARK_LOGGING_CATEGORY(lcExpansion, "quillmark.expansion")

namespace quillmark {

namespace {
constexpr std::chrono::milliseconds kAccessibilityPollInterval{1500};
}

// A build may end after the engine has gone: it holds the slot, never the engine.
struct TextExpansionService::IndexSlot {
    std::shared_ptr<const SnippetIndex> current() const
    {
        std::lock_guard guard(lock);
        return index;
    }

    // Puts `built` in place unless the index of a later update is there already.
    void handOver(quint64 update, std::shared_ptr<const SnippetIndex> built)
    {
        {
            std::lock_guard guard(lock);
            if (update < installed)
                return;
            installed = update;
            index.swap(built);
        }
        // The index replaced is freed here, outside the lock: the tap thread never waits for it.
    }

    mutable std::mutex lock; // guards index and installed
    std::shared_ptr<const SnippetIndex> index = std::make_shared<const SnippetIndex>();
    quint64 installed = 0;
    // The latest update asked for: a build overtaken by a later one is not started.
    std::atomic<quint64> latest{0};
};

TextExpansionService::TextExpansionService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_index(std::make_shared<IndexSlot>())
{
    m_enabled.store(m_deps.preferences.value(ExpansionKeys::expansionEnabled));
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
    // A reply still awaited is dropped with the engine; its sign goes too.
    if (m_awaitingAI && m_indicator)
        m_indicator->hide();
}

TextExpansionService& TextExpansionService::shared()
{
    return SharedInstance<TextExpansionService>::get();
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
    m_deps.preferences.write(ExpansionKeys::expansionEnabled, enabled);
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
    const quint64 generation = ++m_tapGeneration;
    m_tapDeliveredKey.store(false);
    // The engine stops the tap before it goes, so the end report never outlives it; the report is
    // only queued from the tap thread and read here, on the main thread.
    const bool started = m_deps.tap.start(
        [this](const KeyDownEvent& event, const ActiveApplication& application) { handleKeyDown(event, application); },
        [this, generation] {
            QMetaObject::invokeMethod(this, [this, generation] { eventTapEnded(generation); }, Qt::QueuedConnection);
        });
    if (!started) {
        qCDebug(lcExpansion) << "the keyboard cannot be watched";
        return;
    }
    m_tapRestart.cancel();
    emit hasEventTapChanged(true);
}

void TextExpansionService::eventTapEnded(quint64 generation)
{
    // A report about a tap that was stopped or replaced meanwhile.
    if (generation != m_tapGeneration || m_deps.tap.isRunning())
        return;
    qCWarning(lcExpansion) << "the keyboard tap ended by itself; it is started again";
    // Its thread is gone, so the buffer is no one else's now.
    m_buffer.clear();
    if (m_tapDeliveredKey.load())
        m_tapRestarts = 0;
    emit hasEventTapChanged(false);
    scheduleTapRestart();
}

void TextExpansionService::scheduleTapRestart()
{
    auto delay = kTapRestartFirstDelay;
    for (int i = 0; i < m_tapRestarts && delay < kTapRestartMaxDelay; ++i)
        delay *= 2;
    delay = std::min(delay, kTapRestartMaxDelay);
    ++m_tapRestarts;
    m_tapRestart = m_deps.scheduler.after(delay, this, [this] {
        startEventTap();
        if (!m_deps.tap.isRunning())
            scheduleTapRestart();
    });
}

bool TextExpansionService::hasEventTap() const
{
    return m_deps.tap.isRunning();
}

void TextExpansionService::stop()
{
    m_tapRestart.cancel();
    ++m_tapGeneration;
    const bool hadTap = m_deps.tap.isRunning();
    // stop() returns only once no handler call runs, so the buffer is ours to empty.
    m_deps.tap.stop();
    m_buffer.clear();
    if (hadTap)
        emit hasEventTapChanged(false);
}

void TextExpansionService::updateSnippets(std::vector<SnippetRecord> records)
{
    const quint64 update = ++m_snippetUpdates;
    m_index->latest.store(update);
    // Built outside the lock: the handler never waits for an index to be built. A save that left
    // every abbreviation as it stood keeps the current index's trie; one that changed one builds a
    // trie, about 100 ms with 100,000 snippets, which the builder keeps off the caller's thread.
    // Freeing the index replaced, 100,000 records, happens there too.
    const auto build = [slot = m_index, update](std::vector<SnippetRecord> records) {
        const std::shared_ptr<const SnippetIndex> previous = slot->current();
        slot->handOver(update, std::make_shared<const SnippetIndex>(std::move(records), previous.get()));
    };
    if (!m_deps.buildIndex) {
        build(std::move(records));
        return;
    }
    m_deps.buildIndex([slot = m_index, update, build, records = std::move(records)]() mutable {
        // A later update is on its way and will be built, or is in place already.
        if (slot->latest.load() == update)
            build(std::move(records));
    });
}

std::shared_ptr<const SnippetIndex> TextExpansionService::snapshot() const
{
    return m_index->current();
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
    m_tapDeliveredKey.store(true, std::memory_order_relaxed);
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
    // Keys typed on from here would reach the target before the erase, the paste and the caret
    // move; they are held back until the body is in place. No key is read between the match and
    // the hold: both happen here, before the tap reads its next event. Keys the tap read late
    // reached the target first: typed text goes with the abbreviation, anything else ends it.
    const KeyboardTap::SlippedKeys slipped = m_deps.tap.holdKeys();
    if (slipped.irreversible) {
        m_deps.tap.releaseHeldKeys();
        return;
    }
    // The clipboard and the scheduler belong to the main thread.
    SnippetRecord record = index->records()[outcome.match->index];
    const qsizetype count = outcome.match->characterCount + slipped.text.size();
    const quint64 window = application.window;
    QMetaObject::invokeMethod(
        this,
        [this, record = std::move(record), count, typed = outcome.typed + slipped.text, window, windowClass = application.identifier] {
            matched(record, count, typed, window, windowClass);
        },
        Qt::QueuedConnection);
}

} // namespace quillmark
