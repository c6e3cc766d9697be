#include "lib/z4y_file.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "lib/crc32.h"

namespace qo::lib {
namespace {

using namespace std::string_literals;

std::string FileHeader(const std::string& version = "1.0.0") {
    return "\xFF\xFF\xFFZ4Y_V_" + version + " F1 \n";
}
std::string Marker(int count) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08d", count);
    return "\xFD\xFD\xFDZ4Y_"s + digits;
}
std::string Block(const std::string& type, const std::string& stored,
                  const std::string& version = "1.0.0", const std::string& id = "B1") {
    return "\xFE\xFE\xFEZ4Y_" + type + "_V_" + version + " " + id + " " +
           std::to_string(stored.size()) + " " + std::to_string(TCRC32::Of(stored)) + " \n" +
           stored;
}
std::string Container(const std::string& blocks, int count) {
    return FileHeader() + blocks + Marker(count);
}

// zlib at level 9 of "abc".
const std::string kAbcDeflated = "\x78\xDA\x4B\x4C\x4A\x06\x00\x02\x4D\x01\x27"s;

std::unique_ptr<TZ4YFile> Open(const std::string& bytes) {
    std::istringstream in(bytes);
    return std::make_unique<TZ4YFile>(&in, false);
}

std::string Read(TZ4YFile& z4y, bool* intact = nullptr) {
    std::ostringstream out;
    std::string id;
    const bool ok = z4y.LoadBlock(out, id);
    if (intact) *intact = ok;
    return out.str();
}

TEST(TZ4YFileTest, GoldenBytesOfEmptyContainerAndOneBlockOfEachKind) {
    const std::string empty = FileHeader() + Marker(0);
    EXPECT_EQ(Open(empty)->Bytes(), empty);
    EXPECT_TRUE(Open(empty)->Eof());
    EXPECT_EQ(Open(empty)->IdFile(), "F1");

    struct Case {
        const char* name;
        TZ4YBlockKind kind;
        bool compress;
        std::string block;
    };
    const Case cases[] = {
        {"binary", TZ4YBlockKind::Bin, false, "\xFE\xFE\xFEZ4Y_Bin_V_1.0.0 B1 3 3403398717 \nabc"},
        {"binary compressed", TZ4YBlockKind::Bin, true,
         "\xFE\xFE\xFEZ4Y_BinZ_V_1.0.0 B1 11 3794219845 \n" + kAbcDeflated},
        {"UTF-8 text", TZ4YBlockKind::UTF8, false,
         "\xFE\xFE\xFEZ4Y_UTF8_V_1.0.0 B1 3 3403398717 \nabc"},
        {"UTF-8 text compressed", TZ4YBlockKind::UTF8, true,
         "\xFE\xFE\xFEZ4Y_UTF8Z_V_1.0.0 B1 11 3794219845 \n" + kAbcDeflated},
    };
    for (const auto& c : cases) {
        auto z4y = Open(empty);
        z4y->AddBlock("abc", c.compress, "B1", c.kind);
        EXPECT_EQ(z4y->Bytes(), FileHeader() + c.block + Marker(1)) << c.name;
        EXPECT_EQ(z4y->BlockCount(), 1) << c.name;

        auto reread = Open(z4y->Bytes());
        bool intact = false;
        EXPECT_EQ(Read(*reread, &intact), "abc") << c.name;
        EXPECT_TRUE(intact) << c.name;
        EXPECT_TRUE(reread->Eof()) << c.name;
        EXPECT_EQ(reread->InfoBlock().isCompress, c.compress) << c.name;
        EXPECT_EQ(reread->InfoBlock().IsBin, c.kind == TZ4YBlockKind::Bin) << c.name;
    }
}

TEST(TZ4YFileTest, ErrorTable) {
    const std::string bad = "Dane w pliku \"Dokumentu\" są uszkodzone !";
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"shorter than the end digits", "0000000", 4,
         "Uszkodzony plik Dokumentu - brak poprawnego zakończenia pliku !"},
        {"end not in digits", FileHeader() + "\xFD\xFD\xFDZ4Y_0000000x", 4,
         "Uszkodzony plik Dokumentu - brak poprawnego zakończenia pliku !"},
        {"digits without the end marker", FileHeader() + "xxxxxxx00000000", 4,
         "Uszkodzony plik Dokumentu - brak poprawnego zakończenia pliku !"},
        {"unknown file magic", "\xFF\xFF\xFFZ4X_V_1.0.0 F1 \n" + Marker(0), 2,
         "Plik: \"Dokumentu\" ma nieznany format."},
        {"file version not three numbers", "\xFF\xFF\xFFZ4Y_V_1.0 F1 \n" + Marker(0), 1,
         "Nieznany lub uszkodzony nagłówek pliku \"Dokumentu\" ."},
        {"file id not closed by blank and LF", "\xFF\xFF\xFFZ4Y_V_1.0.0 F1\n" + Marker(0), 1,
         "Nieznany lub uszkodzony nagłówek pliku \"Dokumentu\" ."},
        {"block header without LF in 78 bytes",
         Container("\xFE\xFE\xFEZ4Y_Bin_V_1.0.0 " + std::string(80, 'x'), 1), 11,
         "Nieznany format danych - uszkodzony plik \"Dokumentu\" ?"},
        {"block header without its magic", Container("\xFE\xFE\xFFZ4Y_Bin_V_1.0.0 B 0 0 \n", 1), 11,
         "Nieznany format danych - uszkodzony plik \"Dokumentu\" ?"},
        {"unknown block type", Container(Block("Foo", "abc"), 1), 10,
         "Nieznany lub uszkodzony nagłówek danych w pliku \"Dokumentu\" ."},
        {"size not a number", Container("\xFE\xFE\xFEZ4Y_Bin_V_1.0.0 B1 3a 0 \nabc", 1), 10,
         "Nieznany lub uszkodzony nagłówek danych w pliku \"Dokumentu\" ."},
        {"negative size", Container("\xFE\xFE\xFEZ4Y_Bin_V_1.0.0 B1 -3 0 \nabc", 1), 10,
         "Nieznany lub uszkodzony nagłówek danych w pliku \"Dokumentu\" ."},
        {"minor version newer", Container(Block("Bin", "abc", "1.1.0"), 1), 12,
         "Plik \"Dokumentu\" został zapisany nowszą wersją programu i może być odczytany tylko "
         "tamtą lub nowszą wersją !"},
        {"major version newer", Container(Block("Bin", "abc", "2.0.0"), 1), 12,
         "Plik \"Dokumentu\" został zapisany nowszą wersją programu i może być odczytany tylko "
         "tamtą lub nowszą wersją !"},
        {"binary block followed by no header", Container(Block("Bin", "abc") + "junk!!", 1), 30,
         bad},
        {"compressed size beyond the data",
         Container("\xFE\xFE\xFEZ4Y_BinZ_V_1.0.0 B1 999999999999 0 \nabc", 1), 30, bad},
        {"compressed data that do not inflate", Container(Block("BinZ", "not zlib"), 1), 30, bad},
        {"scrambled block", Container(Block("BinZC", kAbcDeflated), 1), 13,
         "Dane w pliku \"Dokumentu\" są zaszyfrowane, a ta wersja programu nie odczytuje danych "
         "zaszyfrowanych."},
    };
    for (const auto& c : cases) {
        try {
            auto z4y = Open(c.bytes);
            Read(*z4y);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EZ4YError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.name;
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(TZ4YFileTest, OlderReleaseOfSameVersionIsRead) {
    auto z4y = Open(Container(Block("Bin", "abc", "1.0.7"), 1));
    EXPECT_EQ(Read(*z4y), "abc");
    EXPECT_EQ(z4y->InfoBlock().Version, (std::array<std::uint16_t, 3>{1, 0, 7}));
}

TEST(TZ4YFileTest, DamageIsReportedToTheReaderAndTheNextBlockStillFound) {
    struct Case {
        const char* name;
        std::string first;
        std::string firstRead;
    };
    // Text written with CR LF whose breaks became LF: the data end where the next header starts.
    const Case cases[] = {
        {"text block with changed line breaks",
         "\xFE\xFE\xFEZ4Y_Text_V_1.0.0 T1 6 " + std::to_string(TCRC32::Of("a\r\nb\r\n")) +
             " \na\nb\n",
         "a\nb\n"},
        {"binary block with a flipped byte",
         "\xFE\xFE\xFEZ4Y_Bin_V_1.0.0 B1 3 " + std::to_string(TCRC32::Of("abc")) + " \nabd", "abd"},
        {"compressed block with a damaged CRC",
         "\xFE\xFE\xFEZ4Y_BinZ_V_1.0.0 B1 11 1 \n" + kAbcDeflated, "abc"},
    };
    for (const auto& c : cases) {
        auto z4y = Open(Container(c.first + Block("Bin", "xyz", "1.0.0", "B2"), 2));
        bool intact = true;
        EXPECT_EQ(Read(*z4y, &intact), c.firstRead) << c.name;
        EXPECT_FALSE(intact) << c.name;
        EXPECT_EQ(z4y->Err(), 30) << c.name;
        EXPECT_EQ(Read(*z4y, &intact), "xyz") << c.name;
        EXPECT_TRUE(intact) << c.name;
        EXPECT_EQ(z4y->Err(), 0) << c.name;
        EXPECT_TRUE(z4y->Eof()) << c.name;
    }
}

TEST(TZ4YFileTest, InflatedOutputIsCapped) {
    const std::string zeros(100000, '\0');
    auto z4y = Open(FileHeader() + Marker(0));
    z4y->AddBlock(zeros, true, "B1", TZ4YBlockKind::Bin);
    auto reread = Open(z4y->Bytes());
    reread->MaxInflatedSize = 1000;
    try {
        Read(*reread);
        ADD_FAILURE() << "no error";
    } catch (const EZ4YError& e) {
        EXPECT_EQ(e.Code(), 30);
    }
    reread = Open(z4y->Bytes());
    EXPECT_EQ(Read(*reread), zeros);
}

TEST(TZ4YFileTest, TextBlocksKeepTheirEncoding) {
    const std::string polish = "Zażółć gęślą jaźń\r\nŁódź";
    auto z4y = Open(FileHeader() + Marker(0));
    z4y->AddTextBlock(polish, false, "T1");
    z4y->AddTextBlock(polish, true, "T2");
    const std::string& bytes = z4y->Bytes();
    EXPECT_EQ(bytes.substr(bytes.find('\n', FileHeader().size()) + 1, 3), "\xEF\xBB\xBF")
        << "the UTF-8 mark starts the stored text";
    // An 8-bit block written by another program holds Windows-1250.
    z4y->AddBlock(
        "\xA3\xF3"
        "d\x9F",
        false, "T3", TZ4YBlockKind::Bin);

    platform::StringList lines;
    lines.Add("Łódź");
    lines.Add("Kraków");
    z4y->AddBlock(lines, true, "T4");

    auto reread = Open(z4y->Bytes());
    for (const std::string& expected : {polish, polish, "Łódź"s}) {
        std::string text, id;
        EXPECT_TRUE(reread->LoadBlockText(text, id)) << id;
        EXPECT_EQ(text, expected) << id;
    }
    platform::StringList read;
    EXPECT_TRUE(reread->LoadBlock(read));
    EXPECT_EQ(read.Text(), "Łódź\r\nKraków\r\n");
    EXPECT_TRUE(reread->Eof());
}

TEST(TZ4YFileTest, AppendAfterReopenGoesBeforeTheEndMarker) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qo_z4y_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "dane.z4y";
    std::filesystem::remove(path);
    {
        TZ4YFile z4y(path, false);
        z4y.AddBlock("first", false, "B1", TZ4YBlockKind::Bin);
        z4y.AddTextBlock("drugi ąę", true, "B2");
    }
    {
        TZ4YFile z4y(path, false);
        EXPECT_EQ(z4y.BlockCount(), 2);
        EXPECT_EQ(Read(z4y), "first");  // position now between the blocks
        z4y.AddBlock("third", true, "B3", TZ4YBlockKind::Bin);
    }
    const auto sizeBefore = std::filesystem::file_size(path);
    {
        TZ4YFile z4y(path, true);
        EXPECT_EQ(z4y.BlockCount(), 3);
        std::string id;
        std::ostringstream out;
        std::vector<std::string> ids;
        while (!z4y.Eof()) {
            EXPECT_TRUE(z4y.LoadBlock(out, id)) << id;
            ids.push_back(id);
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"B1", "B2", "B3"}));
        EXPECT_EQ(out.str(),
                  "first\xEF\xBB\xBF"
                  "drugi ąęthird");
        z4y.AddBlock("not saved", false, "B4", TZ4YBlockKind::Bin);
    }
    EXPECT_EQ(std::filesystem::file_size(path), sizeBefore) << "read-only stays unwritten";

    TZ4YFile source(path, true);
    TZ4YFile copy(nullptr, true);
    source.Update(copy);
    EXPECT_EQ(copy.BlockCount(), 3);
    EXPECT_EQ(copy.Bytes().substr(copy.Bytes().find('\n') + 1),
              source.Bytes().substr(source.Bytes().find('\n') + 1))
        << "same ids, kinds and flags";
    std::filesystem::remove_all(dir);
}

TEST(TZ4YFileTest, WriterRefusesWhatCouldNotBeReadBack) {
    auto z4y = Open(FileHeader() + Marker(0));
    const struct {
        const char* name;
        std::string id;
        std::string password;
        int code;
    } cases[] = {
        {"id with a blank", "a b", "", 10},
        {"id too long for the header line", std::string(60, '7'), "", 10},
        {"password asks for scrambling", "B1", "tajne", 13},
    };
    for (const auto& c : cases) {
        try {
            z4y->AddBlock("abc", false, c.id, TZ4YBlockKind::Bin, c.password);
            ADD_FAILURE() << c.name;
        } catch (const EZ4YError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.name;
        }
    }
    EXPECT_EQ(z4y->BlockCount(), 0);
    EXPECT_EQ(z4y->Bytes(), FileHeader() + Marker(0));
}

TEST(TZ4YFileTest, GeneratedIdsAreDecimalAndDistinct) {
    TZ4YFile z4y(nullptr, true);
    z4y.AddBlock("a", false, "", TZ4YBlockKind::Bin);
    const std::string first = z4y.InfoBlock().idBlock;
    z4y.AddBlock("b", true, "", TZ4YBlockKind::Bin);
    const std::string second = z4y.InfoBlock().idBlock;
    for (const std::string& id : {z4y.IdFile(), first, second}) {
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    }
    EXPECT_NE(first, second);
    auto reread = Open(z4y.Bytes());
    EXPECT_EQ(Read(*reread), "a");
    EXPECT_EQ(reread->InfoBlock().idBlock, first);
}

}  // namespace
}  // namespace qo::lib
