// CreateXML through the host exports on the sample form set: one form, and a set of 1,000
// forms made in one call. Prints the time per form and the process's peak memory.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "include/QendroOrvikLib.h"
#include "library/bstr.h"

namespace {

const std::filesystem::path kSample =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "tools/qohost/sample";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string FormSet(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(10000 + i);
        text += "[FORM_ZZ1_" + id +
                "]\r\nsymbol=ZZ-1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=" + id +
                "\r\nType=1\r\nDIGXName=ZZ1\r\nP1=Zażółć gęślą jaźń " + id +
                "\r\nP2=1520,50\r\nP3=2025\r\n";
    }
    return text;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void RunCreateXML(benchmark::State& state, int forms, const char* id) {
    namespace ql = qo::library;
    std::filesystem::current_path(kSample);
    const std::string definition = ReadFile(kSample / "ZZ1.DIGX");
    const std::string data = FormSet(forms);
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        QO_BSTR name = ql::Utf8ToBstr("ZZ1.DIGX");
        QO_BSTR body = ql::Utf8ToBstr(definition);
        QO_BSTR text = ql::Utf8ToBstr(data);
        AddDigX(name, body);
        AddData(text);
        QO_BSTR idText = ql::Utf8ToBstr(id);
        state.ResumeTiming();
        QO_BSTR xml = nullptr;
        QO_BSTR raport = nullptr;
        if (CreateXML(idText, &xml, &raport, QO_FALSE) != QO_TRUE) state.SkipWithError("no XML");
        benchmark::DoNotOptimize(xml);
        state.PauseTiming();
        for (QO_BSTR s : {name, body, text, idText, xml, raport}) qo_SysFreeString(s);
        state.ResumeTiming();
    }
    Clear();
    state.counters["time_per_form"] = benchmark::Counter(
        static_cast<double>(forms),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_CreateXMLOneForm(benchmark::State& state) { RunCreateXML(state, 1, "10000"); }
void BM_CreateXMLThousandForms(benchmark::State& state) { RunCreateXML(state, 1000, ""); }

}  // namespace

BENCHMARK(BM_CreateXMLOneForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateXMLThousandForms)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
