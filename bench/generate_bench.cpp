// Generating a large declaration: a register of N rows, each with eight checked fields
// (patterns, lengths, dates, amounts rounded to two places, a row number kept unique), under a
// document element that declares a unique constraint on the row numbers. Prints the time, the
// element occurrences written and the process's peak RSS.

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "platform/date_time.h"
#include "tests/formmodel/generation_test_support.h"

namespace {

using namespace qo::formmodel;
using qo::platform::Variant;

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds the register's model and its definitions; the value handler answers by key and row.
struct RegisterForm {
    TOrvikXSDXML model;
    std::size_t errors = 0;

    // `otherDefinitions` lines of other forms' fields come first, as in a large definition.
    RegisterForm(int rows, int otherDefinitions) {
        TXSDUnitState& unit = XSDUnitState();
        unit.ValueDefinitions.Clear();
        unit.ConditionDefinitions.Clear();
        for (int i = 0; i < otherDefinitions; ++i) {
            unit.ValueDefinitions.Add("Rejestr.Inne.tns:P_" + std::to_string(i) + "=P" +
                                      std::to_string(i));
            unit.ConditionDefinitions.Add("Rejestr.Inne.tns:P_" + std::to_string(i) + "=true");
        }
        model.OnGetValue = [](TXSDClass*, const std::string& def, std::uint16_t, int n, bool&,
                              Variant& value) { value = Answer(def, n); };
        model.OnErrors = [this](TXSDClass*, const std::string&, TXSDClass*, int,
                                const std::vector<std::string>& lines) { errors += lines.size(); };
        model.FAtrybutySchemy.Add("xmlns:tns=urn:rejestr");
        test::TreeBuilder b(model);
        TXSDElement* root = b.Root("Rejestr", 1, "tns");
        b.Attribute(root, "xmlns:tns", true, Variant("urn:rejestr"));
        TXSDClass* row = b.Element(root, "Wiersz", 1, rows);
        auto field = [&](const char* title, TXSDType type) {
            return b.Element(row, title, -1, -1, type);
        };
        field("LpWiersza", TXSDType::txsdPositiveInteger);
        TXSDClass* nip = field("NrKontrahenta", TXSDType::txsdString);
        nip->FRestriction = model.NewObject<TXSDRestriction>();
        nip->FRestriction->FPattern = {"[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}"};
        TXSDClass* name = field("NazwaKontrahenta", TXSDType::txsdToken);
        name->FMinLength = 1;
        name->FMaxLength = 256;
        field("DataWystawienia", TXSDType::txsdDate)->FMinInclusive = Variant("1900-01-01");
        field("K_10", TXSDType::txsdDecimal)->FFractionDigits = 2;
        field("K_11", TXSDType::txsdDecimal)->FFractionDigits = 2;
        field("Uwagi", TXSDType::txsdString)->FMaxLength = 3500;
        field("Opisany", TXSDType::txsdBoolean);

        auto* unique = model.NewObject<TXSDUnique>();
        unique->FName = "klucz_Lp";
        unique->FSelector = "tns:Wiersz";
        unique->FFields = {"tns:LpWiersza"};
        root->FUniqueList = std::make_unique<TXSDUniqueListInternal>(&model);
        root->FUniqueList->AddObject("klucz_Lp", unique);

        for (const char* key :
             {"tns:Rejestr.xmlns:tns", "Rejestr.tns:Wiersz", "Rejestr.Wiersz.tns:LpWiersza",
              "Rejestr.Wiersz.tns:NrKontrahenta", "Rejestr.Wiersz.tns:NazwaKontrahenta",
              "Rejestr.Wiersz.tns:DataWystawienia", "Rejestr.Wiersz.tns:K_10",
              "Rejestr.Wiersz.tns:K_11", "Rejestr.Wiersz.tns:Uwagi", "Rejestr.Wiersz.tns:Opisany"})
            unit.ValueDefinitions.Add(std::string(key) + "=" + key);
    }
    ~RegisterForm() {
        XSDUnitState().ValueDefinitions.Clear();
        XSDUnitState().ConditionDefinitions.Clear();
        XSDUnitState().ReportedErrors.Clear();
    }

    static Variant Answer(const std::string& key, int n) {
        const std::string field = key.substr(key.rfind('.') + 1);
        if (field == "tns:LpWiersza") return Variant(std::int64_t{n + 1});
        if (field == "tns:NrKontrahenta") return Variant(std::to_string(5261040828LL + n));
        if (field == "tns:NazwaKontrahenta")
            return Variant("Kontrahent \"Żółć\" & Syn nr " + std::to_string(n));
        if (field == "tns:DataWystawienia")
            return Variant::FromDate(qo::platform::EncodeDate(2024, 1, 1) + n % 365);
        if (field == "tns:K_10") return Variant(1000.0 + n * 0.125);  // rounded half the time
        if (field == "tns:K_11") return Variant(230.0 + n * 0.01);
        if (field == "tns:Uwagi") return Variant("Uwagi\r\ndo wiersza <" + std::to_string(n) + ">");
        if (field == "tns:Opisany") return Variant(n % 2 == 0);
        return Variant::Null();
    }
};

void BM_GenerateRegister(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int otherDefinitions = static_cast<int>(state.range(1));
    std::size_t bytes = 0, errors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<RegisterForm>(rows, otherDefinitions);
        state.ResumeTiming();
        const std::string xml = form->model.ReturnXML();
        state.PauseTiming();
        bytes = xml.size();
        errors = form->errors;
        form.reset();
        state.ResumeTiming();
    }
    const double occurrences = 1.0 + rows * 9.0;
    state.counters["occurrences"] = occurrences;
    state.counters["xml_kb"] = static_cast<double>(bytes) / 1024.0;
    state.counters["error_lines"] = static_cast<double>(errors);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    std::printf(
        "%d rows, %d other definitions: %.0f element occurrences, %.0f KiB of XML, %zu "
        "error lines, peak RSS %ld KiB\n",
        rows, otherDefinitions, occurrences, static_cast<double>(bytes) / 1024.0, errors,
        PeakRssKb());
}
BENCHMARK(BM_GenerateRegister)
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({5000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
