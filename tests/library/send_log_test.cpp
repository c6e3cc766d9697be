/*
 * Checks how sending log rows become text and come back, and the helpers that judge, list, display
 * and clean what the log holds. Rows are written and read back in one test, while others compare
 * with fixed text, so an error made alike in writing and reading would still show. Reading is
 * forgiving: damaged or missing fields get default values, and a row without a reference is
 * dropped. The functions are called directly on values, with no engine, window or registry, so the
 * tests need no shared setup or order.
 */
#include "library/send_log.h"

#include <gtest/gtest.h>

#include "platform/date_time.h"

namespace qo::library {
namespace {

TEST(SendLogTest, RowsRoundTripThroughTheLogText) {
    struct Case {
        const char* name;
        TLogRow row;
        std::string expectedXML;  // what the XML reads back as
    };
    const platform::TDateTime when = platform::EncodeDateTime(2024, 4, 30, 13, 5, 9, 0);
    // The XML is the one field that may change on the way: a CR LF pair is dropped while a lone LF
    // stays. Commas and quotes are the separators of the log text itself, so they must survive in
    // every text field. A time of exactly midnight is not written, and the date alone reads back
    // as the same value.
    const Case cases[] = {
        {"plain",
         {false, when, "abc123", 200, "Przyjęto", "<a>1</a>", "", 0, "<upo/>"},
         "<a>1</a>"},
        {"commas and quotes",
         {true, when, "ref,1", 301, "a \"b\", c", "<a x=\"1,2\">\"q\"</a>", "why, \"so\"", 1, ""},
         "<a x=\"1,2\">\"q\"</a>"},
        {"Polish letters",
         {false, when, "zażółć", 0, "Gęślą jaźń", "<ą>ź</ą>", "Łódź", 0, ""},
         "<ą>ź</ą>"},
        {"line breaks",
         {false, when, "r", 200, "t", "<a>\r\n<b/>\n</a>", "", 0, ""},
         "<a><b/>\n</a>"},
        {"midnight leaves the time out",
         {false, platform::EncodeDate(2023, 1, 2), "m", 0, "", "", "", 0, ""},
         ""},
    };
    for (const Case& c : cases) {
        // Written twice and checked on the second copy, so a row that spilled over its end would
        // damage the one compared.
        const std::vector<TLogRow> rows = {c.row, c.row};
        const std::string text = LogRowsToText(rows);
        const std::vector<TLogRow> back = LogRowsFromText(text);
        ASSERT_EQ(back.size(), 2u) << c.name << ": " << text;
        const TLogRow& r = back[1];
        EXPECT_EQ(r.Identyfikator, c.row.Identyfikator) << c.name;
        EXPECT_DOUBLE_EQ(r.DataCzas, c.row.DataCzas) << c.name;
        EXPECT_EQ(r.StatusNo, c.row.StatusNo) << c.name;
        EXPECT_EQ(r.StatusTx, c.row.StatusTx) << c.name;
        EXPECT_EQ(r.TEST, c.row.TEST) << c.name;
        EXPECT_EQ(r.XML, c.expectedXML) << c.name;
        EXPECT_EQ(r.CzyKorekta, c.row.CzyKorekta) << c.name;
        EXPECT_EQ(r.Uzasadnienie, c.row.Uzasadnienie) << c.name;
        EXPECT_EQ(r.UPO, c.row.UPO) << c.name;
    }
}

TEST(SendLogTest, RowLineFormat) {
    // Fields without a value are written differently: the status stays empty, but CzyKorekta
    // becomes 0.
    TLogRow row{false, platform::EncodeDateTime(2024, 4, 30, 13, 5, 9, 0),
                "R1",  std::nullopt,
                "ok",  "<a/>",
                "",    std::nullopt,
                ""};
    EXPECT_EQ(LogRowToText(row),
              "idRef=R1,czas=30-04-24 13:05:09,statusNo=,statusTx=ok,test=0,XML=<a/>,"
              "CzyKorekta=0,Uzasadnienie=,UPO=");
}

TEST(SendLogTest, ReadingStoredLogs) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> refs;
        std::vector<double> times;
        std::vector<int> korekta;
        std::vector<int> status;
    };
    const double day = platform::EncodeDate(2020, 5, 6);
    // Defaults on reading: a missing time gives 0, a missing CzyKorekta gives -1, which keeps it
    // apart from a stored 0, and a status that is not a number gives 0. The time may be a date
    // alone or a number with a decimal comma, so 43000,5 reads as 43000.5.
    const Case cases[] = {
        {"glued &# item",
         "\"idRef=A,XML=<a>x\",&#10;y,\"idRef=B,czas=06-05-20\"",
         {"A", "B"},
         {0, day},
         {-1, -1},
         {0, 0}},
        {"empty reference dropped",
         "\"idRef=,statusNo=200\",\"idRef=C,statusNo=315\"",
         {"C"},
         {0},
         {-1},
         {315}},
        {"numeric czas",
         "\"idRef=D,\"\"czas=43000,5\"\",CzyKorekta=1\"",
         {"D"},
         {43000.5},
         {1},
         {0}},
        {"missing CzyKorekta and bad status", "\"idRef=E,statusNo=x\"", {"E"}, {0}, {-1}, {0}},
        {"empty text", "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TLogRow> rows = LogRowsFromText(c.text);
        // Asserted before the loop, which indexes the expected lists by row number.
        ASSERT_EQ(rows.size(), c.refs.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Identyfikator, c.refs[i]) << c.name;
            EXPECT_DOUBLE_EQ(rows[i].DataCzas, c.times[i]) << c.name;
            EXPECT_EQ(rows[i].CzyKorekta, c.korekta[i]) << c.name;
            EXPECT_EQ(rows[i].StatusNo, c.status[i]) << c.name;
        }
    }
    // An item that begins with a numeric character reference is not a row but the rest of the XML
    // before it; the quote and comma between them are dropped and the reference stays undecoded.
    EXPECT_EQ(LogRowsFromText("\"idRef=A,XML=<a>x\",&#10;y")[0].XML, "<a>x&#10;y")
        << "the glued item continues the text without a separator";
}

TEST(SendLogTest, ListsAndChecks) {
    std::vector<TLogRow> rows(3);
    rows[0].Identyfikator = "a b";
    rows[0].TEST = true;
    rows[0].StatusNo = 200;
    rows[1].Identyfikator = "x";
    rows[1].StatusNo = 302;
    rows[2].Identyfikator = "y";
    // A test row is listed by the word test or, with the second argument true, by its number. The
    // third row has no status and is left out, and every entry ends with a comma.
    EXPECT_EQ(LogStatusList(rows, false), "test,302,");
    EXPECT_EQ(LogStatusList(rows, true), "200,302,");
    // The reference with a space is quoted, and here no comma follows the last one.
    EXPECT_EQ(LogRefList(rows), "\"a b\",x,y");
    EXPECT_FALSE(LogIsAccepted(rows)) << "a test row is never accepted";
    // The second row, with 302, is enough for the whole log to count as awaiting.
    EXPECT_TRUE(LogIsAwaiting(rows));
    int status = 0;
    EXPECT_FALSE(LogCanSendAgain(rows, status));
    EXPECT_EQ(status, 200) << "test rows count too, first one found";
    // An empty log has nothing that stands against sending.
    EXPECT_TRUE(LogCanSendAgain({}, status));
}

TEST(SendLogTest, IndentAndDetailReport) {
    // Elements holding just text stay on one row; those with children are opened and indented by
    // two spaces.
    EXPECT_EQ(IndentXMLForDisplay("<?xml v?>\r\n<a><b>t</b><c/></a>"),
              "<?xml v?>\r\n<a>\r\n  <b>t</b>\r\n  <c/>\r\n</a>\r\n");
    // Decimal and hexadecimal references are both decoded, 261 to ą and 17C to ż. The nbsp entity
    // and a lone ampersand pass through unchanged.
    EXPECT_EQ(DecodeReplyText("&lt;x&gt;&#261;&#x17C;&amp;&nbsp;&"), "<x>ąż&&nbsp;&");
    EXPECT_EQ(EscapeForHtml("<P>A & B</P>\r\nx\ny"),
              "&lt;P&gt;A&nbsp;&amp;&nbsp;B&lt;/P&gt;<br>x<br>y");
    TLogRow row;
    // The value that reading gives when CzyKorekta is missing; the report then says that the
    // purpose was not recorded.
    row.CzyKorekta = -1;
    const std::string report = LogRowDetailReport(row);
    EXPECT_NE(report.find("Cel złożenia nie został zapamiętany"), std::string::npos);
    EXPECT_NE(report.find("Nie zapamiętane w starszej wersji programu."), std::string::npos);
}

TEST(SendLogTest, AuthorizationDataTakenOut) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    // The element goes with its attributes and contents, with or without a namespace prefix, and
    // also under the name ending in VAP. A longer name that merely begins the same way must stay.
    const Case cases[] = {
        {"prefixed", "<D><p:DaneAutoryzujace a=\"1\"><p:K>1</p:K></p:DaneAutoryzujace></D>",
         "<D></D>"},
        {"VAP", "<D><DaneAutoryzujaceVAP>x</DaneAutoryzujaceVAP><E/></D>", "<D><E/></D>"},
        {"none", "<D><DaneAutoryzujaceX/></D>", "<D><DaneAutoryzujaceX/></D>"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripAuthorizationData(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace qo::library
