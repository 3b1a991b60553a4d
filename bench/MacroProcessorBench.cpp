// Resolving a long body: about 10 KB of text holding 200 macros of every kind, as plain text and as
// rich text with a change of formatting around every macro; and bodies full of macros that never
// close.

#include "BenchMain.h"

#include "Expansion/MacroProcessor.h"
#include "Foundation/Clock.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace quillmark;

namespace {

constexpr int kMacros = 200;
constexpr int kBodyUnits = 10 * 1024;

const std::array<QString, 10> kMacroTexts{
    QStringLiteral("{date}"),         QStringLiteral("{time:HH:mm}"),     QStringLiteral("{fill:Name}"),
    QStringLiteral("{clipboard}"),    QStringLiteral("{snippet:sig}"),    QStringLiteral("{fill}"),
    QStringLiteral("{ai:Summarise}"), QStringLiteral("{date:yyyy-MM-dd}"), QStringLiteral("{unknown:kept}"),
    QStringLiteral("{cursor}"),
};

QString filler(int units)
{
    static const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog; ");
    QString text;
    while (text.size() < units)
        text += words;
    text.truncate(units);
    return text;
}

struct Body {
    QString plain;
    AttributedText rich;
};

const Body& body()
{
    static const Body built = [] {
        int macroUnits = 0;
        for (int i = 0; i < kMacros; ++i)
            macroUnits += static_cast<int>(kMacroTexts[static_cast<std::size_t>(i) % kMacroTexts.size()].size());
        const int gap = (kBodyUnits - macroUnits) / kMacros;
        Body b;
        TextAttributes bold;
        bold.font = FontAttributes{QStringLiteral("Sans"), 13, true, false};
        TextAttributes tinted;
        tinted.foreground = RgbColor{30, 90, 200};
        for (int i = 0; i < kMacros; ++i) {
            const QString piece = filler(gap);
            const QString& macro = kMacroTexts[static_cast<std::size_t>(i) % kMacroTexts.size()];
            b.plain += piece + macro;
            b.rich.append(piece);
            b.rich.append(macro, i % 2 ? bold : tinted);
        }
        return b;
    }();
    return built;
}

struct Fixture {
    TestClock clock{QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC)};
    MacroProcessor::Environment environment{clock, QStringLiteral("en_US"), QStringLiteral("UTC"),
                                            [] { return std::optional<QString>(QStringLiteral("pasteboard")); }};
    MacroProcessor::FillValues values{{QStringLiteral("Name"), QStringLiteral("Ada Lovelace")},
                                      {QStringLiteral("Value"), QStringLiteral("42")}};
    MacroProcessor::SnippetLookup lookup = [](const QString&) {
        return std::optional<QString>(QStringLiteral("Best regards,\n{fill:Who} on {date}"));
    };
};

void BM_ProcessPlain(benchmark::State& state)
{
    const Fixture f;
    const QString& text = body().plain;
    for (auto _ : state) {
        auto result = MacroProcessor::process(text, QStringLiteral("clip"), f.values, f.lookup, f.environment);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ProcessPlain)->Unit(benchmark::kMillisecond);

void BM_ProcessRich(benchmark::State& state)
{
    const Fixture f;
    const AttributedText& text = body().rich;
    for (auto _ : state) {
        auto result = MacroProcessor::processRich(text, QStringLiteral("clip"), f.values, f.lookup, f.environment);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.length() * 2);
}
BENCHMARK(BM_ProcessRich)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state)
{
    const Fixture f;
    const QString& text = body().plain;
    for (auto _ : state) {
        auto result = MacroProcessor::preview(text, f.environment);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);

void BM_FillInFieldsAndAIRange(benchmark::State& state)
{
    const QString& text = body().plain;
    for (auto _ : state) {
        auto fields = MacroProcessor::extractFillInFields(text);
        auto range = MacroProcessor::findAIMacroRange(text);
        benchmark::DoNotOptimize(fields);
        benchmark::DoNotOptimize(range);
    }
}
BENCHMARK(BM_FillInFieldsAndAIRange)->Unit(benchmark::kMicrosecond);

// A body of "{x:" over and over with no closing brace anywhere: every opening brace starts a macro
// whose argument never ends, the worst case for finding the macros.
void BM_UnclosedMacros(benchmark::State& state)
{
    const Fixture f;
    const QString text = QStringLiteral("{x:").repeated(state.range(0) / 3);
    for (auto _ : state) {
        auto result = MacroProcessor::process(text, QStringLiteral("clip"), f.values, f.lookup, f.environment);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_UnclosedMacros)->Arg(24000)->Arg(96000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmark::bench::runBenchmarks(argc, argv);
}
