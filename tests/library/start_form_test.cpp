#include "library/start_form.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "lib/report.h"
#include "library/qendro_orvik_lib.h"
#include "platform/codepage.h"

namespace qo::library {
namespace {

TEST(StartFormTest, CompressedAndPlainLogsRoundTrip) {
    const std::string texts[] = {"", "\"idRef=A,statusTx=Zażółć gęślą jaźń\"",
                                 std::string(5000, 'x') + "ą"};
    for (const std::string& text : texts) {
        const std::string hex = ZipHexEncode(text);
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(ZipHexDecode(hex), text) << text.substr(0, 20);
        std::string lower = hex;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ZipHexDecode(lower), text) << "lower-case digits";
    }
    // zlib stream of the bytes "\xB9\xE6" without a signature: Windows-1250 "ąć".
    EXPECT_EQ(ZipHexDecode("78DADBF90C00025A01A0"), "ąć");
}

TEST(StartFormTest, StoringSwitchesCompressionOnRequest) {
    TQendrul3_Form holder(false);
    holder.dataFile = std::make_unique<lib::TFastMemIniFile>("");
    lib::TFastMemIniFile& f = *holder.dataFile;
    const std::string log = "\"idRef=A,XML=<a>\nb</a>\",\"idRef=B\"";

    holder.SaveData("1", "F1", log, "200,test", "A,B");
    EXPECT_EQ(f.ReadString("F1", "zip", ""), "1") << "a new section is compressed";
    EXPECT_NE(f.ReadString("F1", "Data", ""), log);
    std::string back;
    holder.LoadData("F1", back);
    EXPECT_EQ(back, log);

    f.WriteBool("F1", "nozip", true);
    holder.SaveData("1", "F1", log, "200,test", "A,B");
    EXPECT_EQ(f.ReadString("F1", "zip", ""), "0");
    EXPECT_FALSE(f.ValueExists("F1", "nozip"));
    EXPECT_EQ(f.ReadString("F1", "Data", ""), "\"idRef=A,XML=<a>&#10;b</a>\",\"idRef=B\"")
        << "a plain log keeps to one line";
    EXPECT_EQ(f.ReadString("F1", "States", ""), "200,test");
    EXPECT_EQ(f.ReadString("F1", "IdRefs", ""), "A,B");

    f.WriteString("F2", "Data", "host text");
    holder.LoadData("F2", back);
    EXPECT_EQ(back, "host text") << "no zip entry reads as plain";
}

TEST(StartFormTest, PlainLogsReadBackAsStored) {
    struct Case {
        const char* name;
        std::string log;
    };
    const Case cases[] = {
        {"line breaks", "\"idRef=A,XML=<a>\r\nb\rc\n</a>\""},
        {"references already in the text", "idRef=A,XML=<a>x&#13;&#10;y&#38;#10;&#38;</a>"},
        {"ampersands", "a&b&&#&#1&#13"},
    };
    for (const Case& c : cases) {
        TQendrul3_Form holder(false);
        holder.dataFile = std::make_unique<lib::TFastMemIniFile>("");
        holder.dataFile->WriteString("F1", "zip", "0");
        holder.SaveData("1", "F1", c.log, "200", "A");
        const std::string stored = holder.dataFile->ReadString("F1", "Data", "");
        EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << c.name;
        std::string back;
        holder.LoadData("F1", back);
        EXPECT_EQ(back, c.log) << c.name;
    }
    // A log stored by others, without line breaks, reads and stores unchanged.
    const std::string old = "idRef=A,XML=<a>&#38;x&#38;&#10;</a>";
    EXPECT_EQ(EncodeLineBreaks(DecodeLineBreaks(old)), old);
}

// One bad digit in a compressed log: the rows before it and every stored reference survive.
TEST(StartFormTest, DamagedCompressedLogKeepsItsReferences) {
    // Text that hardly compresses, so the cut in the stream falls where the cut in the hex does.
    unsigned seed = 7;
    auto noise = [&seed] {
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += static_cast<char>('a' + (seed >> 16) % 26);
        }
        return text;
    };
    std::string log;
    for (const char* ref : {"REF-A", "REF-B", "REF-C"})
        log += std::string(log.empty() ? "" : ",") + "\"idRef=" + ref + ",statusNo=200,XML=<a>" +
               noise() + "</a>\"";
    std::string hex = ZipHexEncode(log);
    hex[hex.size() / 2] = 'G';
    DoClear();
    lib::ClearRaport();
    const std::string section =
        "[F1]\r\nType=1\r\nStates=200,test,200\r\n"
        "IdRefs=REF-A,REF-B,REF-C\r\nzip=1\r\nData=" +
        hex + "\r\n";
    ASSERT_TRUE(DoAddData("[FORM_1]\r\nsymbol=ZZ-1\r\nID=F1\r\nType=1\r\n" + section));
    std::string data;
    ASSERT_TRUE(DoGetData("F1", data, true)) << "the section is not dropped";
    EXPECT_NE(data.find("IdRefs=REF-A,REF-B,REF-C\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("Data=" + hex + "\r\n"), std::string::npos) << "kept as stored";
    ASSERT_NE(lib::RaportIfExists(), nullptr);
    EXPECT_NE(lib::RaportIfExists()->Text().find("jest uszkodzona"), std::string::npos);

    // Switching to plain text stores the log again: every reference and state is still there.
    ASSERT_TRUE(DoGetData("F1", data, false));
    EXPECT_NE(data.find("IdRefs=REF-A,REF-B,REF-C\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("States=200,test,200\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("idRef=REF-A,"), std::string::npos) << "the first row read whole";
    EXPECT_NE(data.find("idRef=REF-C,"), std::string::npos) << data;
    DoClear();
}

// The stored entries of each main form's section go to the data file as an INI file of the
// whole text would read them.
TEST(StartFormTest, StoredEntriesOfMainFormsAreCopied) {
    const std::string text =
        "[FORM_1]\r\nID=F1\r\n[FORM_2]\r\nID=F2\r\nMDID=F1\r\n"
        "[F1]\r\nType=9\r\nData=first\r\n"
        "[f1]\r\nType =2\r\nStates=200\r\nIdRefs=R1\r\nzip=1\r\nData=later\r\n"
        "[F2]\r\nType=3\r\nData=attached\r\n";
    TQendrul3_Form holder(false);
    holder.WczytajDane(text);
    holder.AddStoredData(text);
    ASSERT_TRUE(holder.dataFile);
    lib::TFastMemIniFile& f = *holder.dataFile;
    EXPECT_EQ(f.ReadString("F1", "Data", ""), "later") << "the last section of the name";
    EXPECT_EQ(f.ReadString("F1", "Type", "none"), "") << "\"Type \" is another name";
    EXPECT_EQ(f.ReadString("F1", "States", ""), "200");
    EXPECT_EQ(f.ReadString("F1", "IdRefs", ""), "R1");
    EXPECT_EQ(f.ReadString("F1", "zip", ""), "1");
    EXPECT_FALSE(f.SectionExists("F2")) << "attached forms keep no log of their own";
}

TEST(StartFormTest, DefinitionsAreReadAsTheTextTheyWereGivenAs) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><D>ą</D>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D>ą</D>"},
        {"single quotes", "<?xml version='1.0' encoding='ISO-8859-2'?><D/>",
         "<?xml version='1.0' encoding='UTF-8'?><D/>"},
        {"no declaration", "<D encoding=\"x\"/>", "<D encoding=\"x\"/>"},
        {"signature dropped", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><D/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefinitionAsUtf8(c.in), c.out) << c.name;
}

// A private folder holding the form data given to the start and the machine-wide folder.
class StandAloneStartTest : public ::testing::Test {
protected:
    StandAloneStartTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qo-start-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        formData = (folder / "1dane.dta").string();
        std::ofstream(formData, std::ios::binary)
            << "[FORM_ZZ1_2001]\r\nsymbol=ZZ-1\r\nalias=ZZ1\r\nID=2001\r\nType=1\r\n";
        common = (folder / "etc").string() + "/";
        oldMask = ::umask(0);  // the mode must not depend on the host's mask
    }
    ~StandAloneStartTest() override {
        ::umask(oldMask);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    mode_t ParamMode() const {
        struct stat st {};
        if (::stat(ParamFileName(common).c_str(), &st) != 0) return 0;
        return st.st_mode & 0777;
    }

    std::filesystem::path folder;
    std::string formData;
    std::string common;
    mode_t oldMask = 0;
};

TEST_F(StandAloneStartTest, SwitchesChooseTheFormsAndTheDataFile) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string dataName;  // relative to the folder; empty: the start does nothing
    };
    const std::string out = (folder / "inny" / "wynik.dta").string();
    const Case cases[] = {
        {"default data file beside the forms", {"D=" + formData}, "Qendrul3.dta"},
        {"data file name only", {"-d=" + formData, "/O=wynik.dta"}, "wynik.dta"},
        {"data file with a folder", {"/D=" + formData, "o=" + out}, "inny/wynik.dta"},
        {"server run", {"D=" + formData, "-Serwer"}, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(common);
        TQendrul3_Form holder(true, c.arguments, common);
        EXPECT_FALSE(holder.TerminateRequested()) << c.name;
        if (c.dataName.empty()) {
            EXPECT_FALSE(holder.zestaw) << c.name;
            EXPECT_FALSE(holder.dataFile) << c.name;
            EXPECT_FALSE(std::filesystem::exists(ParamFileName(common))) << c.name;
            continue;
        }
        ASSERT_TRUE(holder.zestaw && holder.dataFile && holder.paramFile) << c.name;
        ASSERT_EQ(holder.zestaw->Count(), 1) << c.name;
        EXPECT_EQ(holder.zestaw->Items(0)->ID(), "2001") << c.name;
        EXPECT_EQ(holder.dataFile->FileName(), (folder / c.dataName).string()) << c.name;
        EXPECT_EQ(holder.paramFile->FileName(), common + "OrvikSD/QendroOrvik.dta") << c.name;
    }
}

TEST_F(StandAloneStartTest, ParameterFileIsReadableByItsOwnerOnly) {
    struct Case {
        const char* name;
        int existing;  // mode of a file already there; 0: none
    };
    const Case cases[] = {{"new file", 0}, {"file left readable by others", 0644}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(common);
        if (c.existing) {
            std::filesystem::create_directories(common + "OrvikSD");
            std::ofstream(ParamFileName(common)) << "[files]\r\n";
            ::chmod(ParamFileName(common).c_str(), c.existing);
        }
        TQendrul3_Form holder(true, {"D=" + formData}, common);
        EXPECT_EQ(ParamMode(), 0600u) << c.name;

        holder.SaveData("1", "2001", "\"idRef=REF-1,statusNo=200\"", "200", "REF-1");
        EXPECT_EQ(ParamMode(), 0600u) << c.name << ": after saving";
        lib::TFastMemIniFile saved(ParamFileName(common));
        EXPECT_EQ(saved.ReadString("files", holder.dataFile->FileName(), ""), "ok") << c.name;
        EXPECT_EQ(saved.ReadString("2001", "IdRefs", ""), "REF-1") << c.name;
    }
}

}  // namespace
}  // namespace qo::library
