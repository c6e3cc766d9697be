// Reading stored data back: GetData of a form with a 20 MB send log, and AddData of 50 MB of
// form data. Prints the peak of heap memory the call takes beside the size of its input.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/qendro_orvik_lib.h"
#include "library/send_log.h"
#include "library/start_form.h"

namespace {

std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};

void* Track(void* p) {
    if (!p) throw std::bad_alloc();
    const std::size_t now = gInUse += malloc_usable_size(p);
    for (std::size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
    }
    return p;
}

void Untrack(void* p) {
    if (!p) return;
    gInUse -= malloc_usable_size(p);
    std::free(p);
}

// Heap bytes taken at the peak of `run`, above what was in use when it began.
template <class Run>
std::size_t PeakOf(Run&& run) {
    const std::size_t base = gInUse;
    gPeak = base;
    run();
    return gPeak - base;
}

void Report(benchmark::State& state, std::size_t input, std::size_t peak) {
    state.counters["input_MB"] = static_cast<double>(input) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_input"] = static_cast<double>(peak) / static_cast<double>(input);
}

// Declaration-like text of about `size` bytes that compresses as real ones do.
std::string Declaration(int row, std::size_t size) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Deklaracja>\n";
    for (int i = 0; xml.size() < size; ++i)
        xml += "  <P_" + std::to_string(i) + ">" + std::to_string(row * 7919 + i * 104729) +
               ",50 zł Kowalski</P_" + std::to_string(i) + ">\n";
    return xml + "</Deklaracja>\n";
}

void BM_GetDataOfSendLog(benchmark::State& state) {
    const int rows = 200;
    std::vector<qo::library::TLogRow> log(rows);
    for (int i = 0; i < rows; ++i) {
        log[i].Identyfikator = "REF-" + std::to_string(i);
        log[i].StatusNo = 200;
        log[i].StatusTx = "Przetwarzanie dokumentu zakończone poprawnie";
        log[i].XML = Declaration(i, 100000);
        log[i].UPO = "<Potwierdzenie>" + std::to_string(i) + "</Potwierdzenie>";
    }
    const std::string text = qo::library::LogRowsToText(log);
    const std::string section =
        "[FORM_1]\r\nsymbol=PIT-11\r\nID=F1\r\nType=1\r\n[F1]\r\nType=1\r\nzip=1\r\nData=" +
        qo::library::ZipHexEncode(text) + "\r\n";
    std::size_t peak = 0;
    for (auto _ : state) {
        qo::library::DoClear();
        qo::library::DoAddData(section);
        std::string data;
        peak = std::max(peak, PeakOf([&] { qo::library::DoGetData("F1", data, true); }));
        benchmark::DoNotOptimize(data);
    }
    qo::library::DoClear();
    Report(state, text.size(), peak);
}
BENCHMARK(BM_GetDataOfSendLog)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AddDataOfFormData(benchmark::State& state) {
    std::string text;
    for (int form = 0; text.size() < 50000000; ++form) {
        const std::string id = std::to_string(form + 1);
        text += "[FORM_" + id + "]\r\nsymbol=PIT-11\r\nalias=PIT11\r\nID=" + id + "\r\n";
        for (int f = 1; f <= 200; ++f)
            text += "P" + std::to_string(f) + "=" +
                    (f % 3 == 0 ? "Kowalski\xCB\x99Jan,VV=Jan Kowalski"
                                : std::to_string(form * 31 + f) + ".56") +
                    "\r\n";
        text +=
            "[" + id + "]\r\nType=1\r\nStates=200\r\nIdRefs=REF-" + id + "\r\nzip=0\r\nData=\r\n";
    }
    std::size_t peak = 0;
    for (auto _ : state) {
        qo::library::DoClear();
        peak = std::max(peak, PeakOf([&] { qo::library::DoAddData(text); }));
    }
    qo::library::DoClear();
    Report(state, text.size(), peak);
}
BENCHMARK(BM_AddDataOfFormData)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

void* operator new(std::size_t size) { return Track(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return Track(std::malloc(size ? size : 1)); }
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, std::size_t) noexcept { Untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { Untrack(p); }

BENCHMARK_MAIN();
