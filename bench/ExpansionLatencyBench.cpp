// needs an X server
// How long an expansion takes beyond its fixed delays (50 ms to the erase, 60 ms more to the
// paste): from the abbreviation's last key arriving in a Qt text edit of ours to the body standing
// there, over 30 expansions, with where the time goes. The whole engine runs here against a
// private X server as the program wires it; the keys come from the test's own keyboard, the
// clipboard is another application's when each abbreviation is typed: one that keeps running when
// it loses the clipboard, as applications do (owner_exits:0), or a command-line copier that exits
// then, so that the server tears a client down while the clipboard is taken over (owner_exits:1).
// Goals: at most 5 ms beyond the delays at the median, at most 8 ms at the 95th percentile.
//
// The steps, each as a median and 95th percentile in ms:
//   erase_late    the erase work item runs this long after its 50 ms
//   paste_late    the paste work item runs this long after its 60 ms
//   saved_ahead   what was made ready at the abbreviation for the paste (the clipboard's
//                 change count and what it held), outside the timed steps
//   owned_ahead   putting the body on the clipboard while the erase runs, a moment before the
//                 paste is due, outside the timed steps
//   to_ctrl_v     from the paste work item to the Control+V posted, and in it:
//     saving        reading what the clipboard held, to put it back afterwards, when that was
//                   not done ahead
//     owning        emptying the clipboard and putting the body on it, likewise
//     keeping       waiting out the rest of the watch for a client taking the clipboard back,
//                   and asking again as the Control+V goes out
//     posting       the Control+V's own post, until the server has it (the second ask in it)
//   to_fetch      from the Control+V posted to the target asking for the clipboard's data, and in
//                 it:
//     to_key        the Control+V reaching the target's text edit
//     to_list       from there to the target asking for the list of formats
//   to_body       from there to the body standing in the target
//   beyond_delays all of it: the last key's arrival to the body, less 110 ms

#include "RealEngine.h"

#include "Foundation/Scheduler.h"
#include "Platform/KeyCodes.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "Platform/linux/TimerFdScheduler.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/XTestKeyPoster.h"
#include "support/ClipboardOwner.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "XSessionBenchMain.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

using namespace std::chrono_literals;

const QString kBody = QStringLiteral("Best regards, Ada Lovelace");
constexpr int kRuns = 30;
constexpr double kFixedDelaysMs = 110;

// Microseconds on the steady clock, which the target's times are on too.
qint64 now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The engine's queue, telling when each work item of a given delay starts.
class TimedScheduler final : public Scheduler {
public:
    ScheduledWork after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        return m_scheduler.after(delay, context, [this, delay, work = std::move(work)] {
            m_started[delay.count()].push_back(now());
            if (onStart)
                onStart(delay);
            work();
        });
    }
    ScheduledWork every(std::chrono::milliseconds interval, QObject* context, std::function<void()> work) override
    {
        return Scheduler::main().every(interval, context, std::move(work));
    }
    // The first start of an item of this delay at or after `since`; 0 when none.
    qint64 startOf(std::chrono::milliseconds delay, qint64 since) const
    {
        const auto it = m_started.find(delay.count());
        if (it == m_started.end())
            return 0;
        for (qint64 t : it->second) {
            if (t >= since)
                return t;
        }
        return 0;
    }
    void clear() { m_started.clear(); }
    // Told as each work item starts, with its delay.
    std::function<void(std::chrono::milliseconds)> onStart;

private:
    // The engine's own, as the program wires it.
    TimerFdScheduler m_scheduler;
    std::map<qint64, std::vector<qint64>> m_started;
};

// XTest presses, telling when the paste's Control+V went out.
class TimedKeyPoster final : public KeyPoster {
public:
    std::chrono::milliseconds busyFor() const override { return m_poster->busyFor(); }
    void waitUntilPosted() override { m_poster->waitUntilPosted(); }
    void postText(const QString& text) override { m_poster->postText(text); }
    void post(const std::vector<KeyPress>& presses) override
    {
        postIf(presses, [] { return true; });
    }
    // The paste key goes through here, asked about as it goes out.
    bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted) override
    {
        const qint64 start = now();
        const bool posted = m_poster->postIf(presses, stillWanted);
        if (posted && std::find(presses.begin(), presses.end(), KeyPress{KeyCode::V, KeyFlag::Command}) != presses.end()) {
            m_pasted = now();
            m_posting = m_pasted - start;
            if (onPaste)
                onPaste();
        }
        return posted;
    }
    qint64 pasted() const { return m_pasted; }
    double postingMs() const { return static_cast<double>(m_posting) / 1000.0; }
    std::function<void()> onPaste;
    PacedKeySender& sender() { return *m_sender; }

private:
    std::unique_ptr<PacedKeySender> m_sender = std::make_unique<PacedKeySender>();
    std::unique_ptr<XTestKeyPoster> m_poster = std::make_unique<XTestKeyPoster>(*m_sender);
    qint64 m_pasted = 0;
    qint64 m_posting = 0;
};

// The real clipboard, telling how long reading it and writing it took since `reset()`.
class TimedPasteboard final : public Pasteboard {
    template<typename Work>
    auto timed(qint64& total, Work work)
    {
        const qint64 start = now();
        auto result = work();
        total += now() - start;
        return result;
    }

public:
    std::optional<QString> plainText() override { return m_board.plainText(); }
    std::vector<PasteboardItem> items() override { return timed(m_savingUs, [&] { return m_board.items(); }); }
    void clear() override
    {
        timed(m_owningUs, [&] {
            m_board.clear();
            return 0;
        });
    }
    bool setPlainText(const QString& text) override
    {
        return timed(m_owningUs, [&] { return m_board.setPlainText(text); });
    }
    bool writeItems(const std::vector<PasteboardItem>& items) override
    {
        return timed(m_owningUs, [&] { return m_board.writeItems(items); });
    }
    std::chrono::milliseconds retakeWatch() const override { return m_board.retakeWatch(); }
    bool keptSinceWrite() override
    {
        return timed(m_keepingUs, [&] { return m_board.keptSinceWrite(); });
    }
    bool contentsFetchedSinceWrite() override { return m_board.contentsFetchedSinceWrite(); }
    bool takenBeforeFetch() override { return m_board.takenBeforeFetch(); }
    int fetchesSinceWrite() override { return m_board.fetchesSinceWrite(); }
    void countFetchesBy(quint64 window) override { m_board.countFetchesBy(window); }
    bool formatsListedBy(quint64 window) override { return m_board.formatsListedBy(window); }
    bool contentsDelivered() override { return m_board.contentsDelivered(); }
    bool ownsContents() override { return m_board.ownsContents(); }
    std::optional<quint64> changeCount() override { return timed(m_savingUs, [&] { return m_board.changeCount(); }); }
    void prepareToWrite() override { m_board.prepareToWrite(); }

    void reset() { m_savingUs = m_owningUs = m_keepingUs = 0; }
    double savingMs() const { return static_cast<double>(m_savingUs) / 1000.0; }
    double owningMs() const { return static_cast<double>(m_owningUs) / 1000.0; }
    double keepingMs() const { return static_cast<double>(m_keepingUs) / 1000.0; }

private:
    ClipboardPasteboard m_board;
    qint64 m_savingUs = 0;
    qint64 m_owningUs = 0;
    qint64 m_keepingUs = 0;
};

// When another client first asks this process for the clipboard's data (not just its list of
// formats) after `reset()`.
class FetchWatch final : public QAbstractNativeEventFilter {
public:
    FetchWatch() { qApp->installNativeEventFilter(this); }
    ~FetchWatch() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || m_fetched)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (request->target != atom("TARGETS"))
            m_fetched = now();
        else if (m_listed == 0)
            m_listed = now();
        return false;
    }
    void reset() { m_fetched = m_listed = 0; }
    qint64 fetched() const { return m_fetched; }
    // When the formats were first asked for; 0 when they were not.
    qint64 listed() const { return m_listed; }

private:
    xcb_atom_t atom(const char* name)
    {
        if (auto it = m_atoms.find(name); it != m_atoms.end())
            return it->second;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11->connection();
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return m_atoms[name] = result;
    }

    qint64 m_fetched = 0;
    qint64 m_listed = 0;
    std::map<std::string, xcb_atom_t> m_atoms;
};

struct Quantiles {
    double median = 0;
    double p95 = 0;
};

Quantiles quantiles(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))]; };
    return {at(0.5), at(0.95)};
}

// One expansion's times, in ms.
struct Run {
    double eraseLate = 0;
    double pasteLate = 0;
    double toCtrlV = 0;
    double savedAhead = 0;
    double ownedAhead = 0;
    double saving = 0;
    double owning = 0;
    double keeping = 0;
    double posting = 0;
    double toFetch = 0;
    double toKey = 0;
    double toList = 0;
    double toBody = 0;
    double beyondDelays = 0;
};

// state.range(0): 1 when the clipboard's owner exits as it loses the clipboard.
void BM_ExpansionLatency(benchmark::State& state)
{
    const bool ownerExits = state.range(0) == 1;
    const QByteArray usersCopy = "the user's own clipboard";
    ClipboardOwner owner;
    TargetWindow target(TargetWindow::Kind::QtTextEdit);
    TimedScheduler scheduler;
    TimedKeyPoster poster;
    TimedPasteboard clipboard;
    if (!target.start()) {
        state.SkipWithError("no target window");
        return;
    }
    // Four characters: three gaps of the paced erase, all within the 60 ms before the paste.
    RealEngine real({{"qsig", kBody, false, {}}}, scheduler, poster, clipboard, poster.sender());
    // What the clipboard took in the paste's work item, up to the Control+V: not what was made
    // ready at the match, nor the restore after the paste.
    double savingAtItem = 0;
    double owningAtItem = 0;
    double savingInItem = 0;
    double owningInItem = 0;
    double keepingAtItem = 0;
    double keepingInItem = 0;
    scheduler.onStart = [&](std::chrono::milliseconds delay) {
        if (delay == 60ms) {
            savingAtItem = clipboard.savingMs();
            owningAtItem = clipboard.owningMs();
            keepingAtItem = clipboard.keepingMs();
        }
    };
    poster.onPaste = [&] {
        savingInItem = clipboard.savingMs() - savingAtItem;
        owningInItem = clipboard.owningMs() - owningAtItem;
        keepingInItem = clipboard.keepingMs() - keepingAtItem;
    };
    FetchWatch fetch;
    std::vector<Run> runs;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            if (!(ownerExits ? setForeignClipboard(usersCopy) : owner.copy(usersCopy)) || !pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
                || !target.waitForText(QString())) {
                state.SkipWithError("the target could not be cleared");
                return;
            }
            scheduler.clear();
            fetch.reset();
            clipboard.reset();
            if (!typeText(QStringLiteral("qsig"), 30) || !target.waitForText(kBody) || !real.idle()) {
                state.SkipWithError("the snippet did not expand");
                return;
            }
            // The abbreviation's last key.
            const QList<qint64> arrivals = target.keyArrivals();
            const qsizetype last = target.keyNames().lastIndexOf(QStringLiteral("G"));
            const QList<qint64> paste = target.lastPasteTimes();
            if (last < 0 || last >= arrivals.size() || paste.size() != 2) {
                state.SkipWithError("the target did not see the keys and the paste");
                return;
            }
            const qint64 key = arrivals[last];
            const qsizetype ctrlV = target.keyNames().lastIndexOf(QStringLiteral("Ctrl+V"));
            // The work items were cleared before the run: the first of 50 ms is the erase. (A busy
            // target may show the key only after the erase has begun.)
            const qint64 erase = scheduler.startOf(50ms, 0);
            const qint64 pasteItem = scheduler.startOf(60ms, erase);
            if (erase == 0 || pasteItem == 0 || poster.pasted() < pasteItem || fetch.fetched() < poster.pasted()) {
                std::fprintf(stderr, "key %lld erase %lld paste item %lld ctrl+v %lld fetch %lld body %lld\n",
                             static_cast<long long>(key), static_cast<long long>(erase), static_cast<long long>(pasteItem),
                             static_cast<long long>(poster.pasted()), static_cast<long long>(fetch.fetched()),
                             static_cast<long long>(paste[1]));
                const QStringList names = target.keyNames();
                for (qsizetype k = 0; k < names.size() && k < arrivals.size(); ++k)
                    std::fprintf(stderr, "  %s %lld\n", qPrintable(names[k]), static_cast<long long>(arrivals[k]));
                state.SkipWithError("a step of the expansion was not seen");
                return;
            }
            const auto ms = [](qint64 from, qint64 to) { return static_cast<double>(to - from) / 1000.0; };
            Run run;
            run.eraseLate = ms(key, erase) - 50;
            run.pasteLate = ms(erase, pasteItem) - 60;
            run.toCtrlV = ms(pasteItem, poster.pasted());
            // The restore after the paste reads and writes too; only the paste's own part counts.
            run.savedAhead = savingAtItem;
            run.ownedAhead = owningAtItem;
            run.saving = savingInItem;
            run.owning = owningInItem;
            run.keeping = keepingInItem;
            run.posting = poster.postingMs();
            run.toFetch = ms(poster.pasted(), fetch.fetched());
            run.toKey = ctrlV > last && ctrlV < arrivals.size() ? ms(poster.pasted(), arrivals[ctrlV]) : 0;
            run.toList = ctrlV > last && ctrlV < arrivals.size() && fetch.listed() ? ms(arrivals[ctrlV], fetch.listed()) : 0;
            run.toBody = ms(fetch.fetched(), paste[1]);
            run.beyondDelays = ms(key, paste[1]) - kFixedDelaysMs;
            runs.push_back(run);
        }
    }
    std::fprintf(stderr, "  the clipboard's owner %s:\n", ownerExits ? "exits as it loses the clipboard" : "keeps running");
    const auto report = [&](const char* name, double Run::*field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(run.*field);
        const Quantiles q = quantiles(values);
        state.counters[std::string(name) + "_med"] = q.median;
        state.counters[std::string(name) + "_p95"] = q.p95;
        std::fprintf(stderr, "  %-14s median %7.2f ms   p95 %7.2f ms\n", name, q.median, q.p95);
    };
    report("erase_late", &Run::eraseLate);
    report("paste_late", &Run::pasteLate);
    report("saved_ahead", &Run::savedAhead);
    report("owned_ahead", &Run::ownedAhead);
    report("to_ctrl_v", &Run::toCtrlV);
    report("  saving", &Run::saving);
    report("  owning", &Run::owning);
    report("  keeping", &Run::keeping);
    report("  posting", &Run::posting);
    report("to_fetch", &Run::toFetch);
    report("  to_key", &Run::toKey);
    report("  to_list", &Run::toList);
    report("to_body", &Run::toBody);
    report("beyond_delays", &Run::beyondDelays);
    // Where the slowest expansions lost their time.
    std::vector<Run> slowest = runs;
    std::sort(slowest.begin(), slowest.end(), [](const Run& a, const Run& b) { return a.beyondDelays > b.beyondDelays; });
    slowest.resize(std::min<std::size_t>(slowest.size(), 3));
    for (const Run& run : slowest) {
        std::fprintf(stderr,
                     "  slow run: %.2f ms beyond (erase late %.2f, paste late %.2f, to Control+V %.2f [saving %.2f, owning %.2f, "
                     "keeping %.2f, posting %.2f], to key %.2f, to list %.2f, to fetch %.2f, to body %.2f)\n",
                     run.beyondDelays, run.eraseLate, run.pasteLate, run.toCtrlV, run.saving, run.owning, run.keeping, run.posting, run.toKey,
                     run.toList, run.toFetch, run.toBody);
    }
}
BENCHMARK(BM_ExpansionLatency)->ArgName("owner_exits")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmark::bench::runUnderOwnXSession(argc, argv);
}
