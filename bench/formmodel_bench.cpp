// Building the form model from the largest real schema set: time per build, the
// heap the built model holds and the process's peak resident size.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using qo::formmodel::TOrvikXSDXML;

// The schema set whose schema files are largest in total.
std::optional<fs::path> LargestSet() {
    const auto dir = qo::test::MinistryDir();
    if (!dir) return std::nullopt;
    std::optional<fs::path> best;
    std::uintmax_t bestSize = 0;
    for (const auto& set : fs::directory_iterator(*dir)) {
        if (!set.is_directory() || !fs::exists(set.path() / "main.xsd")) continue;
        std::uintmax_t size = 0;
        for (const auto& f : fs::recursive_directory_iterator(set.path()))
            if (f.is_regular_file() && f.path().extension() == ".xsd") size += f.file_size();
        if (size > bestSize) {
            bestSize = size;
            best = set.path();
        }
    }
    return best;
}

std::vector<fs::path> FoldersUnder(const fs::path& dir) {
    std::vector<fs::path> folders{dir};
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_directory()) folders.push_back(e.path());
    return folders;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_BuildModelFromSchemas(benchmark::State& state) {
    const auto set = LargestSet();
    if (!set) {
        state.SkipWithError("ministry fixtures not found beside the project");
        return;
    }
    const auto folders = FoldersUnder(*set);
    std::size_t objects = 0;
    double heapKb = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        TOrvikXSDXML model;
        model.SchemaFolders = folders;
        model.LoadXSD((*set / "main.xsd").string());
        model.SetActive(true);
        model.ValidateXSD(false, qo::formmodel::cuoAll);
        if (!model.DocumentElement()) {
            state.SkipWithError("the model was not built");
            return;
        }
        objects = model.FAllElements.size();
        heapKb = static_cast<double>(mallinfo2().uordblks - before) / 1024.0;
        benchmark::DoNotOptimize(model.DocumentElement());
    }
    state.SetLabel(set->filename().string());
    state.counters["model_objects"] = static_cast<double>(objects);
    state.counters["model_heap_kb"] = heapKb;
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    std::printf("%s: %zu model objects, %.0f KiB heap held by the model, peak RSS %ld KiB\n",
                set->filename().string().c_str(), objects, heapKb, PeakRssKb());
}
BENCHMARK(BM_BuildModelFromSchemas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
