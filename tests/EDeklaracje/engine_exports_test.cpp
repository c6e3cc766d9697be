/*
 * Calls the engine functions directly within the process and then looks behind them, at the
 * records in GlobalXMLDataList and the text of the report. The list, the report and the engine
 * mode are shared by the whole process, so the fixture clears the first two around each test, and
 * a test that leaves another mode has to restore it. Results are -1 for true and 0 for false, and
 * outputs are preset to marker values to show whether a call wrote them.
 */
#include "EDeklaracje/engine_exports.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/xml_data.h"
#include "lib/report.h"
#include "platform/codepage.h"
#include "platform/ui/headless.h"

namespace qo::edeklaracje {
namespace {

// A complete block with its namespace; extraction must return just what lies between the outer
// tags.
constexpr const char* Auth =
    "<podp:DaneAutoryzujace xmlns:podp=\"http://e-deklaracje.mf.gov.pl/Repozytorium/Definicje/"
    "Podpis/\"><podp:NIP>5555555555</podp:NIP><podp:Kwota>1</podp:Kwota>"
    "</podp:DaneAutoryzujace>";

class EngineExportsTest : public ::testing::Test {
protected:
    EngineExportsTest() {
        // A null reference clears the list, so documents left by an earlier test do not count in
        // this one.
        qo_RemoveXML(nullptr);
        lib::ClearRaport();
        // The fixture's address keeps the folder names of fixtures alive at the same time apart
        // within a process.
        dir = std::filesystem::temp_directory_path() /
              ("qo-exports-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // test uses it. Its name has a non-ASCII letter to exercise the path conversions.
        std::ofstream(dir / "zał.pdf") << "pdf";
    }
    ~EngineExportsTest() override {
        qo_RemoveXML(nullptr);
        lib::FreeRaport();
        // Runs what is still queued while the backend exists; `ui` is destroyed only after this
        // body.
        ui.ProcessMessages();
        std::filesystem::remove_all(dir);
    }
    std::string ReportText() const { return lib::Raport().Text(); }
    std::filesystem::path dir;
    platform::ui::HeadlessBackend ui;
};

TEST_F(EngineExportsTest, AddReadAndRemoveOffLine) {
    EXPECT_EQ(qo_RemoveXML(nullptr), -1);
    EXPECT_EQ(qo_RemoveXML("?nothing"), 0);
    EXPECT_EQ(qo_SetEngineMode(3), -1);
    // Mode 3, set just above, must read back as em_SecureBB.
    EXPECT_EQ(EngineMode(), em_SecureBB);

    const char* ref = nullptr;
    ASSERT_EQ(qo_AddXML("<Deklaracja/>", "Tytuł", &ref), -1);
    ASSERT_NE(ref, nullptr);
    // Copied because `ref` points to memory the engine owns.
    const std::string temporary = ref;
    EXPECT_EQ(temporary[0], '?');

    const char* refOut = "unset";
    const char* text = "unset";
    const char* upo = "unset";
    const char* errors = "unset";
    int32_t status = 99;
    EXPECT_EQ(qo_GetStatus(temporary.c_str(), &refOut, &status, &text, &upo, 1, 0, &errors), -1);
    EXPECT_STREQ(refOut, "");
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(upo, "");
    // Without an error the pointer is null, whereas the other texts are empty strings.
    EXPECT_EQ(errors, nullptr);

    // A record's error reaches Errors in the engine interface's 8-bit form.
    GlobalXMLDataList().GetXMLDataByRefId(temporary)->FLastError =
        TError::Create(ErrorConnection, "Wystąpił problem z połączeniem.");
    qo_GetStatus(temporary.c_str(), &refOut, &status, &text, &upo, 1, 0, &errors);
    EXPECT_EQ(platform::Cp1250ToUtf8(errors), "Wystąpił problem z połączeniem.");

    // On-line, a temporary reference not in the list is refused before any request.
    EXPECT_EQ(qo_GetStatus("?other", &refOut, &status, &text, &upo, 1, -1, &errors), 0);
    // For an unknown document this output is null, not the empty string given for a known one.
    EXPECT_EQ(refOut, nullptr);
    EXPECT_EQ(errors, nullptr);

    EXPECT_EQ(qo_RemoveXML(temporary.c_str()), -1);
    EXPECT_EQ(qo_GetStatus(temporary.c_str(), &refOut, &status, &text, &upo, 1, 0, &errors), 0);
    EXPECT_EQ(GlobalXMLDataList().Count(), 0);
}

TEST_F(EngineExportsTest, AddWithReferenceStatusAndAttachments) {
    const std::string file = (dir / "zał.pdf").string();
    // Here the attachment's path travels inside the XML; the engine has to take the element out
    // and keep the path in the record.
    const std::string xml =
        "<Deklaracja><Ex_AttachmentFileNames>" + file + "</Ex_AttachmentFileNames></Deklaracja>";
    const char* ref = nullptr;
    // A reference given by the caller comes back unchanged, without the leading question mark of a
    // temporary one, and status 301 must put the record in ds_DataExpect.
    ASSERT_EQ(qo_AddXML2(xml.c_str(), "NR-1", 301, "T", &ref), -1);
    EXPECT_STREQ(ref, "NR-1");
    TXMLData* data = GlobalXMLDataList().GetXMLDataByRefId("NR-1");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->FXML, "<Deklaracja></Deklaracja>");
    EXPECT_EQ(data->FAttachmentFileNames, std::vector<std::string>{file});
    EXPECT_EQ(data->State(), ds_DataExpect);
    EXPECT_NE(ReportText().find("Załącznik: " + file), std::string::npos);

    // A missing file fails the add and is named; nothing is added.
    const std::u16string names = platform::Utf8ToUtf16(file + "\r\n" + file + ".brak");
    ref = nullptr;
    EXPECT_EQ(qo_AddXML3("<D/>", names.c_str(), "T", &ref), 0);
    EXPECT_EQ(ref, nullptr);
    // The one record is NR-1 from above.
    EXPECT_EQ(GlobalXMLDataList().Count(), 1);
    EXPECT_NE(ReportText().find("Nie znaleziono pliku załącznika: " + file + ".brak"),
              std::string::npos);
    // A folder is no attachment either.
    const std::u16string folder = platform::Utf8ToUtf16(dir.string());
    EXPECT_EQ(qo_AddXML3("<D/>", folder.c_str(), "T", &ref), 0);

    const std::u16string one = platform::Utf8ToUtf16(file);
    ASSERT_EQ(qo_AddXML3("<D/>", one.c_str(), "T", &ref), -1);
    EXPECT_EQ(GlobalXMLDataList().GetXMLDataByRefId(ref)->FAttachmentFileNames.size(), 1u);
}

TEST_F(EngineExportsTest, ExtractDaneAutoryzujace) {
    const std::string full = std::string("<Deklaracja><A>1</A>") + Auth + "</Deklaracja>";
    const char* xml = "unset";
    const char* data = "unset";
    ASSERT_EQ(qo_ExtractDaneAutoryzujace(full.c_str(), &xml, &data), -1);
    EXPECT_STREQ(xml, "<Deklaracja><A>1</A></Deklaracja>");
    EXPECT_STREQ(data, "<podp:NIP>5555555555</podp:NIP><podp:Kwota>1</podp:Kwota>");

    // When there is no block the outputs keep their old values, so a caller must test the result
    // before reading them.
    const char* xml2 = "unset";
    const char* data2 = "unset";
    EXPECT_EQ(qo_ExtractDaneAutoryzujace("<Deklaracja/>", &xml2, &data2), 0);
    EXPECT_STREQ(xml2, "unset");
    EXPECT_STREQ(data2, "unset");
}

// Covers both ways of treating the sample's authorization data.
TEST_F(EngineExportsTest, TestEngineModeQueuesTheSampleFiveTimes) {
    struct Case {
        bool removeAuthorization;
        TSignatureType type;
    } cases[] = {{true, stCert_EDEK}, {false, stPIT_EDEK}};
    // Nothing is removed between the passes here, yet the second must again find 5 documents and
    // not 10.
    for (const Case& c : cases) {
        // No outbox window yet: nothing is sent, so the self-test fails.
        EXPECT_EQ(qo_TestEngineMode(em_WSDL, c.removeAuthorization, 0), 0);
        EXPECT_EQ(EngineMode(), em_WSDL);
        TXMLDataList& list = GlobalXMLDataList();
        ASSERT_EQ(list.Count(), 5);
        for (int i = 0; i < 5; ++i) {
            const TXMLData& d = *list.Items(i);
            // Titles count from 1 and the list from 0.
            EXPECT_EQ(d.FTitle, "Dane testowe " + std::to_string(i + 1));
            EXPECT_EQ(d.FSignatureType, c.type) << c.removeAuthorization;
            // The block is gone from the XML in both cases. When the data is kept it moves to
            // FSigData and the type becomes stPIT_EDEK; otherwise the type is stCert_EDEK.
            EXPECT_EQ(d.FXML.find("DaneAutoryzujace"), std::string::npos);
            EXPECT_NE(d.FXML.find("</Deklaracja>"), std::string::npos);
        }
        if (!c.removeAuthorization) {
            EXPECT_EQ(list.Items(0)->FSigData.Values("podp:NIP"), "5555555555");
        }
    }
    // Sets the shared mode back from em_WSDL for the tests that follow.
    qo_SetEngineMode(em_SecureBB);
}

TEST(OwnEngineExport, FindsEveryEngineFunction) {
    for (const char* name :
         {"_AddXML", "_AddXML2", "_AddXML3", "_ShowWizard", "_ShowWizardNew", "_GetStatus",
          "_RemoveXML", "_SetEngineMode", "_TestEngineMode", "_ExtractDaneAutoryzujace"})
        EXPECT_NE(OwnEngineExport(name), nullptr) << name;
    // Names outside the engine's own set give null, even that of another function the library
    // exports.
    EXPECT_EQ(OwnEngineExport("ZIPDataSize"), nullptr);
    EXPECT_EQ(OwnEngineExport("_Other"), nullptr);
}

}  // namespace
}  // namespace qo::edeklaracje
