// Speed of the text foundation: code-page conversion of a declaration-sized text, sorting names
// in the Polish collation, and reading comma text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/string_list.h"
#include "platform/text_case.h"

namespace {

using namespace qo::platform;

std::string PolishText(std::size_t bytes) {
    const std::string line = "<Nazwisko>Żółkiewski-Łęcki</Nazwisko><Miasto>Źródła</Miasto>\n";
    std::string text;
    while (text.size() < bytes) text += line;
    return text;
}

void BM_Utf8ToCp1250(benchmark::State& state) {
    const std::string text = PolishText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp1250(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToCp1250)->Arg(64 << 10)->Arg(1 << 20);

void BM_Cp1250ToUtf8(benchmark::State& state) {
    const std::string text = Utf8ToCp1250(PolishText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(Cp1250ToUtf8(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Cp1250ToUtf8)->Arg(64 << 10)->Arg(1 << 20);

void BM_SortNamesPolish(benchmark::State& state) {
    std::mt19937 rng(7);
    const char* parts[] = {"TXSD", "Element", "Typ", "ą", "ł", "Poz", "Kwota", "_", "1", "ż"};
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) {
        std::string name;
        for (int k = 0; k < 5; ++k) name += parts[rng() % 10];
        names.push_back(name);
    }
    for (auto _ : state) {
        std::vector<std::string> copy = names;
        std::sort(copy.begin(), copy.end(), PolishTextLess{});
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortNamesPolish)->Arg(1000)->Arg(20000);

void BM_SetCommaText(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "\"Pozycja " + std::to_string(i) + "\",P_" + std::to_string(i) + ",";
    for (auto _ : state) {
        StringList list;
        list.SetCommaText(text);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_SetCommaText)->Arg(1000);

}  // namespace
BENCHMARK_MAIN();
