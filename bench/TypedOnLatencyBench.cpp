// needs an X server
// The latency that holding adds to keys typed right after an abbreviation, as a user sees it:
// from the moment the test's keyboard sends a key to the moment the target window receives it,
// for the five keys of " more" typed on after "qap" at a steady pace, against the same keys typed
// while no expansion runs. Runs the real engine, a Qt target and the test's keyboard under a
// private X server. Reported per pace: the median and the worst key, in milliseconds.

#include "RealEngine.h"

#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "XSessionBenchMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

const QString kBody = QStringLiteral("Kind regards from the north shore.");
const QStringList kTypedOn{QStringLiteral("space"), QStringLiteral("m"), QStringLiteral("o"), QStringLiteral("r"),
                           QStringLiteral("e")};

struct Bench {
    TargetWindow target;
    std::unique_ptr<RealEngine> real;
    bool ready = false;

    Bench()
    {
        ready = target.start();
        real = std::make_unique<RealEngine>(std::vector<SnippetRecord>{{"qap", kBody, false, {}}});
    }
};

Bench& bench()
{
    return quillmark::bench::sessionShared<Bench>();
}

// When the target received each of its last `count` keys (steady clock, microseconds).
QList<qint64> lastArrivals(const TargetWindow& target, int count)
{
    QList<qint64> arrivals;
    for (const auto& value : target.keyArrivals())
        arrivals << value;
    return arrivals.mid(std::max<qsizetype>(0, arrivals.size() - count));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// state.range(0): the pace in ms; state.range(1): 1 when the keys follow an abbreviation.
void BM_TypedOnKeys(benchmark::State& state)
{
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("no target window");
        return;
    }
    const int pace = static_cast<int>(state.range(0));
    const bool expanding = state.range(1) != 0;
    Typist& typist = Typist::shared();
    std::vector<double> latencies;
    for (auto _ : state) {
        pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        b.target.waitForText(QString());
        b.real->idle();
        typist.takeSentTimes();
        QStringList keys;
        if (expanding)
            keys << QStringLiteral("q") << QStringLiteral("a") << QStringLiteral("p");
        keys << kTypedOn;
        typist.waitFor(typist.keys(keys, pace));
        const QString expected = (expanding ? kBody : QString()) + QStringLiteral(" more");
        if (!b.target.waitForText(expected, 10000) || !b.real->idle()) {
            state.SkipWithError("the keys did not arrive as typed");
            return;
        }
        const QList<qint64> sent = typist.takeSentTimes().mid(expanding ? 3 : 0);
        const QList<qint64> arrived = lastArrivals(b.target, static_cast<int>(kTypedOn.size()));
        double worst = 0;
        for (qsizetype i = 0; i < std::min(sent.size(), arrived.size()); ++i) {
            const double ms = static_cast<double>(arrived[i] - sent[i]) / 1000.0;
            latencies.push_back(ms);
            worst = std::max(worst, ms);
        }
        state.SetIterationTime(worst / 1000.0);
    }
    state.counters["median_ms"] = median(latencies);
    state.counters["worst_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
}
BENCHMARK(BM_TypedOnKeys)
    ->ArgNames({"pace_ms", "after_abbreviation"})
    ->ArgsProduct({{12, 30, 120}, {0, 1}})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmark::bench::runUnderOwnXSession(argc, argv);
}
