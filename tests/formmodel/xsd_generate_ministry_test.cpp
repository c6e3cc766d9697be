// Declarations of real ministry forms generated from their schemas with a table of values
// and conditions, checked by xmllint against the same schemas.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "formmodel/orvik_xsd_xml.h"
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
    g.xml = test::DecodeBuilderReferences(model.ReturnXML());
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

TEST(MinistryForms, Pit11DeclarationIsValid) {
    QO_REQUIRE_MINISTRY(dir);
    const fs::path set = dir / "PIT-11";
    test::TempDir tmp;
    const Generated g = Generate(
        set, Pit11Table(), OffSequences("Deklaracja.PozycjeSzczegolowe", kPit11Sequences, 28));
    const fs::path file = tmp.Write("pit11.xml", g.xml);
    const LintResult lint = Xmllint(set, file);
    EXPECT_EQ(lint.exitCode, 0) << lint.output << "\n" << g.xml;
    EXPECT_TRUE(g.errors.empty()) << ::testing::PrintToString(g.errors);
}

TEST(MinistryForms, Pit11FaultsRejectedAndNamedByTheModel) {
    QO_REQUIRE_MINISTRY(dir);
    const fs::path set = dir / "PIT-11";
    struct Case {
        const char* name;
        std::vector<Entry> changes;
        const char* path;     // the faulty element's path in the model's line
        const char* message;  // the model's message for it
    };
    const Case cases[] = {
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
    test::TempDir tmp;
    for (const auto& c : cases) {
        std::vector<Entry> table = Pit11Table();
        table.insert(table.end(), c.changes.begin(), c.changes.end());
        const Generated g = Generate(
            set, table, OffSequences("Deklaracja.PozycjeSzczegolowe", kPit11Sequences, 28));
        const LintResult lint = Xmllint(set, tmp.Write("pit11.xml", g.xml));
        EXPECT_NE(lint.exitCode, 0) << c.name;
        const bool named = std::any_of(g.errors.begin(), g.errors.end(), [&](const std::string& l) {
            return l.find(c.path) != std::string::npos && l.find(c.message) != std::string::npos;
        });
        EXPECT_TRUE(named) << c.name << "\n" << ::testing::PrintToString(g.errors);
    }
}

}  // namespace
}  // namespace qo::formmodel
