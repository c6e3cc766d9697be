// Declarations of real ministry forms generated from their schemas with a table of values
// and conditions, checked by xmllint against the same schemas.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "formmodel/builder/character_references.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "tests/formmodel/generation_test_support.h"
#include "tests/formmodel/model_test_support.h"
#include "tests/support/test_paths.h"

extern char** environ;

namespace qo::formmodel {
namespace {

namespace fs = std::filesystem;
using platform::Currency;

struct LintResult {
    int exitCode = -1;
    std::string output;
};

// xmllint --nonet --schema on the file, the schema's imports resolved through the set's catalog.
LintResult Xmllint(const fs::path& set, const fs::path& file) {
    LintResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string schema = (set / "main.xsd").string();
    const std::string path = file.string();
    std::vector<std::string> args{"xmllint", "--nonet", "--noout", "--schema", schema, path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"XML_CATALOG_FILES=" + (set / "catalog.xml").string()};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("XML_CATALOG_FILES=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xmllint", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return result;
}

struct Entry {
    const char* key;
    Variant value;  // Empty: a condition that does not hold; Boolean true: one that holds
    bool condition = false;
};

Entry V(const char* key, Variant value) { return {key, std::move(value), false}; }
Entry Cond(const char* key, bool holds) { return {key, Variant(holds), true}; }
// A value definition answered with null: an attribute takes its fixed value, an optional
// element is left out.
Entry NoAnswer(const char* key) { return {key, Variant::Null(), false}; }

void Apply(test::FakeFormOwner& owner, const std::vector<Entry>& table) {
    for (const auto& e : table) {
        if (e.condition) {
            owner.ConditionAlways(e.key, e.value.RawInteger() != 0);
        } else if (e.value.IsNull()) {
            owner.Value(e.key);
        } else {
            owner.Value(e.key, e.value);
        }
    }
}

Variant Date(int y, int m, int d) { return Variant::FromDate(platform::EncodeDate(y, m, d)); }
Variant Amount(double v) { return Variant(Currency::FromDouble(v)); }

// A PIT-11 of a company for one employee, as the set's own probe instance describes it.
std::vector<Entry> Pit11Table() {
    std::vector<Entry> t = {
        // Namespace declarations are optional attributes: only an answer writes them.
        V("tns:Deklaracja.xmlns:tns", Variant("http://crd.gov.pl/wzor/2024/10/15/13535/")),
        V("tns:Deklaracja.xmlns:etd",
          Variant("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2024/07/08/eD/DefinicjeTypy/")),
        V("Deklaracja.Naglowek.tns:KodFormularza", Variant("PIT-11")),
        NoAnswer("Deklaracja.Naglowek.tns:KodFormularza.kodSystemowy"),
        NoAnswer("Deklaracja.Naglowek.tns:KodFormularza.kodPodatku"),
        NoAnswer("Deklaracja.Naglowek.tns:KodFormularza.rodzajZobowiazania"),
        NoAnswer("Deklaracja.Naglowek.tns:KodFormularza.wersjaSchemy"),
        V("Deklaracja.Naglowek.tns:WariantFormularza", Variant("29")),
        V("Deklaracja.Naglowek.tns:CelZlozenia", Variant(std::int64_t{1})),
        NoAnswer("Deklaracja.Naglowek.tns:CelZlozenia.poz"),
        V("Deklaracja.Naglowek.tns:Rok", Variant(2024)),
        V("Deklaracja.Naglowek.tns:KodUrzedu", Variant("1435")),
        NoAnswer("Deklaracja.tns:Podmiot1.rola"),
        Cond("Deklaracja.Podmiot1.sequence.tns:OsobaFizyczna", false),
        Cond("Deklaracja.Podmiot1.sequence.tns:OsobaNiefizyczna", true),
        V("Deklaracja.Podmiot1.OsobaNiefizyczna.tns:NIP", Variant("5261040828")),
        V("Deklaracja.Podmiot1.OsobaNiefizyczna.tns:PelnaNazwa", Variant("FIRMA \"A&B\" <SP>")),
        NoAnswer("Deklaracja.tns:Podmiot2.rola"),
        Cond("Deklaracja.Podmiot2.OsobaFizyczna.sequence.tns:NIP", false),
        Cond("Deklaracja.Podmiot2.OsobaFizyczna.sequence.tns:PESEL", true),
        V("Deklaracja.Podmiot2.OsobaFizyczna.tns:PESEL", Variant("85041212344")),
        Cond("Deklaracja.Podmiot2.OsobaFizyczna.sequence.tns:NrId", false),
        V("Deklaracja.Podmiot2.OsobaFizyczna.tns:ImiePierwsze", Variant("ANNA")),
        V("Deklaracja.Podmiot2.OsobaFizyczna.tns:Nazwisko", Variant("NOWAK-ŻÓŁĆ")),
        V("Deklaracja.Podmiot2.OsobaFizyczna.tns:DataUrodzenia", Date(1985, 4, 12)),
        NoAnswer("Deklaracja.Podmiot2.tns:AdresZamieszkania.rodzajAdresu"),
        V("Deklaracja.Podmiot2.AdresZamieszkania.tns:KodKraju", Variant("PL")),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:KodKraju.poz"),
        V("Deklaracja.Podmiot2.AdresZamieszkania.tns:Miejscowosc", Variant("Warszawa")),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:Miejscowosc.poz"),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:Ulica"),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:NrDomu"),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:NrLokalu"),
        NoAnswer("Deklaracja.Podmiot2.AdresZamieszkania.tns:KodPocztowy"),
        V("Deklaracja.PozycjeSzczegolowe.tns:P_11", Variant(std::int64_t{1})),
        Cond("Deklaracja.PozycjeSzczegolowe.sequence.tns:P_28", true),
        V("Deklaracja.PozycjeSzczegolowe.tns:P_29", Amount(1000)),
        V("Deklaracja.PozycjeSzczegolowe.tns:P_31", Amount(750)),
        V("Deklaracja.PozycjeSzczegolowe.tns:P_33", Amount(50)),
        V("Deklaracja.PozycjeSzczegolowe.tns:P_121", Variant(std::int64_t{2})),
        V("Deklaracja.tns:Pouczenie", Amount(1)),
        Cond("Deklaracja.tns:Zalaczniki", false),
    };
    return t;
}

struct Generated {
    std::string xml;  // after the builder's decoding of references
    std::vector<std::string> errors;
};

Generated Generate(const fs::path& set, const std::vector<Entry>& table,
                   const std::vector<std::string>& offConditions) {
    TOrvikXSDXML model;
    test::FakeFormOwner owner(model);
    owner.BuilderRules = true;
    test::BuildModel(model, set / "main.xsd", test::FoldersUnder(set));
    Apply(owner, table);
    for (const auto& key : offConditions) owner.ConditionAlways(key, false);
    Generated g;
    g.xml = DecodeCharacterReferences(model.ReturnXML());
    g.errors = owner.ErrorLines();
    return g;
}

// The optional sequences of a set's detailed positions that the table leaves out.
std::vector<std::string> OffSequences(const std::string& base, std::initializer_list<int> first,
                                      int keep) {
    std::vector<std::string> keys;
    for (int p : first)
        if (p != keep) keys.push_back(base + ".sequence.tns:P_" + std::to_string(p));
    return keys;
}

// First positions of the optional sequences of the PIT-11 detailed positions.
const std::initializer_list<int> kPit11Sequences = {28, 34, 36, 41, 43,  48,  50,  54, 58,
                                                    62, 66, 70, 73, 75,  78,  81,  84, 87,
                                                    90, 95, 98, 99, 101, 103, 109, 114};

// A JPK_V7M of a company with three sales rows and their control sums, no purchases.
std::vector<Entry> JpkTable() {
    return {
        V("tns:JPK.xmlns:tns", Variant("http://crd.gov.pl/wzor/2020/05/08/9393/")),
        V("tns:JPK.xmlns:etd",
          Variant("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2020/03/11/eD/DefinicjeTypy/")),
        V("JPK.Naglowek.tns:KodFormularza", Variant("JPK_VAT")),
        NoAnswer("JPK.Naglowek.tns:KodFormularza.kodSystemowy"),
        NoAnswer("JPK.Naglowek.tns:KodFormularza.wersjaSchemy"),
        V("JPK.Naglowek.tns:WariantFormularza", Variant("1")),
        V("JPK.Naglowek.tns:DataWytworzeniaJPK",
          Variant::FromDate(platform::EncodeDate(2020, 9, 21) + platform::EncodeTime(8, 5, 0, 0))),
        V("JPK.Naglowek.tns:NazwaSystemu", Variant("Orvik")),
        V("JPK.Naglowek.tns:CelZlozenia", Variant("1")),
        NoAnswer("JPK.Naglowek.tns:CelZlozenia.poz"),
        V("JPK.Naglowek.tns:KodUrzedu", Variant("0202")),
        V("JPK.Naglowek.tns:Rok", Variant(2020)),
        V("JPK.Naglowek.tns:Miesiac", Variant(9)),
        NoAnswer("JPK.tns:Podmiot1.rola"),
        Cond("JPK.Podmiot1.sequence.tns:OsobaFizyczna", false),
        Cond("JPK.Podmiot1.sequence.tns:OsobaNiefizyczna", true),
        V("JPK.Podmiot1.OsobaNiefizyczna.tns:NIP", Variant("5261040828")),
        V("JPK.Podmiot1.OsobaNiefizyczna.tns:PelnaNazwa", Variant("Hurtownia \"Pod Lipą\" & Syn")),
        V("JPK.Podmiot1.OsobaNiefizyczna.tns:Email", Variant("biuro@example.com")),
        V("JPK.Deklaracja.Naglowek.tns:KodFormularzaDekl", Variant("VAT-7")),
        NoAnswer("JPK.Deklaracja.Naglowek.tns:KodFormularzaDekl.kodSystemowy"),
        NoAnswer("JPK.Deklaracja.Naglowek.tns:KodFormularzaDekl.kodPodatku"),
        NoAnswer("JPK.Deklaracja.Naglowek.tns:KodFormularzaDekl.rodzajZobowiazania"),
        NoAnswer("JPK.Deklaracja.Naglowek.tns:KodFormularzaDekl.wersjaSchemy"),
        V("JPK.Deklaracja.Naglowek.tns:WariantFormularzaDekl", Variant("21")),
        V("JPK.Deklaracja.PozycjeSzczegolowe.tns:P_38", Variant(std::int64_t{69})),
        V("JPK.Deklaracja.PozycjeSzczegolowe.tns:P_51", Variant(std::int64_t{69})),
        V("JPK.Deklaracja.tns:Pouczenia", Variant(1.0)),
        V("JPK.Ewidencja.SprzedazCtrl.tns:LiczbaWierszySprzedazy", Variant(std::int64_t{3})),
        V("JPK.Ewidencja.SprzedazCtrl.tns:PodatekNalezny", Amount(69)),
        Cond("JPK.Ewidencja.tns:ZakupWiersz", false),
        V("JPK.Ewidencja.ZakupCtrl.tns:LiczbaWierszyZakupow", Variant(std::int64_t{0})),
        V("JPK.Ewidencja.ZakupCtrl.tns:PodatekNaliczony", Amount(0)),
    };
}

// The JPK of JpkTable with three sales rows, the changes applied over the table.
Generated GenerateJpk(const fs::path& set, const std::vector<Entry>& changes = {}) {
    std::vector<std::string> off;
    for (int p : {11, 13, 15, 17, 19, 23, 25, 27, 29, 31, 40, 42, 54, 55, 56, 57, 58, 59, 68})
        off.push_back("JPK.Deklaracja.PozycjeSzczegolowe.sequence.tns:P_" + std::to_string(p));
    for (const char* k : {"GTU_01", "K_15", "K_17", "K_23", "K_25", "K_27", "K_29", "K_31", "SW"})
        off.push_back(std::string("JPK.Ewidencja.SprzedazWiersz.sequence.tns:") + k);
    TOrvikXSDXML model;
    test::FakeFormOwner owner(model);
    owner.BuilderRules = true;
    test::BuildModel(model, set / "main.xsd", test::FoldersUnder(set));
    Apply(owner, JpkTable());
    for (const auto& key : off) owner.ConditionAlways(key, false);
    // Rows end at the first occurrence whose condition fails.
    const std::string row = "JPK.Ewidencja.SprzedazWiersz.tns:";
    owner.Condition("JPK.Ewidencja.tns:SprzedazWiersz", [](int n) { return n < 3; });
    owner.Value(row + "LpSprzedazy", [](int n) { return Variant(std::int64_t{n + 1}); });
    owner.Value(row + "NrKontrahenta",
                [](int n) { return Variant(std::to_string(9527765430LL + n)); });
    owner.Value(row + "NazwaKontrahenta", Variant("Fabryka piwa s.a."));
    owner.Value(row + "DowodSprzedazy",
                [](int n) { return Variant("FV/" + std::to_string(n + 1)); });
    owner.Value(row + "DataWystawienia", Date(2020, 9, 1));
    owner.Value(row + "K_19", Amount(100));
    owner.Value(row + "K_20", Amount(23));
    Apply(owner, changes);
    Generated g;
    g.xml = DecodeCharacterReferences(model.ReturnXML());
    g.errors = owner.ErrorLines();
    return g;
}

// The PIT-11 of Pit11Table with only its first optional sequence, the changes applied over it.
Generated GeneratePit11(const fs::path& set, const std::vector<Entry>& changes = {}) {
    std::vector<Entry> table = Pit11Table();
    table.insert(table.end(), changes.begin(), changes.end());
    return Generate(set, table, OffSequences("Deklaracja.PozycjeSzczegolowe", kPit11Sequences, 28));
}

struct FaultCase {
    const char* name;
    std::vector<Entry> changes;
    const char* path;     // the faulty element's path in the model's line
    const char* message;  // the model's message for it
};

// PIT-11 faults that both the model and the schema find.
std::vector<FaultCase> Pit11Faults() {
    return {
        {"NIP not matching its pattern",
         {V("Deklaracja.Podmiot1.OsobaNiefizyczna.tns:NIP", Variant("0123456789"))},
         "Deklaracja.Podmiot1.OsobaNiefizyczna.tns:NIP",
         "Tekst 0123456789 zawiera nieprawidłowe znaki"},
        {"first name too long",
         {V("Deklaracja.Podmiot2.OsobaFizyczna.tns:ImiePierwsze", Variant(std::string(31, 'A')))},
         "Deklaracja.Podmiot2.OsobaFizyczna.tns:ImiePierwsze",
         "Długość tekstu wynosi 31 znaków. Ilość znaków tekstu nie może przekraczać 30 znaków"},
        {"birth date before the range",
         {V("Deklaracja.Podmiot2.OsobaFizyczna.tns:DataUrodzenia", Date(1899, 1, 1))},
         "Deklaracja.Podmiot2.OsobaFizyczna.tns:DataUrodzenia",
         "Data nie może być wcześniejsza od 1900-01-01"},
        {"tax office not in the code list",
         {V("Deklaracja.Naglowek.tns:KodUrzedu", Variant("9999"))},
         "Deklaracja.Naglowek.tns:KodUrzedu",
         "Element musi przyjąć jedną z wartości: "},
        {"year after the range",
         {V("Deklaracja.Naglowek.tns:Rok", Variant(2051))},
         "Deklaracja.Naglowek.tns:Rok",
         "Rok musi być wcześniejszy od 2051 r"},
        {"payer and taxpayer with the same NIP",
         {Cond("Deklaracja.Podmiot2.OsobaFizyczna.sequence.tns:NIP", true),
          V("Deklaracja.Podmiot2.OsobaFizyczna.tns:NIP", Variant("5261040828"))},
         "Komunikat: Wystąpiło niedozwolone powtórzenie danych: \r\nUniqueName: klucz_NIP",
         "Wartość: [5261040828]"},
    };
}

TEST(MinistryForms, JpkWithRepeatedRowsIsValid) {
    QO_REQUIRE_MINISTRY(dir);
    const fs::path set = dir / "JPK_V7M_1";
    const Generated g = GenerateJpk(set);
    test::TempDir tmp;
    const LintResult lint = Xmllint(set, tmp.Write("jpk.xml", g.xml));
    EXPECT_EQ(lint.exitCode, 0) << lint.output << "\n" << g.xml;
    EXPECT_TRUE(g.errors.empty()) << ::testing::PrintToString(g.errors);
    std::size_t rows = 0;
    for (auto pos = g.xml.find("<tns:SprzedazWiersz>"); pos != std::string::npos;
         pos = g.xml.find("<tns:SprzedazWiersz>", pos + 1))
        ++rows;
    EXPECT_EQ(rows, 3u);
}

TEST(MinistryForms, Pit11DeclarationIsValid) {
    QO_REQUIRE_MINISTRY(dir);
    const fs::path set = dir / "PIT-11";
    test::TempDir tmp;
    const Generated g = GeneratePit11(set);
    const fs::path file = tmp.Write("pit11.xml", g.xml);
    const LintResult lint = Xmllint(set, file);
    EXPECT_EQ(lint.exitCode, 0) << lint.output << "\n" << g.xml;
    EXPECT_TRUE(g.errors.empty()) << ::testing::PrintToString(g.errors);
}

TEST(MinistryForms, Pit11FaultsRejectedAndNamedByTheModel) {
    QO_REQUIRE_MINISTRY(dir);
    const fs::path set = dir / "PIT-11";
    test::TempDir tmp;
    for (const auto& c : Pit11Faults()) {
        const Generated g = GeneratePit11(set, c.changes);
        const LintResult lint = Xmllint(set, tmp.Write("pit11.xml", g.xml));
        EXPECT_NE(lint.exitCode, 0) << c.name;
        const bool named = std::any_of(g.errors.begin(), g.errors.end(), [&](const std::string& l) {
            return l.find(c.path) != std::string::npos && l.find(c.message) != std::string::npos;
        });
        EXPECT_TRUE(named) << c.name << "\n" << ::testing::PrintToString(g.errors);
    }
}

// libxml2's own validation of every declaration these tests generate, with more faults of the
// lexical forms: whatever the schema rejects, the model must have reported.
TEST(MinistryForms, NoDeclarationTheSchemaRejectsPassesTheModel) {
    QO_REQUIRE_MINISTRY(dir);
    struct Declaration {
        std::string name;
        fs::path set;
        Generated generated;
    };
    const fs::path pit11 = dir / "PIT-11", jpk = dir / "JPK_V7M_1";
    std::vector<Declaration> all = {{"JPK", jpk, GenerateJpk(jpk)},
                                    {"PIT-11", pit11, GeneratePit11(pit11)}};
    for (const auto& c : Pit11Faults())
        all.push_back({std::string("PIT-11: ") + c.name, pit11, GeneratePit11(pit11, c.changes)});
    const struct {
        const char* name;
        bool isJpk;
        std::vector<Entry> changes;
    } more[] = {
        {"year 0", true, {V("JPK.Naglowek.tns:Rok", Variant(0))}},
        {"month 13", true, {V("JPK.Naglowek.tns:Miesiac", Variant(13))}},
        {"month 0", true, {V("JPK.Naglowek.tns:Miesiac", Variant(0))}},
        {"creation time before the calendar",
         true,
         {V("JPK.Naglowek.tns:DataWytworzeniaJPK", Variant::FromDate(-700000))}},
        {"control character in a name",
         true,
         {V("JPK.Podmiot1.OsobaNiefizyczna.tns:PelnaNazwa", Variant("Hurtownia\x01"))}},
        {"non-character in a row",
         true,
         {V("JPK.Ewidencja.SprzedazWiersz.tns:NazwaKontrahenta", Variant("\uFFFE"))}},
        {"row count beyond its type",
         true,
         {V("JPK.Ewidencja.SprzedazCtrl.tns:LiczbaWierszySprzedazy",
            Variant(std::int64_t{100000000000000}))}},
        {"year 0 as text", false, {V("Deklaracja.Naglowek.tns:Rok", Variant("0"))}},
        {"birth date as text",
         false,
         {V("Deklaracja.Podmiot2.OsobaFizyczna.tns:DataUrodzenia", Variant("1985-04-12"))}},
        {"purpose outside its enumeration",
         false,
         {V("Deklaracja.Naglowek.tns:CelZlozenia", Variant(std::int64_t{3}))}},
    };
    for (const auto& m : more) {
        const fs::path& set = m.isJpk ? jpk : pit11;
        all.push_back({std::string(m.isJpk ? "JPK: " : "PIT-11: ") + m.name, set,
                       m.isJpk ? GenerateJpk(set, m.changes) : GeneratePit11(set, m.changes)});
    }
    test::TempDir tmp;
    for (const auto& d : all) {
        const LintResult lint = Xmllint(d.set, tmp.Write("declaration.xml", d.generated.xml));
        if (lint.exitCode != 0) {
            EXPECT_FALSE(d.generated.errors.empty())
                << d.name << ": the schema rejects what the model let pass\n"
                << lint.output << "\n"
                << d.generated.xml;
        }
    }
}

}  // namespace
}  // namespace qo::formmodel
