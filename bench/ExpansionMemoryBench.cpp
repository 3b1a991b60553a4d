// needs an X server
// Memory over a thousand expansions in a row: plain, date, clipboard and rich bodies in turn, the
// whole engine against a private X server as the program wires it, the keys from the test's own
// keyboard into a Qt text edit of ours, which is emptied after each. Before each expansion another
// application copies something new, which must be on the clipboard again afterwards, and shows
// and hides a tooltip, as the windows of a desktop come and go. The process's resident memory and
// the heap it uses are read after every hundred expansions.
// Goal: from the hundredth expansion to the thousandth, resident memory grows by less than 1 MiB.
//
// Counters: rss_<n> and heap_<n>, MiB after n expansions; rss_growth and heap_growth, KiB from
// the hundredth to the last.

#include "RealEngine.h"

#include "RichText/AttributedText.h"
#include "RichText/RtfWriter.h"
#include "support/TargetWindow.h"
#include "XSessionBenchMain.h"

#include <QDate>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <X11/Xlib.h>

#include <malloc.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

constexpr int kExpansions = 1000;
constexpr int kReadEvery = 100;

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Another application's tooltip, shown and hidden again.
void tooltipComesAndGoes(Display* other)
{
    const Window tip = XCreateSimpleWindow(other, DefaultRootWindow(other), 100, 100, 120, 24, 0, 0, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(other, tip, CWOverrideRedirect, &attributes);
    XMapWindow(other, tip);
    XUnmapWindow(other, tip);
    XDestroyWindow(other, tip);
    XSync(other, False);
}

struct Snippet {
    QString abbreviation;
    // Whether the target shows this snippet's body, given what the user copied.
    std::function<bool(const QString& text, const QString& copied)> landed;
};

void BM_ThousandExpansions(benchmark::State& state)
{
    TargetWindow target(TargetWindow::Kind::QtTextEdit);
    if (!target.start()) {
        state.SkipWithError("no target window");
        return;
    }
    AttributedText rich(QStringLiteral("Kind regards, Ada"));
    rich.setFont({0, 4}, FontAttributes{QStringLiteral("Helvetica"), 13.0, true, false});
    RealEngine real({{"qplain", "Best regards, Ada Lovelace", false, {}},
                     {"qdate", "Written on {date:yyyy-MM-dd}", false, {}},
                     {"qclip", "You copied: {clipboard}", false, {}},
                     {"qrich", rich.string(), true, RtfWriter::write(rich)}});
    const QRegularExpression date(QStringLiteral("^Written on \\d{4}-\\d{2}-\\d{2}$"));
    const std::vector<Snippet> snippets{
        {"qplain", [](const QString& t, const QString&) { return t == QLatin1String("Best regards, Ada Lovelace"); }},
        {"qdate", [&](const QString& t, const QString&) { return date.match(t).hasMatch(); }},
        {"qclip", [](const QString& t, const QString& copied) { return t == QStringLiteral("You copied: ") + copied; }},
        {"qrich", [](const QString& t, const QString&) { return t == QLatin1String("Kind regards, Ada"); }},
    };
    const std::unique_ptr<Display, int (*)(Display*)> other(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!other) {
        state.SkipWithError("no second connection to the X server");
        return;
    }
    for (auto _ : state) {
        double rssAtFirstRead = 0;
        double heapAtFirstRead = 0;
        for (int i = 1; i <= kExpansions; ++i) {
            const Snippet& snippet = snippets[size_t(i % snippets.size())];
            const QString copied = QStringLiteral("copied elsewhere, %1").arg(i);
            if (!setForeignClipboard(copied.toUtf8())) {
                state.SkipWithError("another application could not copy");
                return;
            }
            tooltipComesAndGoes(other.get());
            if (!typeText(snippet.abbreviation, 10) || !eventually([&] { return snippet.landed(target.text(), copied); }) || !real.idle()) {
                std::fprintf(stderr, "expansion %d of %s: the target shows \"%s\"\n", i, qPrintable(snippet.abbreviation),
                             qPrintable(target.text()));
                state.SkipWithError("a snippet did not expand");
                return;
            }
            if (!eventually([&] { return clipboard() == copied.toUtf8(); })) {
                state.SkipWithError("the clipboard did not come back");
                return;
            }
            const auto emptied = [&] {
                return pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 10) && target.waitForText(QString(), 5000);
            };
            if (!emptied() && !emptied() && !emptied()) {
                state.SkipWithError("the target could not be emptied");
                return;
            }
            if (i % kReadEvery == 0) {
                const double rss = residentMiB();
                const double heap = heapMiB();
                state.counters["rss_" + std::to_string(i)] = rss;
                state.counters["heap_" + std::to_string(i)] = heap;
                if (i == kReadEvery) {
                    rssAtFirstRead = rss;
                    heapAtFirstRead = heap;
                }
                std::fprintf(stderr, "after %4d expansions: resident %.2f MiB, heap %.2f MiB\n", i, rss, heap);
            }
        }
        state.counters["rss_growth"] = (residentMiB() - rssAtFirstRead) * 1024.0;
        state.counters["heap_growth"] = (heapMiB() - heapAtFirstRead) * 1024.0;
    }
}
BENCHMARK(BM_ThousandExpansions)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmark::bench::runUnderOwnXSession(argc, argv);
}
