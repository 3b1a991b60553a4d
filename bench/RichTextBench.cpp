// Reading and writing a rich document of about 100 KB of RTF (and writing it as HTML): paragraphs
// of varied alignment, runs in several fonts, sizes, traits and colours, links and non-ASCII text.

#include "BenchMain.h"

#include "RichText/AttributedText.h"
#include "RichText/HtmlWriter.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "RichText/TextDocumentBridge.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <array>

using namespace quillmark;

namespace {

constexpr qsizetype kTargetRtfBytes = 100 * 1024;

AttributedText makeDocument()
{
    const std::array<QString, 4> families{QStringLiteral("Helvetica"), QStringLiteral("Times New Roman"),
                                          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Serif")};
    const std::array<ParagraphAlignment, 5> alignments{ParagraphAlignment::Natural, ParagraphAlignment::Left,
                                                       ParagraphAlignment::Center, ParagraphAlignment::Right,
                                                       ParagraphAlignment::Justified};
    const std::array<QString, 6> words{QStringLiteral("Lorem "), QStringLiteral("ipsum "), QStringLiteral(u"café "),
                                       QStringLiteral(u"naïve "), QStringLiteral(u"€uro "), QStringLiteral(u"日本語 ")};
    AttributedText text;
    for (int paragraph = 0; RtfWriter::write(text).size() < kTargetRtfBytes; ++paragraph) {
        AttributedText block;
        for (int run = 0; run < 12; ++run) {
            TextAttributes a;
            const int k = paragraph * 12 + run;
            if (k % 3 != 0)
                a.font = FontAttributes{families[std::size_t(k % 4)], 10.0 + k % 9, k % 5 == 0, k % 7 == 0};
            a.underline = k % 11 == 0;
            a.strikethrough = k % 13 == 0;
            if (k % 4 == 1)
                a.foreground = RgbColor{(k * 37) % 256, (k * 91) % 256, (k * 53) % 256};
            if (k % 9 == 2)
                a.background = RgbColor{255, 250, 200};
            if (k % 17 == 3)
                a.link = QStringLiteral("https://example.com/page/%1").arg(k);
            a.alignment = alignments[std::size_t(paragraph % 5)];
            QString piece;
            for (int w = 0; w < 4; ++w)
                piece += words[std::size_t((k + w) % 6)];
            block.append(piece, a);
        }
        block.append(QStringLiteral("\n"), block.attributesAt(block.length() - 1));
        text.append(block);
    }
    return text;
}

const AttributedText& document()
{
    static const AttributedText text = makeDocument();
    return text;
}

void BM_ReadRtf(benchmark::State& state)
{
    const QByteArray rtf = RtfWriter::write(document());
    for (auto _ : state) {
        std::optional<AttributedText> text = RtfReader::read(rtf);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void measureWrite(benchmark::State& state, QByteArray (*write)(const AttributedText&))
{
    const AttributedText& text = document();
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray written = write(text);
        bytes = written.size();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_WriteRtf(benchmark::State& state)
{
    measureWrite(state, &RtfWriter::write);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_WriteHtml(benchmark::State& state)
{
    measureWrite(state, &HtmlWriter::write);
}
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteRtf(benchmark::State& state)
{
    const QByteArray rtf = RtfWriter::write(document());
    for (auto _ : state) {
        std::optional<AttributedText> text = RtfReader::read(rtf);
        QByteArray again = RtfWriter::write(*text);
        benchmark::DoNotOptimize(again);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadAndWriteRtf)->Unit(benchmark::kMillisecond);

void BM_DocumentBridgeRoundTrip(benchmark::State& state)
{
    const AttributedText& text = document();
    for (auto _ : state) {
        auto qtDocument = TextDocumentBridge::toDocument(text);
        AttributedText back = TextDocumentBridge::fromDocument(*qtDocument);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DocumentBridgeRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The bridge uses fonts and palettes, which need a GUI application (offscreen is enough).
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return quillmark::bench::runBenchmarks(argc, argv);
}
