// Loading a host's form data text: a payroll host hands over hundreds of forms at once.
#include <benchmark/benchmark.h>

#include <string>

#include "formmodel/formset/zestaw_formularzy.h"
#include "platform/string_list.h"

namespace {

// `mains` main forms, each with one attached form, each form with `fields` fields.
std::string FormSetText(int mains, int fields) {
    std::string text;
    for (int m = 0; m < mains; ++m) {
        for (int attached = 0; attached < 2; ++attached) {
            const std::string id = std::to_string(m * 2 + attached + 1);
            text += "[FORM_" + id + "]\r\nsymbol=" + (attached ? "PIT/O" : "PIT-11") +
                    "\r\nalias=" + (attached ? "PITO" : "PIT11") + "\r\nID=" + id + "\r\n";
            if (attached) text += "MDID=" + std::to_string(m * 2 + 1) + "\r\n";
            for (int f = 1; f <= fields; ++f) {
                text += "P" + std::to_string(f) + "=" +
                        (f % 3 == 0 ? "Kowalski\xCB\x99Jan,VV=Jan Kowalski" : "1234.56") + "\r\n";
            }
        }
    }
    return text;
}

void BM_LoadFromStrings(benchmark::State& state) {
    qo::platform::StringList lines;
    lines.SetText(FormSetText(static_cast<int>(state.range(0)), 80));
    for (auto _ : state) {
        qo::formmodel::TZestawFormularzy set;
        set.LoadFromStrings(lines);
        benchmark::DoNotOptimize(set.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_LoadFromStrings)->Arg(10)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
