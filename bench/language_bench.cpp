// What the window's language costs its start: loading and installing the
// translators of each language (the window's own from its resources, Qt's
// qtbase_*.qm from disk), beside what every start pays anyway in the same
// language, building the main window's 50 controls from the layout.
// The map of the whole program in each language is startup_bench's, run
// under LC_ALL=LANG.
#include "QtBenchmarkMain.h"
#include "app/Layout.h"
#include "app/WindowLanguage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QObject>

#include <cstdlib>
#include <memory>

namespace {

using sg::app::WindowLanguage;

WindowLanguage languageOf(const benchmark::State& state)
{
    return static_cast<WindowLanguage>(state.range(0));
}

void languageArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("language");
    for (const WindowLanguage language :
         {WindowLanguage::asWritten, WindowLanguage::simplified, WindowLanguage::traditional, WindowLanguage::english})
        benchmark->Arg(static_cast<int>(language));
}

// Load and install, then remove (the owner takes its translators with it).
void BM_InstallTranslations(benchmark::State& state)
{
    for (auto _ : state) {
        QObject owner;
        sg::app::installTranslations(languageOf(state), owner);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstallTranslations)->Apply(languageArguments)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference: the main window built from its layout, its texts in the language.
void BM_CreateMainFormReference(benchmark::State& state)
{
    QObject owner;
    sg::app::installTranslations(languageOf(state), owner);
    for (auto _ : state) {
        std::unique_ptr<sg::ui::Form> form = sg::app::createMainForm();
        benchmark::DoNotOptimize(form.get());
    }
}
BENCHMARK(BM_CreateMainFormReference)->Apply(languageArguments)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
