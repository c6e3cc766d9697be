#include "platform/string_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

using Lines = std::vector<std::string>;

StringList Of(const Lines& lines) {
    StringList list;
    for (const std::string& line : lines) list.Add(line);
    return list;
}

TEST(StringList, ReadsCommaText) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"plain", "a,b,c", {"a", "b", "c"}},
        {"blanks split too", "a b,c", {"a", "b", "c"}},
        {"blanks around items skipped", "  a  ,  b  ", {"a", "b"}},
        {"quoted item keeps blanks and commas", "\"a b\",\"c,d\"", {"a b", "c,d"}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"text after a closing quote is a new item", "\"ab\"cd,e", {"ab", "cd", "e"}},
        {"empty quoted item", "\"\"", {""}},
        {"empty items between commas", "a,,b", {"a", "", "b"}},
        {"trailing comma adds an empty item", "a,", {"a", ""}},
        {"trailing comma then blank adds nothing", "a, ", {"a"}},
        {"lone comma", ",", {"", ""}},
        {"empty text", "", {}},
        {"unterminated quote takes the rest", "x,\"abc def", {"x", "abc def"}},
        {"Polish letters", "Łódź,\"Zażółć gęślą\"", {"Łódź", "Zażółć gęślą"}},
        {"NUL ends the text", std::string("a,b\0,c", 6), {"a", "b"}},
    };
    for (const Case& c : cases) {
        StringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(list.Strings(), c.lines) << c.name;
    }
}

TEST(StringList, WritesCommaText) {
    struct Case {
        const char* name;
        Lines lines;
        std::string text;
    };
    const Case cases[] = {
        {"plain", {"a", "b"}, "a,b"},
        {"blank forces quotes", {"a b", "c"}, "\"a b\",c"},
        {"comma forces quotes", {"a,b"}, "\"a,b\""},
        {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"tab forces quotes", {"a\tb"}, "\"a\tb\""},
        {"one empty line", {""}, "\"\""},
        {"empty line among others", {"", "x"}, ",x"},
        {"no lines", {}, ""},
        {"Polish letters unquoted", {"Łódź", "Kraków"}, "Łódź,Kraków"},
    };
    for (const Case& c : cases) {
        const StringList list = Of(c.lines);
        EXPECT_EQ(list.CommaText(), c.text) << c.name;
        StringList back;
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(back.Strings(), c.lines) << c.name << " (round trip)";
    }
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndQuote) {
    struct Case {
        const char* name;
        char delimiter;
        char quote;
        bool strict;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"strict keeps blanks", ';', '"', true, " a b ; c ", {" a b ", " c "}},
        {"not strict splits at blanks", ';', '"', false, "a b;c", {"a", "b", "c"}},
        {"own quote", ';', '\'', true, "'x;y';'it''s'", {"x;y", "it's"}},
        {"double quote is plain with another quote char", '|', '\'', true, "a\"b|c", {"a\"b", "c"}},
        {"strict trailing delimiter", ';', '"', true, "a;", {"a", ""}},
    };
    for (const Case& c : cases) {
        StringList list;
        list.SetDelimiter(c.delimiter);
        list.SetQuoteChar(c.quote);
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(list.Strings(), c.lines) << c.name;
        StringList back;
        back.SetDelimiter(c.delimiter);
        back.SetQuoteChar(c.quote);
        back.SetStrictDelimiter(c.strict);
        back.SetDelimitedText(list.DelimitedText());
        EXPECT_EQ(back.Strings(), c.lines) << c.name << " (round trip)";
    }
    StringList strict = Of({"a b", "c;d"});
    strict.SetDelimiter(';');
    strict.SetStrictDelimiter(true);
    EXPECT_EQ(strict.DelimitedText(), "a b;\"c;d\"");
    // CommaText ignores the list's own settings.
    EXPECT_EQ(strict.CommaText(), "\"a b\",c;d");
}

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"CR LF, LF and CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"trailing break adds no line", "a\r\n", {"a"}},
        {"empty lines kept", "a\r\n\r\nb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        StringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.Strings(), c.lines) << c.name;
    }
    EXPECT_EQ(Of({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
    StringList own;
    own.SetLineBreak("<br>");
    own.SetText("a<br>b\nc");
    EXPECT_EQ(own.Strings(), (Lines{"a", "b\nc"}));
    EXPECT_EQ(own.Text(), "a<br>b\nc<br>");
}

TEST(StringList, NameValueLines) {
    StringList list = Of({"Nazwa=Jan", "NIP=123=4", "Bare", "=pusta", "Miasto=Łódź"});
    EXPECT_EQ(list.Names(0), "Nazwa");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Names(3), "");
    EXPECT_EQ(list.ValueFromIndex(1), "123=4");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.ValueFromIndex(-1), "");
    EXPECT_EQ(list.Values("nip"), "123=4");
    EXPECT_EQ(list.Values("MIASTO"), "Łódź");
    EXPECT_EQ(list.Values("Bare"), "");
    EXPECT_EQ(list.IndexOfName("Bare"), -1);
    EXPECT_EQ(list.IndexOfName(""), 3);

    list.SetValue("nazwa", "Anna");  // replaced in place, under the name given
    EXPECT_EQ(list[0], "nazwa=Anna");
    list.SetValue("Nowa", "1");
    EXPECT_EQ(list[list.Count() - 1], "Nowa=1");
    list.SetValue("NIP", "");
    EXPECT_EQ(list.IndexOfName("NIP"), -1);
    list.SetValueFromIndex(0, "Ewa");
    EXPECT_EQ(list[0], "nazwa=Ewa");

    StringList colon = Of({"a:b=c"});
    colon.SetNameValueSeparator(':');
    EXPECT_EQ(colon.Values("a"), "b=c");
}

TEST(StringList, SortedListsAndDuplicates) {
    struct Case {
        const char* name;
        Duplicates duplicates;
        bool caseSensitive;
        Lines expected;
    };
    const Case cases[] = {
        {"ignore", Duplicates::Ignore, false, {"a", "ą", "b", "ż"}},
        {"accept", Duplicates::Accept, false, {"a", "ą", "B", "b", "ż"}},
        {"case sensitive keeps both cases", Duplicates::Ignore, true, {"a", "ą", "b", "B", "ż"}},
    };
    for (const Case& c : cases) {
        StringList list;
        list.SetDuplicates(c.duplicates);
        list.SetCaseSensitive(c.caseSensitive);
        list.SetSorted(true);
        for (const char* s : {"ż", "b", "a", "ą", "B"}) list.Add(s);
        EXPECT_EQ(list.Strings(), c.expected) << c.name;
    }

    StringList list;
    list.SetSorted(true);
    list.AddObject("b", reinterpret_cast<void*>(2));
    list.AddObject("a", reinterpret_cast<void*>(1));
    EXPECT_EQ(list.Add("B"), 1);  // the index of the line already there
    EXPECT_EQ(list.ObjectInt(1), 2);
    int index = -1;
    EXPECT_TRUE(list.Find("A", index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.Find("ą", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.IndexOf("ą"), -1);
    EXPECT_THROW(list.Insert(0, "x"), StringListError);
    EXPECT_THROW(list.Put(0, "x"), StringListError);
    list.SetDuplicates(Duplicates::Error);
    EXPECT_THROW(list.Add("a"), StringListError);
    EXPECT_EQ(list.Count(), 2);

    // A value changed in a sorted list moves the line to its place.
    StringList values;
    values.SetSorted(true);
    values.Add("a=1");
    values.Add("b=2");
    values.SetValueFromIndex(0, "9");
    values.SetValue("c", "3");
    EXPECT_EQ(values.Strings(), (Lines{"a=9", "b=2", "c=3"}));
    values.SetValue("A", "0");
    EXPECT_EQ(values.Strings(), (Lines{"A=0", "b=2", "c=3"}));
}

TEST(StringList, SortingCarriesObjects) {
    StringList list;
    list.AddObject("żółw", reinterpret_cast<void*>(3));
    list.AddObject("Zebra", reinterpret_cast<void*>(2));
    list.AddObject("ćma", reinterpret_cast<void*>(1));
    list.SetSorted(true);
    EXPECT_EQ(list.Strings(), (Lines{"ćma", "Zebra", "żółw"}));
    EXPECT_EQ(list.ObjectInt(0), 1);
    EXPECT_EQ(list.ObjectInt(2), 3);
    EXPECT_EQ(list.IndexOfObject(reinterpret_cast<void*>(2)), 1);

    list.SetSorted(false);
    list.CustomSort([](const StringList& l, int a, int b) {
        return static_cast<int>(l.ObjectInt(b) - l.ObjectInt(a));
    });
    EXPECT_EQ(list.Strings(), (Lines{"żółw", "Zebra", "ćma"}));
}

TEST(StringList, EditingAndIndexErrors) {
    StringList list = Of({"a", "b", "c"});
    list.Insert(1, "x");
    list.Move(0, 3);
    EXPECT_EQ(list.Strings(), (Lines{"x", "b", "c", "a"}));
    list.Exchange(0, 3);
    list.Delete(1);
    EXPECT_EQ(list.Strings(), (Lines{"a", "c", "x"}));
    EXPECT_EQ(list.IndexOf("X"), 2);  // not case-sensitive by default
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("X"), -1);
    EXPECT_THROW(list.Get(3), StringListError);
    EXPECT_THROW(list.Delete(-1), StringListError);
    EXPECT_THROW(list.Insert(5, "y"), StringListError);
    list.Insert(3, "end");
    EXPECT_EQ(list[3], "end");
    list.AddStrings(list);
    EXPECT_EQ(list.Count(), 8);
}

}  // namespace
}  // namespace qo::platform
