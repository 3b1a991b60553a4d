// The cost of one key on the tap thread: the rules, the typing buffer and matching against the
// snippet records, with the index and with a scan of every record; and the cost of rebuilding the
// records' snapshot. Goals: under 5 µs per key at 100,000 records and at least 100 times cheaper
// than the scan; a snapshot of 10,000 records rebuilt in under 20 ms.

#include "BenchMain.h"

#include "BenchEngine.h"

#include "Expansion/SnippetIndex.h"
#include "Expansion/TextExpansionService.h"
#include "Expansion/TypingBuffer.h"
#include "Platform/KeyCodes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

using namespace quillmark;

namespace {

// Abbreviations that end like typed words but begin with a character never typed, so the buffer
// stays full and every key walks as far as matching can go, as in real typing.
std::vector<SnippetRecord> makeRecords(std::size_t count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(2, 7);
    std::vector<SnippetRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        QString abbreviation = QStringLiteral(";");
        for (int n = length(random); n > 0; --n)
            abbreviation += QChar(letter(random));
        records.push_back({abbreviation, QStringLiteral("Body ") + abbreviation, false, std::nullopt});
    }
    return records;
}

QString typedLetters()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    QString text;
    for (int i = 0; i < 4096; ++i)
        text += QChar(letter(random));
    return text;
}

using Engine = bench::BenchEngine;

void BM_HandleKeyDown(benchmark::State& state)
{
    Engine engine;
    engine.service.updateSnippets(makeRecords(static_cast<std::size_t>(state.range(0))));
    const QString letters = typedLetters();
    std::vector<KeyDownEvent> keys;
    for (QChar c : letters)
        keys.push_back({KeyCode::Other, 0, QString(c)});
    const ActiveApplication editor{true, QStringLiteral("Editor"), 1, false};
    std::size_t i = 0;
    for (auto _ : state) {
        engine.service.handleKeyDown(keys[i], editor);
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleKeyDown)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

// The same key with the records scanned one by one for a suffix, as the plain reading of the
// matching rule does.
void BM_NaiveScan(benchmark::State& state)
{
    const auto records = makeRecords(static_cast<std::size_t>(state.range(0)));
    const QString letters = typedLetters();
    TypingBuffer buffer;
    std::size_t i = 0;
    for (auto _ : state) {
        buffer.append(QString(letters[static_cast<qsizetype>(i)]));
        benchmark::DoNotOptimize(SnippetIndex::naiveFirstMatch(records, buffer.text()));
        i = (i + 1) % static_cast<std::size_t>(letters.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NaiveScan)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The engine taking the library again after a save: one abbreviation changed each time (the
// trie is built again), or, with a second argument of 1, only bodies (it is kept).
void BM_RebuildSnapshot(benchmark::State& state)
{
    Engine engine;
    const auto records = makeRecords(static_cast<std::size_t>(state.range(0)));
    auto changed = records;
    if (state.range(1) == 0)
        changed.back().abbreviation += QLatin1Char('x');
    else
        changed.back().expandedText += QLatin1Char('x');
    bool other = false;
    for (auto _ : state) {
        engine.service.updateSnippets((other = !other) ? changed : records);
    }
}
BENCHMARK(BM_RebuildSnapshot)->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return quillmark::bench::runBenchmarks(argc, argv);
}
