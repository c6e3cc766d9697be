#include "platform/data_set.h"

#include <gtest/gtest.h>

#include "platform/convert_error.h"
#include "platform/data_fields.h"

namespace qo::platform {
namespace {

struct LogTable {
    LogTable() {
        data.field_defs = {{"Identyfikator", FieldType::String, 40},
                           {"StatusNo", FieldType::Integer, 0},
                           {"TEST", FieldType::Boolean, 0}};
        data.Open();
    }
    void Add(const std::string& id, int status) {
        data.Append();
        data.FieldByName("Identyfikator").SetAsString(id);
        data.FieldByName("StatusNo").SetAsInteger(status);
        data.Post();
    }
    std::string Ids() {
        std::string out;
        const auto mark = data.GetBookmark();
        for (data.First(); !data.Eof(); data.Next())
            out += data.FieldByName("Identyfikator").AsString() + ";";
        if (data.BookmarkValid(mark)) data.GotoBookmark(mark);
        return out;
    }
    DataSet data;
};

TEST(DataSet, AppendInsertEditCancelDelete) {
    LogTable t;
    EXPECT_TRUE(t.data.IsEmpty());
    EXPECT_TRUE(t.data.Eof());
    t.Add("a", 200);
    t.Add("c", 301);
    EXPECT_EQ(t.data.RecNo(), 2);
    t.data.First();
    t.data.Next();
    t.data.Insert();  // before the current record
    t.data.FieldByName("Identyfikator").SetAsString("b");
    t.data.Post();
    EXPECT_EQ(t.Ids(), "a;b;c;");
    EXPECT_EQ(t.data.RecNo(), 2);

    t.data.Edit();
    t.data.FieldByName("Identyfikator").SetAsString("x");
    t.data.Cancel();
    EXPECT_EQ(t.data.FieldByName("Identyfikator").AsString(), "b");

    t.data.Append();
    t.data.Cancel();
    EXPECT_EQ(t.data.RecordCount(), 3);
    EXPECT_EQ(t.data.FieldByName("Identyfikator").AsString(), "b");

    t.data.Last();
    t.data.Delete();
    EXPECT_EQ(t.Ids(), "a;b;");
    EXPECT_EQ(t.data.FieldByName("Identyfikator").AsString(), "b");
    t.data.Delete();
    t.data.Delete();
    EXPECT_TRUE(t.data.IsEmpty());
    EXPECT_THROW(t.data.Delete(), DatabaseError);
}

TEST(DataSet, FieldsRefuseWritesOutsideEditing) {
    LogTable t;
    t.Add("a", 1);
    try {
        t.data.FieldByName("StatusNo").SetAsInteger(5);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    try {
        t.data.FieldByName("Brak");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Brak' not found");
    }
    // Edit of an empty set inserts.
    t.data.EmptyTable();
    t.data.Edit();
    EXPECT_EQ(t.data.State(), DataSetState::Insert);
}

TEST(DataSet, BookmarksSurviveInsertsAndDeletes) {
    LogTable t;
    t.Add("a", 1);
    t.Add("b", 2);
    const auto b = t.data.GetBookmark();
    t.data.First();
    t.data.Insert();
    t.data.FieldByName("Identyfikator").SetAsString("0");
    t.data.Post();
    t.data.GotoBookmark(b);
    EXPECT_EQ(t.data.FieldByName("Identyfikator").AsString(), "b");
    t.data.Delete();
    EXPECT_FALSE(t.data.BookmarkValid(b));
    EXPECT_THROW(t.data.GotoBookmark(b), DatabaseError);
}

TEST(DataSet, ChangeNoticesAndDisabledControls) {
    LogTable t;
    std::vector<std::string> events;
    t.data.AddListener([&](DataSet&, DataEvent e, Field* f) {
        switch (e) {
            case DataEvent::RecordChanged:
                events.push_back("field " + f->FieldName());
                break;
            case DataEvent::DataSetChanged:
                events.push_back("data");
                break;
            case DataEvent::StateChanged:
                events.push_back("state");
                break;
            case DataEvent::Scrolled:
                events.push_back("scroll");
                break;
        }
    });
    t.Add("a", 1);
    EXPECT_EQ(events, (std::vector<std::string>{"state", "field Identyfikator", "field StatusNo",
                                                "state", "data"}));
    events.clear();
    t.data.DisableControls();
    t.Add("b", 2);
    t.Add("c", 3);
    EXPECT_TRUE(events.empty());
    t.data.EnableControls();
    EXPECT_EQ(events, (std::vector<std::string>{"data"}));
}

TEST(Field, TextsAndConversions) {
    DataSet data;
    auto& amount = static_cast<FloatField&>(data.AddField(std::make_unique<FloatField>("Kwota")));
    auto& cash = static_cast<FloatField&>(data.AddField(std::make_unique<CurrencyField>("Cash")));
    auto& flag = data.AddField(std::make_unique<BooleanField>("TEST"));
    auto& date = data.AddField(std::make_unique<DateField>("Dzien"));
    auto& when = data.AddField(std::make_unique<DateTimeField>("DataCzas"));
    data.Open();
    data.Append();
    struct Case {
        const char* name;
        Field& field;
        const char* input;
        const char* display_format;
        const char* edit_format;
        const char* display;
        const char* edit;
    };
    const Case cases[] = {
        {"general float", amount, "1234,5", "", "", "1234,5", "1234,5"},
        {"display format used for editing too", amount, "1234,5", "0.00", "", "1234,50", "1234,50"},
        {"own edit format", amount, "1234,5", ",#0.00", "#0.00", "1\u00A0234,50", "1234,50"},
        {"empty clears", amount, "", "0.00", "", "", ""},
        {"currency look", cash, "12,3", "", "", "12,30 z\u0142", "12,30"},
        {"boolean", flag, "t", "", "", "True", "True"},
        {"boolean false", flag, "False", "", "", "False", "False"},
        {"date", date, "05.01.2020", "", "", "05.01.2020", "05.01.2020"},
        {"date display format", date, "05.01.2020", "yyyy-mm-dd", "", "2020-01-05", "05.01.2020"},
        {"date and time", when, "05.01.2020 10:20:30", "", "", "05.01.2020 10:20:30",
         "05.01.2020 10:20:30"},
    };
    for (const Case& c : cases) {
        c.field.display_format = c.display_format;
        c.field.edit_format = c.edit_format;
        c.field.SetText(c.input);
        EXPECT_EQ(c.field.DisplayText(), c.display) << c.name;
        EXPECT_EQ(c.field.Text(), c.edit) << c.name;
    }
    try {
        amount.SetText("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid floating point value for field 'Kwota'");
    }
    EXPECT_THROW(date.SetText("31.02.2020"), EConvertError);
    EXPECT_TRUE(amount.IsNull());  // the refused text left the value as it was
    EXPECT_FALSE(cash.IsNull());
}

TEST(Field, DefaultClassesCanBeReplaced) {
    struct Marked : StringField {
        using StringField::StringField;
    };
    RegisterFieldClass(FieldType::Memo,
                       [](const FieldDef& d) { return std::make_unique<Marked>(d.name); });
    DataSet data;
    data.field_defs = {{"XML", FieldType::Memo, 0}, {"Nr", FieldType::Integer, 0}};
    data.Open();
    EXPECT_NE(dynamic_cast<Marked*>(&data.FieldByName("XML")), nullptr);
    EXPECT_NE(dynamic_cast<IntegerField*>(&data.FieldByName("Nr")), nullptr);
    RegisterFieldClass(FieldType::Memo, nullptr);
}

}  // namespace
}  // namespace qo::platform
