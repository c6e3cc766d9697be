// Generating the declaration of a real form (PIT-11 (29) with the definition and form data of
// tests/fixtures/builder): preparation plus generation per run, and the definition's value and
// condition scripts alone.

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <benchmark/benchmark.h>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/builder/tax_office_libs.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace qo::formmodel;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Setup {
    explicit Setup(const fs::path& set) {
        builder.SetHostFolder(fs::path());
        builder.SetTaxOfficeLibraries(&usadr, &upo);
        const std::string text = ReadFile(set / "catalog.xml");
        const std::regex entry("<system systemId=\"([^\"]+)\" uri=\"([^\"]+)\"");
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
            schemas[(*it)[1]] = ReadFile(set / (*it)[2].str());
        builder.OnLoadXSD = [this](TDataXSDXML*, const std::string& url, std::string& s) {
            const auto it = schemas.find(url);
            if (it == schemas.end()) return false;
            s = it->second;
            return true;
        };
        digx = ReadFile(qo::test::Fixture("builder/PIT11_29.DIGX"));
        builder.AddDigX("PIT11_29", digx);
        qo::platform::StringList data;
        data.SetText(ReadFile(qo::test::Fixture("builder/pit11_form.ini")));
        forms.LoadFromStrings(data);
        builder.SetMainFormulDataToXML(forms.Items(0));
    }
    // The entries of one section of the definition that are scripts.
    std::vector<std::string> Scripts(const char* section) const {
        std::vector<std::string> scripts;
        const std::size_t from = digx.find(std::string("<") + section + ">");
        const std::size_t to = digx.find(std::string("</") + section + ">");
        const std::string part = digx.substr(from, to - from);
        const std::regex entry("<([^/>]+)>([^<]+)</\\1>");
        for (std::sregex_iterator it(part.begin(), part.end(), entry), end; it != end; ++it) {
            const std::string def = (*it)[2];
            if (def[0] != '"' && def[0] != 'P' && (def[0] < '0' || def[0] > '9'))
                scripts.push_back(def);
        }
        return scripts;
    }

    std::map<std::string, std::string> schemas;
    std::string digx;
    TGlobalRec usadr{{}};
    TUPOLib upo{{}};
    TDataXSDXML builder;
    TZestawFormularzy forms;
};

std::optional<fs::path> Pit11() {
    const auto dir = qo::test::MinistryDir();
    if (!dir || !fs::exists(*dir / "PIT-11" / "main.xsd")) return std::nullopt;
    return *dir / "PIT-11";
}

void BM_GenerateDeclaration(benchmark::State& state) {
    const auto set = Pit11();
    if (!set) {
        state.SkipWithError("ministry fixtures not found beside the project");
        return;
    }
    Setup s(*set);
    std::string xml, forUser, attachments;
    bool userBreak = false;
    for (auto _ : state) {
        s.builder.ListaBledowXML().Clear();
        if (!s.builder.GenerateXML(false, true, xml, forUser, attachments, userBreak)) {
            state.SkipWithError(
                ("generation failed: " + s.builder.ListaBledowXML().Text()).c_str());
            return;
        }
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["xml_bytes"] = static_cast<double>(xml.size());
    std::printf("declaration: %zu bytes\n", xml.size());
}
BENCHMARK(BM_GenerateDeclaration)->Unit(benchmark::kMillisecond);

void BM_DefinitionScripts(benchmark::State& state) {
    const auto set = Pit11();
    if (!set) {
        state.SkipWithError("ministry fixtures not found beside the project");
        return;
    }
    Setup s(*set);
    const auto values = s.Scripts("Wartosci");
    const auto conditions = s.Scripts("Warunki");
    if (!s.builder.Prepare(false, true)) {
        state.SkipWithError("preparation failed");
        return;
    }
    TXSDClass* element = s.builder.XSDXML()->NewObject<TXSDClass>();
    for (auto _ : state) {
        for (const auto& def : values) {
            bool use = false;
            qo::platform::Variant value;
            s.builder.DoGetValue(element, def, qo::platform::varString, 0, use, value);
            benchmark::DoNotOptimize(value);
        }
        for (const auto& def : conditions) {
            bool use = false;
            s.builder.DoGetCondition(element, def, 0, use);
            benchmark::DoNotOptimize(use);
        }
    }
    state.counters["scripts"] = static_cast<double>(values.size() + conditions.size());
    std::printf("scripts per declaration: %zu values, %zu conditions\n", values.size(),
                conditions.size());
}
BENCHMARK(BM_DefinitionScripts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
