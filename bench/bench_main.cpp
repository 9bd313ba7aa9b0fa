// The benchmarks' main: runs them as Google Benchmark's own main does, but ends with status 1
// when any benchmark reported an error, so that a smoke run which could not measure fails.
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class ErrorCountingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            errors += run.error_occurred ? 1 : 0;
        ConsoleReporter::ReportRuns(runs);
    }

    int errors = 0;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors == 0 ? 0 : 1;
}
