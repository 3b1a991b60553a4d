#pragma once

// How every benchmark program runs its benchmarks. Google Benchmark exits with 0 even when a
// benchmark could not measure (SkipWithError), so a figure that is missing would pass unnoticed;
// here the program ends with 1 and says which benchmark it was and why.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillmark::bench {

class FailureCountingReporter : public benchmark::ConsoleReporter {
public:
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

inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failure : reporter.failures())
        std::fprintf(stderr, "could not measure %s\n", failure.c_str());
    return reporter.failures().empty() ? 0 : 1;
}

} // namespace quillmark::bench
