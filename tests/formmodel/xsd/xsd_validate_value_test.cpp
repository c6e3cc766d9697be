/*
 * Runs element values of many XSD types through one validation call and compares two results: the
 * messages reported to the form owner and the text produced for the XML. Most tests are tables of
 * cases, each giving a type, a setup that adds facets to a fresh node, a value and both expected
 * results. The text is checked for rejected values too, because validation still returns one. The
 * path of the current element is global state, set before the calls and cleared after them. The
 * last test looks at whole error lines and at how repeated errors are treated.
 */
#include "formmodel/xsd/xsd_validate_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "tests/formmodel/generation_test_support.h"

namespace qo::formmodel {
namespace {

using platform::Currency;
using platform::EncodeDate;
using platform::EncodeTime;
using Setup = std::function<void(TOrvikXSDXML&, TXSDClass&)>;

// Adapts a function that needs only the node to the two-argument Setup, for facets that require no
// new model objects. The function is captured by copy, because the setup runs after this call has
// returned.
Setup Facets(std::function<void(TXSDClass&)> f) {
    return [f](TOrvikXSDXML&, TXSDClass& n) { f(n); };
}

// Gives the node a new restriction holding the patterns, replacing any restriction it had.
Setup Patterns(std::vector<std::string> patterns) {
    return [patterns](TOrvikXSDXML& m, TXSDClass& n) {
        n.FRestriction = m.NewObject<TXSDRestriction>();
        n.FRestriction->FPattern = patterns;
    };
}

// Keys are the running position as text, "1", "2" and so on, while the values are stored as text
// whatever the type of the node. Numeric types therefore have to read them before comparing.
Setup Enumeration(std::vector<std::string> values) {
    return [values](TOrvikXSDXML& m, TXSDClass& n) {
        for (const auto& v : values) {
            auto* e = m.NewObject<TXSDEnumeration>();
            e->FValue = Variant(v);
            n.FEnumerations.AddObject(std::to_string(n.FEnumerations.Count() + 1), e);
        }
    };
}

Variant Date(int y, int m, int d) { return Variant::FromDate(EncodeDate(y, m, d)); }

// An empty message list means the value is accepted, and an empty setup leaves the node without
// facets.
struct Case {
    const char* name;
    TXSDType type;
    Setup setup;
    Variant value;
    std::vector<std::string> messages;
    std::string text;
};

// The messages of the reported lines (the text after "Komunikat: ", without the full stop).
std::vector<std::string> Messages(const test::FakeFormOwner& owner) {
    std::vector<std::string> out;
    for (const auto& line : owner.ErrorLines()) {
        const auto pos = line.find(" Komunikat: ");
        // The marker is 12 characters long, and one more is taken off for the closing full stop.
        // For "x Komunikat: abc." the marker is at 1 and the length is 17, so 17 - 1 - 13 = 3
        // characters remain, "abc". Each line must contain the marker for this arithmetic to hold.
        out.push_back(line.substr(pos + 12, line.size() - pos - 13));
    }
    return out;
}

// Every case gets its own model, owner and node, so facets and reported errors cannot leak into
// the next one.
void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        TOrvikXSDXML model;
        test::FakeFormOwner owner(model);
        TXSDClass* node = model.NewObject<TXSDClass>();
        node->FName1 = "element";
        node->FTitle = "Pole";
        node->FBaseType = c.type;
        // Runs after the base type is set, so a setup could still change it; an empty
        // std::function would throw if called, hence the test.
        if (c.setup) c.setup(model, *node);
        XSDUnitState().CurrentPath = "Dek.Pole";
        // The table is const, so validation is given a local copy of the value.
        Variant value = c.value;
        std::string text;
        ValidateElementValue({node, "", 0}, value, text);
        // Compares the order of the messages as well as their wording. A mismatch does not leave
        // the loop, so the path below is still cleared and the remaining cases still run.
        EXPECT_EQ(Messages(owner), c.messages) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        XSDUnitState().CurrentPath.clear();
    }
}

const auto kDecimal = TXSDType::txsdDecimal;

TEST(ValueValidation, Numbers) {
    auto fd = [](int d) { return Facets([d](TXSDClass& n) { n.FFractionDigits = d; }); };
    auto td = [](int d) { return Facets([d](TXSDClass& n) { n.FTotalDigits = d; }); };
    // Without fractionDigits the same rounding is applied silently at ten places, which is why
    // 0.123456789012 ends in 1 rather than 0. For totalDigits, zeros right after the point count:
    // 0.005 has three digits and passes a limit of 3, 0.0005 has four and fails. Text input uses a
    // decimal comma, while the output uses a point.
    RunCases({
        {"fractionDigits kept", kDecimal, fd(2), Variant(12.5), {}, "12.5"},
        {"fractionDigits exceeded, rounded away from zero",
         kDecimal,
         fd(2),
         Variant(12.345),
         {"Ilość cyfr po przecinku przekracza 2"},
         "12.35"},
        {"any remainder rounds up",
         kDecimal,
         fd(2),
         Variant(12.341),
         {"Ilość cyfr po przecinku przekracza 2"},
         "12.35"},
        {"negative value rounds away from zero",
         kDecimal,
         fd(2),
         Variant(-12.341),
         {"Ilość cyfr po przecinku przekracza 2"},
         "-12.35"},
        {"trailing zeros do not count", kDecimal, fd(2), Variant(12.300), {}, "12.3"},
        {"no fraction expected",
         kDecimal,
         fd(0),
         Variant(3.5),
         {"Oczekiwana liczba bez cyfr po przecinku"},
         "4"},
        {"currency rounded as currency",
         kDecimal,
         fd(2),
         Variant(Currency::FromScaled(123450)),
         {"Ilość cyfr po przecinku przekracza 2"},
         "12.35"},
        {"no fractionDigits rounds to ten places",
         kDecimal,
         {},
         Variant(0.123456789012),
         {},
         "0.1234567891"},
        {"exponent printed plainly", kDecimal, fd(8), Variant(1e-7), {}, "0.00000010"},
        {"totalDigits exceeded",
         kDecimal,
         td(3),
         Variant(12000.0),
         {"Ilość cyfr przekracza 3"},
         "12000.0000000000"},
        {"leading fraction zeros count", kDecimal, td(3), Variant(0.005), {}, "0.005"},
        {"totalDigits kept", kDecimal, td(3), Variant(12.3), {}, "12.3"},
        {"too many fraction digits for totalDigits",
         kDecimal,
         td(3),
         Variant(0.0005),
         {"Ilość cyfr przekracza 3"},
         "0.0005000000"},
        {"text read with the general settings", kDecimal, {}, Variant("12,5"), {}, "12.5"},
        {"unreadable text", kDecimal, {}, Variant("abc"), {"Nieprawidłowa wartość"}, "abc"},
        {"infinite amount",
         kDecimal,
         {},
         Variant(std::numeric_limits<double>::infinity()),
         {"Tekst INF nie jest poprawną wartością typu xs:decimal"},
         "INF"},
        {"wrong type",
         kDecimal,
         {},
         Variant(true),
         {"Nieprawidłowy typ \"Boolean\". Oczekiwana wartość liczbowa"},
         "True"},
    });
}

// An exclusive bound takes precedence over the inclusive one on the same side: 7 passes with
// maxInclusive 5 because maxExclusive is 10. Bounds are written in the schema with a point, but
// the message shows them with a comma, so "0.5" is reported as 0,5.
TEST(ValueValidation, NumberBounds) {
    auto bounds = [](Variant minInc, Variant maxInc, Variant minExc, Variant maxExc) {
        // The bounds are captured by copy, since the setup is called long after they have gone out
        // of scope.
        return Facets([=](TXSDClass& n) {
            n.FMinInclusive = minInc;
            n.FMaxInclusive = maxInc;
            n.FMinExclusive = minExc;
            n.FMaxExclusive = maxExc;
        });
    };
    // An unset Variant stands for a facet that is not there.
    const Variant none;
    // A bound that cannot be read is reported against the value, although 1 itself is a good
    // number. That message ends in a blank, unlike the one for an unreadable value.
    RunCases({
        {"maxInclusive",
         kDecimal,
         bounds(none, Variant("10"), none, none),
         Variant(11.0),
         {"Wartość jest większa od 10"},
         "11"},
        {"exclusive before inclusive",
         kDecimal,
         bounds(none, Variant("5"), none, Variant("10")),
         Variant(7.0),
         {},
         "7"},
        {"maxExclusive reached",
         kDecimal,
         bounds(none, none, none, Variant("10")),
         Variant(10.0),
         {"Wartość jest większa lub równa 10"},
         "10"},
        {"minExclusive reached",
         kDecimal,
         bounds(none, none, Variant("0"), none),
         Variant(0.0),
         {"Wartość jest mniejsza lub równa 0"},
         "0"},
        {"minInclusive with a point",
         kDecimal,
         bounds(Variant("0.5"), none, none, none),
         Variant(0.25),
         {"Wartość jest mniejsza od 0,5"},
         "0.25"},
        {"unreadable bound",
         kDecimal,
         bounds(none, Variant("dużo"), none, none),
         Variant(1.0),
         {"Nieprawidłowa wartość "},
         "1"},
    });
}

// Messages state limits as exclusive ones, so inclusive bounds are shifted by one: maxInclusive 10
// is reported as less than 11, and minInclusive 5 as greater than 4. Exclusive bounds are quoted
// as they stand. Without facets the range of the type applies, so a short is reported against
// 32768.
TEST(ValueValidation, Integers) {
    const auto kInt = TXSDType::txsdInteger;
    // Where minInclusive is written "01" or "0", the value is handled as text. "007" then keeps
    // its zeros, and the double 7.5 is refused for its text, whereas 1.5 without such a bound is
    // refused for its type. The range of the type still holds: "200" is too large for a byte.
    RunCases({
        {"short without bounds",
         TXSDType::txsdShort,
         {},
         Variant(40000),
         {"Liczba musi być mniejsza od 32768"},
         "40000"},
        {"maxInclusive",
         kInt,
         Facets([](TXSDClass& n) { n.FMaxInclusive = Variant("10"); }),
         Variant(11),
         {"Liczba musi być mniejsza od 11"},
         "11"},
        {"maxExclusive",
         kInt,
         Facets([](TXSDClass& n) { n.FMaxExclusive = Variant("10"); }),
         Variant(10),
         {"Liczba musi być mniejsza od 10"},
         "10"},
        {"minExclusive",
         kInt,
         Facets([](TXSDClass& n) { n.FMinExclusive = Variant("5"); }),
         Variant(5),
         {"Liczba musi być większa od 5"},
         "5"},
        {"minInclusive",
         kInt,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("5"); }),
         Variant(4),
         {"Liczba musi być większa od 4"},
         "4"},
        {"unsigned short asked as Word",
         TXSDType::txsdUnsignedShort,
         {},
         Variant::FromWord(65535),
         {},
         "65535"},
        {"Word beyond its range",
         TXSDType::txsdUnsignedShort,
         Facets([](TXSDClass& n) { n.FMaxInclusive = Variant("1000"); }),
         Variant::FromWord(1001),
         {"Liczba musi być mniejsza od 1001"},
         "1001"},
        {"positive integer without bounds",
         TXSDType::txsdPositiveInteger,
         {},
         Variant(std::int64_t{0}),
         {"Liczba musi być większa od 0"},
         "0"},
        {"kept as text",
         TXSDType::txsdByte,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("01"); }),
         Variant("007"),
         {},
         "007"},
        {"kept as text, bounded by its type",
         TXSDType::txsdByte,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("01"); }),
         Variant("200"),
         {"Liczba musi być mniejsza od 128"},
         "200"},
        {"kept as text, not an integer",
         TXSDType::txsdInteger,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("0"); }),
         Variant(7.5),
         {"Tekst 7.5 nie jest poprawną wartością typu xs:integer"},
         "7.5"},
        {"kept as text, unreadable",
         TXSDType::txsdInteger,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("0"); }),
         Variant("12a"),
         {"Nieprawidłowa wartość"},
         "12a"},
        {"wrong type",
         kInt,
         {},
         Variant(1.5),
         {"Nieprawidłowy typ \"Double\". Oczekiwany typ całkowity"},
         "1.5"},
        {"totalDigits",
         kInt,
         Facets([](TXSDClass& n) { n.FTotalDigits = 3; }),
         Variant(1234),
         {"Ilość cyfr przekracza 3"},
         "1234"},
        {"pattern",
         kInt,
         Patterns({"[0-9]{2}"}),
         Variant(123),
         {"Tekst 123 zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. "
          "Wymagany format to:[0-9]{2} "},
         "123"},
    });
}

// White space is treated by type. A string is trimmed and its CR LF pairs become LF, a token has
// each run of white space reduced to one blank, and a normalizedString loses line breaks and tabs
// outright, so "a\r\nb\tc" becomes "abc".
TEST(ValueValidation, Texts) {
    const auto kString = TXSDType::txsdString;
    // Forbidden characters are removed from the text and listed once each, in order of first
    // appearance: U+FFFE occurs twice in its case but is named once. A byte that is not valid
    // UTF-8 has no code point, so it is shown as a raw byte.
    const std::string notInXml = "Tekst zawiera znaki niedozwolone w dokumencie XML: ";
    // In the first literal the z after each hex escape ends it; a letter from a to f would be
    // taken as a further digit. Lengths are counted in characters: the five Polish letters take
    // ten bytes and still fit maxLength 5. One matching pattern is enough. A pattern that does not
    // compile is reported only when it is the last one and no earlier one matched.
    RunCases({
        {"control character left out and named",
         kString,
         {},
         Variant("a\x01z\x1Fz"),
         {notInXml + "U+0001, U+001F"},
         "azz"},
        {"non-characters of XML",
         TXSDType::txsdToken,
         {},
         Variant("x\uFFFEy\uFFFFx\uFFFE"),
         {notInXml + "U+FFFE, U+FFFF"},
         "xyx"},
        {"byte that is not UTF-8", kString, {}, Variant("a\xFF"), {notInXml + "0xFF"}, "a"},
        {"tab, line feed and carriage return are allowed",
         kString,
         {},
         Variant("a\tb\nc\rd"),
         {},
         "a\tb\nc\rd"},
        {"maxLength",
         kString,
         Facets([](TXSDClass& n) { n.FMaxLength = 5; }),
         Variant("abcdef"),
         {"Długość tekstu wynosi 6 znaków. Ilość znaków tekstu nie może przekraczać 5 znaków"},
         "abcdef"},
        {"lengths count characters",
         kString,
         Facets([](TXSDClass& n) { n.FMaxLength = 5; }),
         Variant("żółćę"),
         {},
         "żółćę"},
        {"minLength 1",
         kString,
         Facets([](TXSDClass& n) { n.FMinLength = 1; }),
         Variant("  "),
         {"Tekst nie może być pusty"},
         "  "},  // the type gave no text: the value as it came
        {"minLength 3 stops the patterns",
         kString,
         [](TOrvikXSDXML& m, TXSDClass& n) {
             // Calls the setup returned by Patterns at once, because this node needs a pattern and
             // a length together. "ab" breaks both rules, but only the length may be reported.
             Patterns({"[0-9]+"})(m, n);
             n.FMinLength = 3;
         },
         Variant("ab"),
         {"Ilość znaków tekstu nie może być mniejsza niż 3 znak/ów"},
         "ab"},
        {"trimmed", kString, {}, Variant("  x  "), {}, "x"},
        {"string keeps line breaks as LF", kString, {}, Variant("a\r\nb"), {}, "a\nb"},
        {"token line break written as U+0163",
         TXSDType::txsdToken,
         {},
         Variant("Ulica\u0163Dom"),
         {},
         "Ulica Dom"},
        {"token white space collapsed",
         TXSDType::txsdToken,
         {},
         Variant("a\r\n\tb   c"),
         {},
         "a b c"},
        {"other texts lose line breaks and tabs",
         TXSDType::txsdNormalizedString,
         {},
         Variant("a\r\nb\tc"),
         {},
         "abc"},
        {"second pattern matches",
         kString,
         Patterns({"[A-Z]{2}", "[0-9]{3}"}),
         Variant("123"),
         {},
         "123"},
        {"no pattern matches",
         kString,
         Patterns({"[A-Z]{2}", "[0-9]{3}"}),
         Variant("x1"),
         {"Tekst x1 zawiera nieprawidłowe znaki lub jest zapisany w nieprawidłowym formacie. "
          "Wymagany format to:[A-Z]{2} lub [0-9]{3} "},
         "x1"},
        {"last pattern does not compile",
         kString,
         Patterns({"[0-9]{3}", "[a-"}),
         Variant("x"),
         {"Nieprawidłowy \"xs:pattern\" [a-"},
         "x"},
        {"earlier pattern that does not compile is passed over",
         kString,
         Patterns({"[a-", "[0-9]{3}"}),
         Variant("123"),
         {},
         "123"},
        {"empty text against a pattern",
         kString,
         Patterns({"[0-9]+"}),
         Variant(""),
         {"Brak wartości"},
         ""},
        {"wrong type",
         kString,
         {},
         Variant(5),
         {"Nieprawidłowy typ \"Integer\". Oczekiwany typ tekstowy"},
         "5"},
        {"markup escaped",
         kString,
         {},
         Variant("A&B <\"x\"> 'y'"),
         {},
         "A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;"},
        {"type not set counts as text", TXSDType::txsd1type, {}, Variant("a\tb"), {}, "ab"},
    });
}

// Dates, times, years and months accept different kinds of value. A date must be a real date
// value, so even the well-formed text "2024-03-05" is refused, while a year may come from a date,
// an integer or text, but not from a double.
TEST(ValueValidation, DatesTimesYearsMonths) {
    const auto kDate = TXSDType::txsdDate;
    // Carries both a day and a time, so the time case shows that the day is dropped and the
    // date-and-time case shows that both are written.
    const Variant moment = Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0));
    // Day 0 is 1899-12-30 and counts as no date, so against 1900-01-01 it is reported as empty
    // rather than too early. Year and month limits are quoted as exclusive, as for integers:
    // maxInclusive 2025 gives 2026. Years are padded to four digits after any sign, so -44 becomes
    // "-0044". Rejected values are still formatted, as "--13" shows for a month beyond the range.
    RunCases({
        {"date text", kDate, {}, Date(2024, 3, 5), {}, "2024-03-05"},
        {"no date against 1900-01-01",
         kDate,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("1900-01-01"); }),
         Variant::FromDate(0),
         {"Data nie może być pusta"},
         "1899-12-30"},
        {"date before minInclusive",
         kDate,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("2000-01-01"); }),
         Date(1999, 12, 31),
         {"Data nie może być wcześniejsza od 2000-01-01"},
         "1999-12-31"},
        {"date after maxInclusive and maxExclusive, both looked at",
         kDate,
         Facets([](TXSDClass& n) {
             // Unlike number bounds, the two upper date bounds are checked independently.
             // 2025-01-01 reaches the exclusive one and passes the inclusive one, so two messages
             // are expected, the exclusive bound first.
             n.FMaxInclusive = Variant("2024-12-31");
             n.FMaxExclusive = Variant("2025-01-01");
         }),
         Date(2025, 1, 1),
         {"Data nie może być późniejsza od 2025-01-01",
          "Data nie może być późniejsza od 2024-12-31"},
         "2025-01-01"},
        {"date given as text",
         kDate,
         {},
         Variant("2024-03-05"),
         {"Nieprawidłowy typ \"String\". Oczekiwany typ \"DataCzas\""},
         "2024-03-05"},
        {"time", TXSDType::txsdTime, {}, moment, {}, "14:30:00"},
        {"date and time", TXSDType::txsdDateTime, {}, moment, {}, "2024-03-05T14:30:00"},
        {"year", TXSDType::txsdGYear, {}, Variant(2024), {}, "2024"},
        {"year of a date", TXSDType::txsdGYear, {}, Date(2023, 7, 1), {}, "2023"},
        {"year above maxInclusive",
         TXSDType::txsdGYear,
         Facets([](TXSDClass& n) { n.FMaxInclusive = Variant("2025"); }),
         Variant(2026),
         {"Rok musi być wcześniejszy od 2026 r"},
         "2026"},
        {"year at minExclusive",
         TXSDType::txsdGYear,
         Facets([](TXSDClass& n) { n.FMinExclusive = Variant("2000"); }),
         Variant("2000"),
         {"Rok musi być późniejszy od 2000 r"},
         "2000"},
        {"year of the wrong type",
         TXSDType::txsdGYear,
         {},
         Variant(2024.0),
         {"Nieprawidłowy typ \"Double\". Oczekiwany typ \"DataCzas\", \"Word\", \"Integer\" lub "
          "tekstowy"},
         "2024"},
        {"year written in four digits", TXSDType::txsdGYear, {}, Variant(5), {}, "0005"},
        {"year before the era", TXSDType::txsdGYear, {}, Variant(-44), {}, "-0044"},
        {"year 0 does not exist",
         TXSDType::txsdGYear,
         {},
         Variant(0),
         {"Rok musi być podany"},
         "0000"},
        {"year 0 given as text",
         TXSDType::txsdGYear,
         {},
         Variant("0"),
         {"Rok musi być podany"},
         "0000"},
        {"month beyond twelve",
         TXSDType::txsdGMonth,
         {},
         Variant(13),
         {"Miesiąc musi być liczbą od 1 do 12"},
         "--13"},
        {"month 0",
         TXSDType::txsdGMonth,
         {},
         Variant(0),
         {"Miesiąc musi być liczbą od 1 do 12"},
         "--00"},
        {"date before the calendar",
         kDate,
         {},
         Variant::FromDate(-700000),
         {"Tekst 0000-00-00 nie jest poprawną wartością typu xs:date"},
         "0000-00-00"},
        {"month", TXSDType::txsdGMonth, {}, Variant(3), {}, "--03"},
        {"month below minInclusive",
         TXSDType::txsdGMonth,
         Facets([](TXSDClass& n) { n.FMinInclusive = Variant("4"); }),
         Variant(3),
         {"Miesiąc musi być późniejszy od 3"},
         "--03"},
        {"month of the wrong type",
         TXSDType::txsdGMonth,
         {},
         Variant(true),
         {"Nieprawidłowy typ \"Boolean\". Oczekiwany typ \"DataCzas\", \"Integer\", \"Word\" lub "
          "tekstowy"},
         "True"},
    });
}

// Null is accepted for a string only; the other types tested with it each have a message of their
// own, and the text stays empty in both situations. For booleans a byte other than 0, here 2, is
// written as "1".
TEST(ValueValidation, BooleansNullsFixedEnumerations) {
    // A fixed value that differs ends the checks: "B" is no integer, yet only the difference is
    // reported. Fixed values are compared before escaping, so "A&B" is met and then written as
    // "A&amp;B". An enumeration of one value has its own message. Enumerations compare the text
    // before trimming, which rejects " B" although "B" is what gets written. Their decimals are
    // read with a point, unlike decimal text given as a value.
    RunCases({
        {"true", TXSDType::txsdBoolean, {}, Variant(true), {}, "1"},
        {"false", TXSDType::txsdBoolean, {}, Variant(false), {}, "0"},
        {"byte", TXSDType::txsdBoolean, {}, Variant::FromByte(2), {}, "1"},
        {"boolean of the wrong type",
         TXSDType::txsdBoolean,
         {},
         Variant("1"),
         {"Nieprawidłowy typ"},
         "1"},
        {"not implemented type",
         TXSDType::txsdDuration,
         {},
         Variant("P1D"),
         {"Niezaimplementowany typ danej"},
         "P1D"},
        {"null date", TXSDType::txsdDate, {}, Variant::Null(), {"Data musi być podana"}, ""},
        {"null text", TXSDType::txsdString, {}, Variant::Null(), {}, ""},
        {"null boolean",
         TXSDType::txsdBoolean,
         {},
         Variant::Null(),
         {"Pole wyboru nie może być puste"},
         ""},
        {"null number",
         TXSDType::txsdUnsignedInt,
         {},
         Variant::Null(),
         {"Wartość musi być podana"},
         ""},
        {"null date and time",
         TXSDType::txsdDateTime,
         {},
         Variant::Null(),
         {"Data i czas musza być podane"},
         ""},
        {"null time", TXSDType::txsdTime, {}, Variant::Null(), {"Czas musi być podany"}, ""},
        {"null year", TXSDType::txsdGYear, {}, Variant::Null(), {"Rok musi być podany"}, ""},
        {"null month", TXSDType::txsdGMonth, {}, Variant::Null(), {"Miesiąc musi być podany"}, ""},
        {"fixed value differs, nothing else checked",
         TXSDType::txsdInteger,
         Facets([](TXSDClass& n) { n.FFixed = Variant("A"); }),
         Variant("B"),
         {"Wartość elementu jest różna od wartości fixed A"},
         "B"},
        {"fixed value met, written escaped as every text",
         TXSDType::txsdString,
         Facets([](TXSDClass& n) { n.FFixed = Variant("A&B"); }),
         Variant("A&B"),
         {},
         "A&amp;B"},
        {"single enumeration differs",
         TXSDType::txsdString,
         Enumeration({"X"}),
         Variant("Y"),
         {"Wartość elementu jest różna od wartości pojedyńczego elementu enumeration X"},
         "Y"},
        {"enumeration not met",
         TXSDType::txsdString,
         Enumeration({"A", "B"}),
         Variant("C"),
         {"Element musi przyjąć jedną z wartości: A, B"},
         "C"},
        {"enumeration compares the untrimmed text",
         TXSDType::txsdString,
         Enumeration({"A", "B"}),
         Variant(" B"),
         {"Element musi przyjąć jedną z wartości: A, B"},
         "B"},
        {"enumeration met", TXSDType::txsdString, Enumeration({"A", "B"}), Variant("B"), {}, "B"},
        {"decimal enumeration read with a point",
         kDecimal,
         Enumeration({"1.5", "2.5"}),
         Variant(2.5),
         {},
         "2.5"},
        {"integer enumeration", TXSDType::txsdInt, Enumeration({"1", "2"}), Variant(2), {}, "2"},
    });
}

// An error is reported once per distinct line, so repeating the same call adds nothing, while a
// change in the call index or in the description makes a new entry.
TEST(ValueValidation, ErrorLinesAndReports) {
    TOrvikXSDXML model;
    test::FakeFormOwner owner(model);
    TXSDClass* node = model.NewObject<TXSDClass>();
    node->FName1 = "element";
    node->FTitle = "Kwota";
    node->FBaseType = kDecimal;
    // No fraction digits are allowed, so the value 2.5 used throughout fails with the same message
    // each time.
    node->FFractionDigits = 0;
    XSDUnitState().CurrentPath = "Dek.etd:Kwota";
    std::string text;
    // The second pass repeats index 0 and must be dropped; the third differs only in its index and
    // is kept. Together they leave two entries.
    for (int i : {0, 0, 1}) {
        Variant value(2.5);
        ValidateElementValue({node, "etd:", i}, value, text);
    }
    // Adding a description changes the line, so index 0, already reported twice over, is reported
    // once more.
    node->FDocumentation = "Kwota podatku";
    Variant value(2.5);
    ValidateElementValue({node, "etd:", 0}, value, text);
    XSDUnitState().CurrentPath.clear();
    // The expected line with %d in place of the call index. The value appears here with a decimal
    // comma, as in the bound messages, not with the point used in the XML text.
    const std::string line =
        "Nazwa: etd:element, Dek.etd:Kwota, Wartość: 2,5, Nr Wywołania: %d Komunikat: Oczekiwana "
        "liczba bez cyfr po przecinku.";
    auto at = [&](int i) {
        std::string s = line;
        // Replaces the two characters of %d, working on a copy so that the template can be used
        // again.
        s.replace(s.find("%d"), 2, std::to_string(i));
        return s;
    };
    std::string described = at(0);
    // The description belongs between the path and the value, so it is inserted in front of the
    // value's label.
    described.insert(described.find("Wartość"), "Opis: Kwota podatku, ");
    EXPECT_EQ(owner.ErrorLines(), (std::vector<std::string>{at(0), at(1), described}));
    // Stops the test here if the count is wrong, because the next checks index into the list.
    ASSERT_EQ(owner.Errors.size(), 3u);
    // The report keeps only the last step of the path, "etd:Kwota" without "Dek.", after the
    // prefixed element name.
    EXPECT_EQ(owner.Errors[0].Name, "etd:element, etd:Kwota");
    // The second entry comes from the third call, since the repeated one left no entry.
    EXPECT_EQ(owner.Errors[1].Index, 1);
    // The shared list of current errors must be empty once validation has returned, even though
    // errors were reported.
    EXPECT_TRUE(XSDUnitState().CurrentErrors.empty());
    // A missing node is an error of the caller and throws, instead of being reported as a message
    // to the form owner.
    EXPECT_THROW(ValidateElementValue({nullptr, "", 0}, value, text), std::runtime_error);
}

}  // namespace
}  // namespace qo::formmodel
