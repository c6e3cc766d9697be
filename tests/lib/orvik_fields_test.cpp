#include "lib/orvik_fields.h"

#include <gtest/gtest.h>

#include "platform/convert_error.h"
#include "platform/date_time.h"

namespace qo::lib {
namespace {

namespace p = platform;

template <class T>
T& Declare(p::DataSet& data, std::unique_ptr<T> field) {
    return static_cast<T&>(data.AddField(std::move(field)));
}

TEST(TOrvikFloatField, Formulas) {
    struct Case {
        const char* name;
        const char* typed;
        double stored;
        TFloatFieldErrType err;
        TErrorRange range;
        const char* error_text;
        const char* edit_text;
        const char* display_text;
    };
    const Case cases[] = {
        {"formula", "2*(3+4)", 14, ffet_none, er_None, "", "2*(3+4)", "14,00"},
        {"unfinished formula", "2*(", 0, ffet_formula, er_High,
         "Błędnie wpisana liczba lub działanie.", "2*(", "2*("},
        {"plain number with comma", "12,5", 12.5, ffet_none, er_None, "", "12,5", "12,50"},
        {"division and signs", "-(10/4)+1", -1.5, ffet_none, er_None, "", "-(10/4)+1", "-1,50"},
        {"division by zero", "1/0", 0, ffet_formula, er_High,
         "Błędnie wpisana liczba lub działanie.", "1/0", "1/0"},
        {"letters", "2x", 0, ffet_formula, er_High, "Błędnie wpisana liczba lub działanie.", "2x",
         "2x"},
    };
    for (bool companions : {true, false}) {
        for (const Case& c : cases) {
            p::DataSet data;
            auto& f = Declare(data, std::make_unique<TOrvikFloatField>("Kwota"));
            f.SetIntFields(companions);
            f.SetAutoCalc(true);
            f.display_format = "0.00";
            data.Open();
            data.Append();
            f.SetText(c.typed);
            const std::string name = std::string(c.name) + (companions ? " (companions)" : "");
            EXPECT_DOUBLE_EQ(f.AsFloat(), c.stored) << name;
            EXPECT_EQ(f.Err(), c.err) << name;
            EXPECT_EQ(f.GetErrorRange(), c.range) << name;
            EXPECT_EQ(f.ErrorText(), c.error_text) << name;
            EXPECT_EQ(f.AsFormula(), c.typed) << name;
            EXPECT_EQ(f.Text(), c.edit_text) << name;
            EXPECT_EQ(f.DisplayText(), c.display_text) << name;
            EXPECT_EQ(f.ErrorField() != nullptr, companions) << name;
            if (companions) {
                data.Post();
                EXPECT_EQ(data.FieldByName("KwotaF").AsString(), c.typed) << name;
                EXPECT_EQ(data.FieldByName("KwotaE").AsString(), c.error_text) << name;
            }
        }
    }
}

TEST(TOrvikFloatField, WrongFormulaHiddenOutsideEditingOnRequest) {
    p::DataSet data;
    auto& f = Declare(data, std::make_unique<TOrvikFloatField>("Kwota"));
    f.SetAutoCalc(true);
    f.AlwaysVisibleIncorrectFormula = false;
    data.Open();
    data.Append();
    f.SetText("2*(");
    EXPECT_EQ(f.DisplayText(), "0");
    EXPECT_EQ(f.Text(), "2*(");
    f.SetAsFloat(3);  // a stored number forgets the formula
    EXPECT_EQ(f.AsFormula(), "");
}

TEST(TOrvikFloatField, Rounding) {
    struct Case {
        const char* name;
        TRoundType type;
        int decimal;
        double value;
        double stored;
    };
    const Case cases[] = {
        {"round half up", rt_Round, 2, 1.005, 1.01},
        {"round half away from zero", rt_Round, 2, -1.005, -1.01},
        {"round down", rt_Round, 2, 1.004, 1.0},
        {"round up any fraction", rt_RoundUp, 2, 1.001, 1.01},
        {"round up negative", rt_RoundUp, 2, -1.001, -1.01},
        {"round up exact stays", rt_RoundUp, 2, 1.13, 1.13},
        {"trunc", rt_Trunc, 2, 1.009, 1.0},
        {"trunc keeps an exact value", rt_Trunc, 2, 1.13, 1.13},
        {"trunc negative", rt_Trunc, 2, -2.567, -2.56},
        {"tens up", rt_Round, -1, 15, 20},
        {"tens down", rt_Round, -1, 14.9, 10},
        {"whole", rt_Round, 0, 2.5, 3},
        {"none", rt_None, 2, 1.23456, 1.23456},
    };
    for (const Case& c : cases) {
        p::DataSet data;
        auto& f = Declare(data, std::make_unique<TOrvikFloatField>("V"));
        f.RoundType = c.type;
        f.SetDecimal(c.decimal);
        data.Open();
        data.Append();
        f.SetAsFloat(c.value);
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.stored) << c.name;
    }
}

TEST(TOrvikFloatField, AutoCalcRefusedWhileEditingAndOnCalc) {
    p::DataSet data;
    auto& f = Declare(data, std::make_unique<TOrvikFloatField>("Kwota"));
    data.Open();
    data.Append();
    try {
        f.SetAutoCalc(true);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "AutoCalc: (Kwota) Tabela jest w trybie edycji.");
    }
    data.Cancel();
    f.SetAutoCalc(true);
    std::vector<bool> seen;
    f.OnCalc = [&](p::Field&, std::string& formula, bool err) {
        seen.push_back(err);
        formula = "(" + formula + ")";
    };
    data.Append();
    f.SetText("1+1");
    f.SetText("1+");
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(f.AsFormula(), "(1+)");
    EXPECT_EQ(f.Err(), ffet_formula);
}

TEST(TOrvikFloatField, CompanionsFollowTheSwitches) {
    p::DataSet data;
    auto& f = Declare(data, std::make_unique<TOrvikFloatField>("Kwota"));
    f.Loaded();  // read from a form: the error field only, formulas are off
    EXPECT_NE(data.FindField("KwotaE"), nullptr);
    EXPECT_EQ(data.FindField("KwotaF"), nullptr);
    f.SetAutoCalc(true);
    EXPECT_NE(data.FindField("KwotaF"), nullptr);
    f.SetIntFields(false);
    EXPECT_EQ(data.FindField("KwotaE"), nullptr);
    EXPECT_EQ(data.FindField("KwotaF"), nullptr);
    f.SetIntFields(true);
    EXPECT_NE(data.FindField("KwotaF"), nullptr);
    p::DataSet other;
    f.SetDataSet(&other);  // the companions move along
    EXPECT_EQ(data.FindField("KwotaE"), nullptr);
    EXPECT_NE(other.FindField("KwotaE"), nullptr);
    EXPECT_NE(other.FindField("KwotaF"), nullptr);
    f.SetDataSet(nullptr);
}

TEST(TOrvikCurrencyField, NegativeAmounts) {
    struct Case {
        const char* name;
        double value;
        TFloatFieldErrType err;
        const char* text;
    };
    const Case cases[] = {
        {"negative", -5, ffet_negative, "Kwota nie powinna być ujemna."},
        {"tiny negative is no error", -0.0000005, ffet_none, ""},
        {"zero", 0, ffet_none, ""},
    };
    for (const Case& c : cases) {
        p::DataSet data;
        auto& f = Declare(data, std::make_unique<TOrvikCurrencyField>("Kwota"));
        f.AcceptNegative = false;
        data.Open();
        data.Append();
        f.SetAsFloat(c.value);
        EXPECT_EQ(f.Err(), c.err) << c.name;
        EXPECT_EQ(f.ErrorText(), c.text) << c.name;
        EXPECT_EQ(f.GetErrorRange(), c.err == ffet_none ? er_None : er_Mid) << c.name;
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.value) << c.name;  // stored all the same
    }
}

TEST(TOrvikCurrencyField, WholeZloty) {
    p::DataSet data;
    auto& f = Declare(data, std::make_unique<TOrvikCurrencyField>("Kwota"));
    f.SetAutoCalc(true);
    f.SetDecimal(0);
    f.SetCurrAutoDisplayFormat(true);
    f.SetCurrAutoEditFormat(true);
    EXPECT_EQ(f.display_format, ",#0");
    data.Open();
    data.Append();
    f.SetText("100,50");
    EXPECT_DOUBLE_EQ(f.AsFloat(), 100.5);
    EXPECT_EQ(f.Decimal(), 2);
    EXPECT_EQ(f.display_format, ",#0.00");
    EXPECT_EQ(f.Err(), ffet_currformat);
    EXPECT_EQ(f.GetErrorRange(), er_Low);
    EXPECT_EQ(f.ErrorText(), "Należy wpisać kwotę zaokrągloną do pełnych złotych.");
    f.SetText("100");
    EXPECT_EQ(f.Decimal(), 0);
    EXPECT_EQ(f.Err(), ffet_none);
    EXPECT_EQ(f.ErrorText(), "");
    EXPECT_EQ(f.edit_format, "#0");
    f.SetText("2*(");
    EXPECT_EQ(f.ErrorText(), "Błędnie wpisana kwota lub działanie.");
}

TEST(TOrvikCurrencyField, AutomaticFormats) {
    struct Case {
        int decimal;
        bool symbol;
        const char* display;
        const char* edit;
    };
    const Case cases[] = {{2, true, ",#0.00 zł", "#0.00"},
                          {2, false, ",#0.00", "#0.00"},
                          {0, true, ",#0 zł", "#0"},
                          {3, false, ",#0.000", "#0.000"},
                          {-1, true, "", ""}};
    for (const Case& c : cases) {
        TOrvikCurrencyField f("Kwota");
        f.AddCurrSymbol = c.symbol;
        f.SetDecimal(c.decimal);
        f.SetCurrAutoDisplayFormat(true);
        f.SetCurrAutoEditFormat(true);
        EXPECT_EQ(f.display_format, c.display) << c.decimal << c.symbol;
        EXPECT_EQ(f.edit_format, c.edit) << c.decimal << c.symbol;
    }
    TOrvikCurrencyField f("Kwota");
    EXPECT_EQ(f.Decimal(), 2);  // the system's currency decimals
    f.SetCurrAutoDisplayFormat(true);
    f.SetDecimal(1);  // re-applied
    EXPECT_EQ(f.display_format, ",#0.0");
}

TEST(TOrvikDateField, NullDates) {
    p::DataSet data;
    auto& d = Declare(data, std::make_unique<TOrvikDateField>("Data"));
    auto& t = Declare(data, std::make_unique<TOrvikTimeField>("Czas"));
    data.Open();
    data.Append();
    EXPECT_EQ(d.DisplayText(), "<brak daty>");
    d.SetAsDateTime(p::EncodeDate(1899, 12, 30));
    EXPECT_EQ(d.DisplayText(), "<brak daty>");
    d.SetText("05.01.2020");
    EXPECT_EQ(d.DisplayText(), "05.01.2020");
    d.SetNullDateValue("2020-1-5");
    EXPECT_EQ(d.NullDateValue(), "2020-01-05");
    EXPECT_EQ(d.DisplayText(), "<brak daty>");
    d.NullDateText.clear();
    EXPECT_EQ(d.DisplayText(), "05.01.2020");

    for (const char* bad : {"", "2020-13-01", "2020-02-30", "2020-1", "abc", "2020--1-5"}) {
        try {
            d.SetNullDateValue(bad);
            ADD_FAILURE() << bad;
        } catch (const p::EConvertError& e) {
            EXPECT_STREQ(e.what(), "Nieprawidłowa data") << bad;
        }
    }
    try {
        d.SetText("31.02.2020");
        FAIL();
    } catch (const p::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Błąd daty ! Wpisz datę w formacie: dd.MM.yyyy.");
    }
    try {
        t.SetText("25:99");
        FAIL();
    } catch (const p::EConvertError& e) {
        EXPECT_STREQ(e.what(),
                     "Wpisany tekst nie jest prawidłowym czasem. Wpisz czas w formacie: HH:mm.");
    }
}

TEST(RegisterOrvikFieldClasses, DataSetCreatesLibraryFields) {
    RegisterOrvikFieldClasses();
    p::DataSet data;
    data.field_defs = {{"A", p::FieldType::Float, 0},   {"B", p::FieldType::Currency, 0},
                       {"C", p::FieldType::String, 10}, {"D", p::FieldType::Integer, 0},
                       {"E", p::FieldType::Date, 0},    {"F", p::FieldType::DateTime, 0}};
    data.Open();
    auto* a = dynamic_cast<TiFloatField*>(&data.FieldByName("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->AutoCalc());
    EXPECT_FALSE(a->IntFields());
    EXPECT_EQ(a->ErrorField(), nullptr);
    EXPECT_EQ(data.Fields().size(), 6u);
    EXPECT_NE(dynamic_cast<TiCurrencyField*>(&data.FieldByName("B")), nullptr);
    EXPECT_NE(dynamic_cast<TiStringField*>(&data.FieldByName("C")), nullptr);
    EXPECT_NE(dynamic_cast<TOrvikIntegerField*>(&data.FieldByName("D")), nullptr);
    EXPECT_NE(dynamic_cast<TiDateField*>(&data.FieldByName("E")), nullptr);
    EXPECT_EQ(dynamic_cast<TOrvikDateTimeField*>(&data.FieldByName("F")), nullptr);
    data.Append();
    // No formulas in such a field: the framework's conversion refuses them.
    EXPECT_THROW(a->SetText("2*3"), p::EConvertError);
    a->SetText("2,5");
    EXPECT_DOUBLE_EQ(a->AsFloat(), 2.5);
}

}  // namespace
}  // namespace qo::lib
