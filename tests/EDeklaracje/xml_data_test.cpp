/*
 * Tests the outbox records: how a document's text decides its signature type, what is taken out of
 * it, which references it gets and how its state follows from status and flags. The tag, state and
 * Base64 checks work on plain values. The OutboxTest cases go through AddXMLData into the global
 * list, which the fixture empties before and after each test. A virtual clock is fixed there,
 * because the temporary references contain the time.
 */
#include "EDeklaracje/xml_data.h"

#include <set>

#include <gtest/gtest.h>

#include "EDeklaracje/sign_function_table.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace qo::edeklaracje {
namespace {

// There is no PESEL here, so the tests can see a missing field come out with an empty value.
constexpr const char* AuthBlock =
    "<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/"
    "Podpis/\"><podp:NIP>5555555555</podp:NIP><podp:ImiePierwsze>JAN</podp:ImiePierwsze>"
    "<podp:Nazwisko>TESTOWY</podp:Nazwisko><podp:DataUrodzenia>1970-01-01</podp:DataUrodzenia>"
    "<podp:Kwota>12.50</podp:Kwota></podp:DaneAutoryzujace>";

// The office code goes into the header and the inner text follows it, so one helper builds
// ordinary, collective and authorised documents.
std::string Declaration(const std::string& office, const std::string& inner) {
    return "<Deklaracja><Naglowek><KodUrzedu>" + office + "</KodUrzedu></Naglowek>" + inner +
           "</Deklaracja>";
}

class OutboxTest : public ::testing::Test {
protected:
    OutboxTest() : clock(platform::EncodeDateTime(2026, 3, 4, 5, 6, 7, 0)), scoped(clock) {
        GlobalXMLDataList().Clear();
    }
    ~OutboxTest() override { GlobalXMLDataList().Clear(); }

    // Adds a document and finds its record by the reference handed back. Tests keep several of
    // these references while adding more, so the list must not move its records.
    TXMLData& Add(const std::string& xml, std::string_view refId = "", int status = 0) {
        const std::string* ref = nullptr;
        EXPECT_TRUE(AddXMLData(xml, "", refId, ref, "tytuł", status));
        return *GlobalXMLDataList().GetXMLDataByRefId(*ref);
    }

    // Declared before scoped, which is constructed from it and must be destroyed first.
    platform::VirtualClock clock;
    platform::ScopedClock scoped;
};

// The rows sit at the edges of the ranges. Up to 0 the flags decide, and sending wins over signed
// text: 0 with both is ds_WhenSending. From 100 on the status decides alone, so 200 with both
// flags is still accepted. 102 stands out from its neighbours as waiting for data, while 199, 299
// and 399 are not accepted although 198, 298 and 398 lie just below.
TEST(XMLDataState, FromStatusAndFlags) {
    struct Case {
        int status;
        bool sending;
        bool signedData;
        TXMLDataState state;
    } cases[] = {
        {0, false, false, ds_ToSign},        {0, false, true, ds_Signed},
        {0, true, true, ds_WhenSending},     {-5, true, false, ds_WhenSending},
        {100, false, false, ds_WhenSending}, {198, false, false, ds_WhenSending},
        {199, false, false, ds_IsNotAccept}, {102, false, false, ds_DataExpect},
        {200, true, true, ds_SentAccept},    {298, false, false, ds_SentAccept},
        {299, false, false, ds_IsNotAccept}, {300, false, false, ds_DataExpect},
        {398, false, false, ds_DataExpect},  {399, false, false, ds_IsNotAccept},
        {400, false, false, ds_IsNotAccept}, {99, false, false, ds_IsNotAccept},
    };
    for (const Case& c : cases) {
        TXMLData data;
        data.FStatus = c.status;
        data.FWhenSending = c.sending;
        if (c.signedData) data.FSignedData = "x";
        EXPECT_EQ(data.State(), c.state) << "status " << c.status;
    }
}

// Without a closing tag nothing is found or removed. A longer name such as bb is no match for b,
// and a stray closing tag before the opening one is passed over and kept.
TEST(XMLTags, FindAndRemove) {
    struct Case {
        const char* name;
        const char* xml;
        const char* text;
        const char* removed;
    } cases[] = {
        {"plain", "<a><b>x</b></a>", "x", "<a></a>"},
        {"case ignored", "<a><B>x</b></a>", "x", "<a></a>"},
        {"attributes", "<a><b k=\"1\">x</b></a>", "x", "<a></a>"},
        {"no end tag", "<a><b>x</a>", "", "<a><b>x</a>"},
        {"absent", "<a/>", "", "<a/>"},
        {"prefix of a longer name", "<bb>y</bb>", "", "<bb>y</bb>"},
        {"end tag before start", "</b><b>x</b>", "x", "</b>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetXMLTagText("b", c.xml), c.text) << c.name;
        EXPECT_EQ(RemoveXMLTag("b", c.xml), c.removed) << c.name;
    }
}

// Both conditions must hold: office 0000 and type G on the first position. A later G does not help
// when the first is P. The fragments are not complete documents, so the check has to work on the
// text alone.
TEST(BulkDocument, OfficeZerosAndFirstPositionG) {
    struct Case {
        const char* name;
        const char* xml;
        bool bulk;
    } cases[] = {
        {"collective", "<KodUrzedu>0000</KodUrzedu><Pozycja Typ=\"G\">", true},
        {"prefixed position", "<KodUrzedu>0000</KodUrzedu><zb:Pozycja typ=\"G\">", true},
        {"other office", "<KodUrzedu>1471</KodUrzedu><Pozycja Typ=\"G\">", false},
        {"first position not G",
         "<KodUrzedu>0000</KodUrzedu><Pozycja Typ=\"P\"><Pozycja Typ=\"G\">", false},
        {"no position", "<KodUrzedu>0000</KodUrzedu>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBulkDocument(c.xml), c.bulk) << c.name;
}

TEST_F(OutboxTest, AuthorizationDataMovesIntoTheRecord) {
    // The white space around the document is there to be trimmed; the stored XML below starts and
    // ends with the root element.
    TXMLData& d = Add("  \r\n" + Declaration("1471", AuthBlock) + "\r\n");
    EXPECT_EQ(d.FSignatureType, stPIT_EDEK);
    EXPECT_EQ(d.FXML, Declaration("1471", ""));
    // The fields come in a fixed order, and the absent PESEL still gets its line, with nothing
    // after the equals sign.
    EXPECT_EQ(d.FSigData.Text(),
              "podp:PESEL=\r\npodp:NIP=5555555555\r\npodp:ImiePierwsze=JAN\r\n"
              "podp:Nazwisko=TESTOWY\r\npodp:DataUrodzenia=1970-01-01\r\npodp:Kwota=12.50\r\n");
    EXPECT_EQ(d.FTitle, "tytuł");

    // An empty block is not authorization data: the XML keeps it.
    const std::string empty =
        Declaration("1471", "<podp:DaneAutoryzujace></podp:DaneAutoryzujace>");
    TXMLData& e = Add(empty);
    EXPECT_EQ(e.FSignatureType, stCert_EDEK);
    EXPECT_EQ(e.FXML, empty);
}

TEST_F(OutboxTest, CollectiveDocumentsChangeType) {
    const std::string position = "<Pozycja Typ=\"G\"></Pozycja>";
    // Same office and position as the next document; the authorisation block alone makes the
    // difference between the two collective types.
    TXMLData& cert = Add(Declaration("0000", position));
    EXPECT_EQ(cert.FSignatureType, stCertZ_UBD);
    TXMLData& auth = Add(Declaration("0000", position + AuthBlock));
    EXPECT_EQ(auth.FSignatureType, stPITZ_UBD);
    // The same block as in the previous test, but this type lists the surname before the first
    // name.
    EXPECT_EQ(auth.FSigData.Text(),
              "podp:PESEL=\r\npodp:NIP=5555555555\r\npodp:Nazwisko=TESTOWY\r\n"
              "podp:ImiePierwsze=JAN\r\npodp:DataUrodzenia=1970-01-01\r\npodp:Kwota=12.50\r\n");
    TXMLData& vap =
        Add(Declaration("1471",
                        "<podpis:DaneAutoryzujaceVAP><podpis:KwotaPodatku>5</podpis:KwotaPodatku>"
                        "</podpis:DaneAutoryzujaceVAP>"));
    // Here the name of the block selects the type. Of its three fields only the tax amount was
    // given, so the other two stay empty.
    EXPECT_EQ(vap.FSignatureType, stMPO_EDEK);
    EXPECT_EQ(vap.FSigData.Text(),
              "podpis:NumerIdentyfikacyjny=\r\npodpis:PodstawaObliczeniaPodatku=\r\n"
              "podpis:KwotaPodatku=5\r\n");
}

TEST_F(OutboxTest, References) {
    TXMLData& first = Add("<a/>");
    TXMLData& second = Add("<a/>");
    // The fixed clock gives the date 260304 and the time 050607, and the last digit is the number
    // of the document: 1, then 2.
    EXPECT_EQ(first.FRefIdTemp, "?260304 0506071");
    EXPECT_EQ(second.FRefIdTemp, "?260304 0506072");
    EXPECT_TRUE(first.FRefId.empty());
    // With no real reference yet, FRefId is empty and does not count as temporary.
    EXPECT_FALSE(first.IsTempID());

    // After a removal the count would give "...2" again, which is still in the list.
    EXPECT_TRUE(GlobalXMLDataList().Remove(first.FRefIdTemp));
    TXMLData& third = Add("<a/>");
    EXPECT_EQ(third.FRefIdTemp, "?260304 0506073");
    std::set<std::string> refs;
    for (int i = 0; i < GlobalXMLDataList().Count(); ++i)
        refs.insert(GlobalXMLDataList().Items(i)->FRefIdTemp);
    // Two records are left after the removal, so two different references mean that none is used
    // twice.
    EXPECT_EQ(refs.size(), 2u);

    // The caller's reference is both; the temporary one still finds a record that got a real one.
    TXMLData& given = Add("<a/>", "REF-1", 301);
    EXPECT_EQ(given.FRefIdTemp, "REF-1");
    EXPECT_TRUE(given.IsTempID());
    EXPECT_EQ(given.ReadStateCount, 1);
    second.FRefId = "real";
    EXPECT_EQ(GlobalXMLDataList().GetXMLDataByRefId(second.FRefIdTemp), &second);
    EXPECT_EQ(GlobalXMLDataList().GetXMLDataByRefId("real"), &second);
    // The lookup distinguishes upper and lower case.
    EXPECT_EQ(GlobalXMLDataList().GetXMLDataByRefId("REAL"), nullptr);
    EXPECT_FALSE(GlobalXMLDataList().Remove("nothing"));
}

TEST_F(OutboxTest, SigningWithoutSignFunctionsFails) {
    // The test holds only in a program without the sign functions; with either of them present it
    // would fail for no good reason.
    if (SignFunctionTable[stPIT_EDEK] || CertificateSigning.CreateSigner)
        GTEST_SKIP() << "the sign functions are linked in";
    TXMLData& auth = Add(Declaration("1471", AuthBlock));
    EXPECT_FALSE(auth.SignData(nullptr));
    // A failed attempt leaves no signed text and status 0, so the document can be signed later.
    EXPECT_EQ(auth.State(), ds_ToSign);

    // A certificate document cannot be signed until a signer exists, and says so.
    Add(Declaration("1471", ""));
    TXMLDataList& list = GlobalXMLDataList();
    EXPECT_FALSE(list.SignAll());
    // Stops here when there is no error, as the next lines read from it.
    ASSERT_TRUE(list.LastError());
    EXPECT_EQ(list.LastError()->GetId(), ErrorSigning);
    EXPECT_NE(list.LastError()->GetText().find("certyfikatem"), std::string::npos);
}

TEST(XMLData, SignedDataAsBase64) {
    TXMLData d;
    // The length 3 is given because the bytes include a zero, which would otherwise end the
    // string. With the 60 letters there are 63 bytes, or 84 Base64 characters, long enough for an
    // encoder that wraps lines to break them.
    d.FSignedData = std::string("\xFF\x00\x01", 3) + std::string(60, 'a');
    const std::string b64 = d.SignedDataAsBase64();
    // The bytes FF 00 01 split into the six-bit values 63, 48, 0 and 1, which are written as /, w,
    // A and B.
    EXPECT_EQ(b64.substr(0, 4), "/wAB");
    EXPECT_EQ(b64.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace qo::edeklaracje
