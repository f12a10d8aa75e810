// SPDX-License-Identifier: GPL-3.0-or-later

// Needs widgets for the whole-set case; runs offscreen unless told otherwise.
#include "core/files/observationfilereader.h"
#include "core/observations/gravityoffset.h"
#include "core/observations/offsettype.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
QString stationText(int stations) {
    QString text = QStringLiteral("Bench line\n");
    QTextStream out(&text);
    for (int i = 0; i < stations; ++i)
        out << i * 12.5 << '\t' << (i % 1000) * 3.25 << "\t-1.5\t"
            << (i % 5 == 0 ? -999999.0 : i * 0.001) << '\n';
    out.flush();
    return text;
}
} // namespace

// Parsing only; the line sink counts lines the way a cheap console would.
static void BM_ReadStations(benchmark::State& state) {
    const QString text = stationText(static_cast<int>(state.range(0)));
    long long lines = 0;
    for (auto _ : state) {
        QString copy = text;
        QTextStream in(&copy, QIODevice::ReadOnly);
        ObservationFileContent content =
            ObservationFileReader::readStream(in, [&lines](const QString&) { ++lines; });
        ObservationFileReader::convertToSI(content, 1, 1);
        benchmark::DoNotOptimize(content.points.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStations)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A station file read into a new set of the main window, as File > open set does it after the
// units dialog: the reader echoing every line to the log, the conversion, the effect columns
// of the bodies (none here) and the registration with the window.
static void BM_ReadStationFileIntoSet(benchmark::State& state) {
    QTemporaryDir dir;
    QFile file(dir.filePath("survey.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(stationText(static_cast<int>(state.range(0))).toUtf8());
    file.close();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>();
        state.ResumeTiming();
        auto* set = new ObservationSet(file.fileName(), 1, 0, window.get());
        window->addObservationSet(set);
        benchmark::DoNotOptimize(set->pointList().data());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStationFileIntoSet)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_BestFit(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<double> empirical(n), sums(n);
    for (size_t i = 0; i < n; ++i) {
        empirical[i] = i % 5 == 0 ? NODATA_VALUE : i * 1e-8;
        sums[i] = i * 2e-9;
    }
    for (auto _ : state) {
        GravityOffset::BestFit fit;
        fit.addStations(empirical, sums);
        benchmark::DoNotOptimize(fit.offset());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BestFit)->Arg(1000000);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
