#pragma once

// How every benchmark program runs its benchmarks. Google Benchmark exits with 0 even when a
// benchmark could not measure (SkipWithError), so a figure that is missing would pass unnoticed;
// here the program ends with 1 and says which benchmark it was and why.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace quillmark::bench {

class FailureCountingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                m_failures.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::vector<std::string>& failures() const { return m_failures; }

private:
    std::vector<std::string> m_failures;
};

// The console's options as the library's own reporter takes them from the command line, which a
// reporter passed in does not read.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions(int argc, char** argv)
{
    bool color = ::isatty(STDOUT_FILENO) != 0;
    bool tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        constexpr std::string_view colorFlag = "--benchmark_color=";
        if (argument.starts_with(colorFlag)) {
            const std::string_view value = argument.substr(colorFlag.size());
            if (value != "auto")
                color = value == "true" || value == "yes" || value == "1";
        } else if (argument == "--benchmark_counters_tabular" || argument == "--benchmark_counters_tabular=true") {
            tabular = true;
        }
    }
    int options = benchmark::ConsoleReporter::OO_None;
    if (color)
        options |= benchmark::ConsoleReporter::OO_Color;
    if (tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

inline int runBenchmarks(int argc, char** argv)
{
    FailureCountingReporter reporter(consoleOptions(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failure : reporter.failures())
        std::fprintf(stderr, "could not measure %s\n", failure.c_str());
    return reporter.failures().empty() ? 0 : 1;
}

} // namespace quillmark::bench
