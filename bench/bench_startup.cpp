// Start-up of the program window on the shipped data: from loading the data files
// to a shown main window (offscreen). Target: under 300 ms; resident memory under
// 150 MB (reported as the MaxRssMB counter).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <sys/resource.h>

#include "platform/AppPaths.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/NoMainDialogs.h"

namespace {

using NoDialogs = irt::test::NoMainDialogs;

void BM_StartToShownWindow(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    std::string data = IRT_DATA_DIR;
    irt::AppPath = data.substr(0, data.size() - 4); // the folder holding "data"
    for (auto _ : state) {
        std::string error;
        auto window = irt::StartMainWindow({}, std::make_shared<NoDialogs>(), error, true);
        if (!window) state.SkipWithError(error.c_str());
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["MaxRssMB"] = double(usage.ru_maxrss) / 1024.0;
    (void)app;
}
BENCHMARK(BM_StartToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
