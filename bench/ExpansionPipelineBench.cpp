// The main thread's own work for one expansion, from the match to the restored clipboard, with
// the delays taken out (virtual time) and fakes for the keyboard, the clipboard and the caret:
// a plain body, a rich one, and a body whose AI macro is pasted as written while AI macros are
// off. Goal: well under a millisecond for ordinary bodies, so the fixed delays are all the user
// waits for.

#include "BenchMain.h"

#include "BenchEngine.h"

#include "RichText/AttributedText.h"
#include "RichText/RtfWriter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quillmark;
using namespace std::chrono_literals;

namespace {

struct Engine : bench::BenchEngine {
    Engine() { service.startEventTap(); }

    // False when the body was not pasted.
    bool expand(const QString& abbreviation)
    {
        tap.type(abbreviation, {true, QStringLiteral("Editor"), 7, false});
        QCoreApplication::sendPostedEvents();
        scheduler.advance(2000ms);
        const bool pasted = poster.batches.size() >= 2 && !service.isExpanding();
        poster.batches.clear();
        return pasted;
    }
};

void run(benchmark::State& state, Engine& engine)
{
    for (auto _ : state) {
        if (!engine.expand(QStringLiteral("sig"))) {
            state.SkipWithError("the body was not pasted");
            break;
        }
    }
}

const QString kPlainBody = QStringLiteral("Dear customer,\n\nthank you for your message of {date:MMMM d}. "
                                          "We will get back to you shortly.{cursor}\n\nBest regards");

void BM_ExpandPlain(benchmark::State& state)
{
    Engine engine;
    engine.service.updateSnippets({{QStringLiteral("sig"), kPlainBody, false, std::nullopt}});
    run(state, engine);
}
BENCHMARK(BM_ExpandPlain)->Unit(benchmark::kMicrosecond);

void BM_ExpandRich(benchmark::State& state)
{
    Engine engine;
    AttributedText rich(kPlainBody, TextAttributes{});
    rich.setFont({0, 4}, FontAttributes{QStringLiteral("Helvetica"), 13, true, false});
    engine.service.updateSnippets({{QStringLiteral("sig"), kPlainBody, true, RtfWriter::write(rich)}});
    run(state, engine);
}
BENCHMARK(BM_ExpandRich)->Unit(benchmark::kMicrosecond);

// A rich body without an AI macro while AI macros are on: what looking for one costs.
void BM_ExpandRichWhileAIIsOn(benchmark::State& state)
{
    Engine engine;
    engine.ai.setIsEnabled(true);
    AttributedText rich(kPlainBody, TextAttributes{});
    rich.setFont({0, 4}, FontAttributes{QStringLiteral("Helvetica"), 13, true, false});
    engine.service.updateSnippets({{QStringLiteral("sig"), kPlainBody, true, RtfWriter::write(rich)}});
    run(state, engine);
}
BENCHMARK(BM_ExpandRichWhileAIIsOn)->Unit(benchmark::kMicrosecond);

void BM_ExpandAIMacroWhileAIIsOff(benchmark::State& state)
{
    Engine engine;
    engine.service.updateSnippets(
        {{QStringLiteral("sig"), QStringLiteral("Hello,\n{ai: write a short greeting for {clipboard}}\nBye"), false,
          std::nullopt}});
    run(state, engine);
}
BENCHMARK(BM_ExpandAIMacroWhileAIIsOff)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return quillmark::bench::runBenchmarks(argc, argv);
}
