// needs an X server
// What the running program costs, measured on the program itself under an X server of its own
// with a tray, a Qt line field of ours as the target and keys typed by a child process.
//
// Idle (started, tray icon shown, no window open, nobody typing): the context switches of every
// thread and the CPU time over a minute, from /proc/PID/task/*/status and schedstat, and the
// proportional memory (PSS). Three minutes of one run: the first after the start, the next one,
// and one after the main window and the tray window were shown and closed. Goals: no wake-up of
// our own, PSS at most 40 MiB.
//
// Typing: CPU time per keystroke of the key tap's thread and of the whole process, with 10,
// 1,000, 10,000 and 100,000 snippets, for prose typed at 12 ms a key that never completes an
// abbreviation, arriving as a keyboard attached to the core keyboard sends it (every physical
// keyboard is); once more through the typist's own keyboard, a second master device as the
// end-to-end tests type, whose modifiers the tap follows key by key. Goal: at most 10 µs a
// keystroke, flat up to 100,000 snippets. Beside them, what the same keys cost a bare reader: a
// thread of this benchmark with an X connection of its own that selects the same events and only
// reads them. That is the floor any keyboard watcher pays on the machine (waking up, reading the
// socket); what the tap costs beyond it is its own work.
//
// Every figure is also printed per thread on standard error.

#include "AppSession.h"

#include "App/MenuBarContentView.h"
#include "Foundation/Clock.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "XSessionBenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <cstdio>
#include <map>
#include <random>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

// Begins with a character no other abbreviation has, so that none of them ends a prefix of it.
const QString kProbe = QStringLiteral("#probe");
const QString kProbeBody = QStringLiteral("probe ok");
constexpr int kPaceMs = 12;

// One thread of the program, as /proc tells of it.
struct TaskSample {
    QByteArray name;
    qint64 switches = 0; // voluntary and not
    qint64 cpuNs = 0;
};
using ProcessSample = std::map<int, TaskSample>;

QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after "field:" in a /proc file of such lines ("Pss:  1234 kB").
qint64 statusField(const QByteArray& status, const QByteArray& field)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).simplified().split(' ').value(0).toLongLong();
    }
    return 0;
}

ProcessSample sample(qint64 pid)
{
    ProcessSample result;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks + QLatin1Char('/') + tid;
        const QByteArray status = readProc(task + QStringLiteral("/status"));
        TaskSample s;
        s.name = readProc(task + QStringLiteral("/comm")).trimmed();
        s.switches = statusField(status, "voluntary_ctxt_switches") + statusField(status, "nonvoluntary_ctxt_switches");
        // schedstat's first field: nanoseconds on a CPU, finer than the clock ticks of stat.
        s.cpuNs = readProc(task + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        result[tid.toInt()] = s;
    }
    return result;
}

// What each thread did between two samples; a thread that came meanwhile counts whole.
struct TaskDelta {
    int tid = 0;
    QByteArray name;
    qint64 switches = 0;
    qint64 cpuNs = 0;
};

std::vector<TaskDelta> difference(const ProcessSample& before, const ProcessSample& after)
{
    std::vector<TaskDelta> result;
    for (const auto& [tid, now] : after) {
        const auto then = before.find(tid);
        const TaskSample start = then == before.end() ? TaskSample{} : then->second;
        result.push_back({tid, now.name, now.switches - start.switches, now.cpuNs - start.cpuNs});
    }
    return result;
}

void printThreads(const char* title, const std::vector<TaskDelta>& deltas)
{
    std::fprintf(stderr, "  %s\n", title);
    for (const TaskDelta& d : deltas)
        std::fprintf(stderr, "    %-7d %-16s %6lld switches %10.3f ms\n", d.tid, d.name.constData(),
                     static_cast<long long>(d.switches), static_cast<double>(d.cpuNs) / 1e6);
}

// The thread that runs the key tap: the one named so, or else the busiest other thread that
// carries the program's own name (a thread started with std::thread inherits it).
const TaskDelta* tapThread(const std::vector<TaskDelta>& deltas, qint64 pid)
{
    const TaskDelta* found = nullptr;
    QByteArray programName;
    for (const TaskDelta& d : deltas) {
        if (d.tid == pid)
            programName = d.name;
        if (d.name == "quillmark-tap")
            return &d;
    }
    for (const TaskDelta& d : deltas) {
        if (d.tid != pid && d.name == programName && (!found || d.cpuNs > found->cpuNs))
            found = &d;
    }
    return found;
}

// Reads the raw key events the tap reads, and does nothing with them.
class BareKeyReader final {
public:
    BareKeyReader()
    {
        m_display = XOpenDisplay(nullptr);
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        if (!m_display || m_wake < 0)
            return;
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask, XI_RawKeyPress);
        XISetMask(mask, XI_RawKeyRelease);
        XIEventMask events{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &events, 1);
        XSync(m_display, False);
        XSetEventQueueOwner(m_display, XCBOwnsEventQueue);
        m_thread = std::thread([this] { run(); });
        while (m_tid.load() == 0)
            std::this_thread::yield();
    }
    ~BareKeyReader()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof(one));
            m_thread.join();
        }
        if (m_display)
            XCloseDisplay(m_display);
        if (m_wake >= 0)
            ::close(m_wake);
    }
    BareKeyReader(const BareKeyReader&) = delete;
    BareKeyReader& operator=(const BareKeyReader&) = delete;

    qint64 cpuNs() const
    {
        const int tid = m_tid.load();
        return tid ? readProc(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid)).split(' ').value(0).toLongLong() : -1;
    }

private:
    void run()
    {
        m_tid.store(static_cast<int>(::syscall(SYS_gettid)));
        xcb_connection_t* connection = XGetXCBConnection(m_display);
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
                std::free(event);
            if (::poll(fds, 2, -1) < 0 || fds[1].revents || xcb_connection_has_error(connection))
                return;
        }
    }

    Display* m_display = nullptr;
    int m_wake = -1;
    std::atomic<int> m_tid{0};
    std::thread m_thread;
};

double pssMiB(qint64 pid)
{
    return static_cast<double>(statusField(readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)), "Pss")) / 1024.0;
}

// Abbreviations that begin with a character never typed, so that prose typed never completes one
// while every key still walks as far into the matcher as it can.
std::vector<QString> abbreviations(int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(2, 7);
    std::vector<QString> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString abbreviation = QStringLiteral(";");
        for (int n = length(random); n > 0; --n)
            abbreviation += QChar(letter(random));
        result.push_back(abbreviation);
    }
    return result;
}

// The store the program opens: the probe (newest, so first in the list) and `count` snippets.
bool writeStore(int count)
{
    const QString folder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Quillmark"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const auto model = DataModel::load(DataModel::defaultResourcePath());
    if (!model)
        return false;
    ViewContext context{SystemClock::shared()};
    if (!context.open(QDir(folder).filePath(QStringLiteral("Quillmark.sqlite")), *model))
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto add = [&](const QString& abbreviation, const QString& body, qint64 age) {
        SnippetEntity* snippet = context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setTitle(abbreviation);
        snippet->setAbbreviation(abbreviation);
        snippet->setExpandedText(body);
        snippet->setCreatedAt(now.addSecs(-age));
        snippet->setUpdatedAt(now);
    };
    add(kProbe, kProbeBody, 0);
    qint64 age = 0;
    for (const QString& abbreviation : abbreviations(count))
        add(abbreviation, QStringLiteral("Body of ") + abbreviation, ++age);
    return !context.save().has_value();
}

// Sentences of lower-case words, each begun with a capital and ended with a full stop.
QString prose(int characters)
{
    static const QStringList words{"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while",
                                   "every", "letter", "of", "this", "text", "is", "typed", "by", "hand", "and",
                                   "none", "ends", "an", "abbreviation", "so", "nothing", "expands"};
    std::mt19937 random(7);
    std::uniform_int_distribution<qsizetype> pick(0, words.size() - 1);
    QString text;
    bool sentenceStart = true;
    int wordsInSentence = 0;
    while (text.size() < characters) {
        QString word = words[pick(random)];
        if (sentenceStart)
            word[0] = word[0].toUpper();
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += word;
        sentenceStart = ++wordsInSentence == 9;
        if (sentenceStart) {
            text += QLatin1Char('.');
            wordsInSentence = 0;
        }
    }
    return text.left(characters);
}

// The shared pieces: the tray, the target window, and the program while it runs.
struct Session {
    TargetWindow target{TargetWindow::Kind::QtLineEdit};
    bool ready = false;

    Session() { ready = XSession::current()->startTray() && target.start(); }
};

Session& session()
{
    return quillmark::bench::sessionShared<Session>();
}

bool clearTarget(TargetWindow& target)
{
    return target.activate() && pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
        && target.waitForText(QString());
}

qint64 processCpuNs(qint64 pid)
{
    qint64 total = 0;
    for (const auto& [tid, task] : sample(pid))
        total += task.cpuNs;
    return total;
}

// Waits until the program has used no CPU for a second: what the start or the probe's expansion
// set going (the expansion sound among it) is over before anything is measured.
bool settles(qint64 pid)
{
    qint64 last = processCpuNs(pid);
    QElapsedTimer calm;
    calm.start();
    QElapsedTimer tick;
    tick.start();
    return eventually(
        [&] {
            if (tick.elapsed() < 200)
                return false;
            tick.restart();
            const qint64 now = processCpuNs(pid);
            if (now != last)
                calm.restart();
            last = now;
            return calm.elapsed() >= 1000;
        },
        30000);
}

// Starts the program over a store of `count` snippets and waits until it shows its tray icon.
bool launch(RunningApp& app, int count)
{
    return writeStore(count) && app.start() && eventually([&] { return !app.trayIconWindow().isEmpty(); }, 60000);
}

// Waits until the program expands the probe, which shows that its key tap runs and its snippets
// are loaded (typed again while it is still loading them), and until the clipboard holds what it
// held before.
bool expandsProbe(TargetWindow& target)
{
    const bool expanded = eventually(
        [&] { return clearTarget(target) && typeText(kProbe, kPaceMs) && target.waitForText(kProbeBody, 5000); },
        180000);
    return expanded && eventually([] { return clipboard().isEmpty(); }) && clearTarget(target);
}

// The program's context switches and CPU time over the next minute, printed per thread.
struct Minute {
    qint64 switches = 0;
    double cpuMs = 0;
};

Minute quietMinute(RunningApp& app, const char* title)
{
    const ProcessSample before = sample(app.pid());
    QElapsedTimer elapsed;
    elapsed.start();
    // Nothing of the benchmark's own runs meanwhile but this wait.
    eventually([&] { return elapsed.elapsed() >= 60000; }, 61000);
    const std::vector<TaskDelta> deltas = difference(before, sample(app.pid()));
    printThreads(title, deltas);
    Minute minute;
    for (const TaskDelta& d : deltas) {
        minute.switches += d.switches;
        minute.cpuMs += static_cast<double>(d.cpuNs) / 1e6;
    }
    return minute;
}

// Opens the main window (a second start does) and closes it with Alt+F4 through the window
// manager; opens the tray window with a click on the tray icon (repeated while the icon is not
// ready for it) and closes it with a click elsewhere.
bool showAndCloseWindows(RunningApp& app)
{
    const auto window = [&] { return app.visibleWindowOfWidth(960); };
    if (!app.startSecondInstance() || !eventually([&] { return !window().isEmpty(); }, 30000)
        || !pressKeys({QStringLiteral("alt+F4")}) || !eventually([&] { return window().isEmpty(); }))
        return false;
    const QString icon = app.trayIconWindow();
    const auto popup = [&] { return app.visibleWindowOfWidth(MenuBarContentView::contentWidth); };
    const bool opened = eventually(
        [&] {
            runOn(app.display(), QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--window"), icon, QStringLiteral("1")});
            return eventually([&] { return !popup().isEmpty(); }, 3000);
        },
        30000);
    runOn(app.display(), QStringLiteral("xdotool"),
          {QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("600"), QStringLiteral("click"), QStringLiteral("1")});
    return opened && eventually([&] { return popup().isEmpty(); });
}

// Three quiet minutes of one run of the program: the first after its start (the update check is
// due a minute after it), the next one, and one after the windows were shown and closed.
void BM_Idle(benchmark::State& state)
{
    Session& s = session();
    if (!s.ready) {
        state.SkipWithError("no tray or no target window");
        return;
    }
    for (auto _ : state) {
        RunningApp app;
        if (!launch(app, 10)) {
            state.SkipWithError("the program did not start");
            return;
        }
        settles(app.pid());
        const Minute first = quietMinute(app, "the first minute after the start:");
        const Minute second = quietMinute(app, "the minute after:");
        if (!showAndCloseWindows(app)) {
            state.SkipWithError("the windows did not open and close");
            return;
        }
        settles(app.pid());
        const Minute afterWindows = quietMinute(app, "the minute after the windows closed:");
        state.SetIterationTime(180);
        state.counters["first_switches"] = static_cast<double>(first.switches);
        state.counters["first_cpu_ms"] = first.cpuMs;
        state.counters["next_switches"] = static_cast<double>(second.switches);
        state.counters["next_cpu_ms"] = second.cpuMs;
        state.counters["after_windows_switches"] = static_cast<double>(afterWindows.switches);
        state.counters["after_windows_cpu_ms"] = afterWindows.cpuMs;
        state.counters["pss_MiB"] = pssMiB(app.pid());
    }
}
BENCHMARK(BM_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// state.range(0): the number of snippets; state.range(1): 1 to type through the typist's own
// keyboard.
void BM_Keystroke(benchmark::State& state)
{
    Session& s = session();
    if (!s.ready) {
        state.SkipWithError("no tray or no target window");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const QString text = prose(600);
    for (auto _ : state) {
        RunningApp app;
        if (!launch(app, count) || !expandsProbe(s.target) || !settles(app.pid())) {
            state.SkipWithError("the program did not expand the probe");
            return;
        }
        Typist& typist = Typist::shared();
        const bool ownKeyboard = state.range(1) == 1;
        if (!ownKeyboard)
            typist.run(QStringLiteral("through core"));
        BareKeyReader bare;
        const qint64 bareBefore = bare.cpuNs();
        const ProcessSample before = sample(app.pid());
        QElapsedTimer elapsed;
        elapsed.start();
        const bool typed = typeText(text, kPaceMs) && s.target.waitForText(text, 60000);
        typist.run(QStringLiteral("through own"));
        if (!typed) {
            state.SkipWithError("the text did not arrive as typed");
            return;
        }
        const std::vector<TaskDelta> deltas = difference(before, sample(app.pid()));
        const qint64 bareNs = bare.cpuNs() - bareBefore;
        state.SetIterationTime(static_cast<double>(elapsed.elapsed()) / 1000.0);
        qint64 processNs = 0;
        for (const TaskDelta& d : deltas)
            processNs += d.cpuNs;
        const TaskDelta* tap = tapThread(deltas, app.pid());
        const double keys = static_cast<double>(text.size());
        state.counters["keys"] = keys;
        state.counters["tap_us_per_key"] = tap ? static_cast<double>(tap->cpuNs) / 1e3 / keys : -1;
        state.counters["process_us_per_key"] = static_cast<double>(processNs) / 1e3 / keys;
        state.counters["bare_reader_us_per_key"] = static_cast<double>(bareNs) / 1e3 / keys;
        std::fprintf(stderr, "  %d snippets, %d keys%s:\n", count, static_cast<int>(keys), ownKeyboard ? ", own keyboard" : "");
        printThreads("typing:", deltas);
        clearTarget(s.target);
    }
}
BENCHMARK(BM_Keystroke)
    ->ArgNames({"snippets", "own_keyboard"})
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmark::bench::runUnderOwnXSession(argc, argv);
}
