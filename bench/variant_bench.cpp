// Variant arithmetic and number texts as the script engine uses them.
#include <benchmark/benchmark.h>

#include "platform/float_format.h"
#include "platform/variant.h"

using namespace qo::platform;

static void BM_IntegerSum(benchmark::State& state) {
    for (auto _ : state) {
        Variant sum(0);
        for (int i = 0; i < 1000; ++i) sum = sum + Variant(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IntegerSum);

static void BM_CurrencyTimesDouble(benchmark::State& state) {
    const Variant rate(0.23);
    for (auto _ : state) {
        Variant total(Currency::FromScaled(0));
        for (int i = 0; i < 1000; ++i) total = total + Variant(Currency::FromScaled(i)) * rate;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CurrencyTimesDouble);

static void BM_TextPlusNumber(benchmark::State& state) {
    const Variant text("12,5");
    for (auto _ : state) benchmark::DoNotOptimize(text + Variant(1));
}
BENCHMARK(BM_TextPlusNumber);

static void BM_TextEquality(benchmark::State& state) {
    const Variant a("Zażółć gęślą jaźń"), b("Zażółć gęślą jaźń");
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_TextEquality);

static void BM_FloatToStr(benchmark::State& state) {
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(v));
        v += 0.001;
    }
}
BENCHMARK(BM_FloatToStr);

static void BM_FormatFloat(benchmark::State& state) {
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat("#,##0.00", v));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatFloat);
BENCHMARK_MAIN();
