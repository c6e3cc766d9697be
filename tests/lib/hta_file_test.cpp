#include "lib/hta_file.h"

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib/z4y_file.h"
#include "platform/codepage.h"

namespace qo::lib {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::pair<std::string, std::string>>;

// An archive in the on-disk layout; names are given in UTF-8 and stored in Windows-1250.
std::string MakeArchive(const Entries& entries) {
    std::string data = "HTA01", directory;
    for (const auto& [name, bytes] : entries) {
        directory += platform::Utf8ToCp1250(name) + "=" + std::to_string(data.size()) + "," +
                     std::to_string(bytes.size()) + "\r\n";
        data += bytes;
    }
    char length[8];
    std::snprintf(length, sizeof length, "%06zu", directory.size());
    return data + directory + length;
}

// An archive holding "abc" at offset 5 with a hand-written directory.
std::string MakeArchiveWithDirectory(const std::string& directory) {
    char length[8];
    std::snprintf(length, sizeof length, "%06zu", directory.size());
    return "HTA01abc" + directory + length;
}

std::string Wrap(const std::string& archive) {
    TZ4YFile z4y(nullptr, true);
    z4y.AddBlock(archive, true, "HTA", TZ4YBlockKind::Bin);
    return z4y.Bytes();
}

tHTAFile Load(const std::string& bytes) {
    std::istringstream in(bytes);
    tHTAFile hta;
    hta.LoadFromStream(&in);
    return hta;
}

std::string Copy(const tHTAFile& hta, std::string_view name) {
    std::ostringstream out;
    hta.CopyToStream(&out, name);
    return out.str();
}

const Entries kEntries = {
    {"KodyUrzedowSkarbowych_v3-0E.xsd", "<schema/>"},
    {"HTML\\Moj plik.htm", "<html/>"},
    {"logo_.gif", "GIF89a"},
    {"Łódź.txt", "miasto"},
    {"bom.txt", "\xEF\xBB\xBFZażółć"},
    {"pusty.txt", ""},
};

TEST(tHTAFileTest, LookupTable) {
    const tHTAFile hta = Load(MakeArchive(kEntries));
    ASSERT_EQ(hta.HTAList->Count(), 6);
    EXPECT_EQ((*hta.HTAList)[0], "KodyUrzedowSkarbowych_v3-0E.xsd=5,9");
    struct Case {
        const char* name;
        std::string lookup;
        std::string bytes;
    };
    const Case cases[] = {
        {"exact name", "KodyUrzedowSkarbowych_v3-0E.xsd", "<schema/>"},
        {"other case", "kodyurzedowskarbowych_v3-0e.XSD", "<schema/>"},
        {"slash and %20", "HTML/Moj%20plik.htm", "<html/>"},
        {"dot rewritten", "logo.gif", "GIF89a"},
        {"Polish name", "ŁÓDŹ.TXT", "miasto"},
        {"UTF-8 bytes read one by one", platform::Cp1250ToUtf8("Łódź.txt"), "miasto"},
        {"UTF-8 entry comes out as Windows-1250", "bom.txt", "Za\xBF\xF3\xB3\xE6"},
        {"empty entry", "pusty.txt", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Copy(hta, c.lookup), c.bytes) << c.name;

    try {
        Copy(hta, "brak.xsd");
        ADD_FAILURE() << "missing name";
    } catch (const EHTAFileError& e) {
        EXPECT_STREQ(e.what(), "Nie odnaleziono danych brak.xsd.");
    }
    // Output goes where the stream stands.
    std::ostringstream out("123456");
    out.seekp(2);
    hta.CopyToStream(&out, "logo.gif");
    EXPECT_EQ(out.str(), "12GIF89a");
}

TEST(tHTAFileTest, PlainAndWrappedArchivesGiveTheSameEntries) {
    const std::string archive = MakeArchive(kEntries);
    const tHTAFile plain = Load(archive);
    const tHTAFile wrapped = Load(Wrap(archive));
    EXPECT_EQ(*wrapped.HTAStream, archive);
    EXPECT_EQ(wrapped.HTAList->Text(), plain.HTAList->Text());
    for (const auto& [name, bytes] : kEntries) EXPECT_EQ(Copy(wrapped, name), Copy(plain, name));
}

TEST(tHTAFileTest, BadArchiveTable) {
    const std::string good = MakeArchive({{"a.txt", "abc"}});
    std::string wrappedDamaged = Wrap(good);
    wrappedDamaged[wrappedDamaged.find('\n', wrappedDamaged.find('\n') + 1) + 3] ^= 0x55;
    struct Case {
        const char* name;
        std::string archive;
        std::string lookup;  // empty: the load itself fails
        std::string message;
    };
    const std::string readError = std::string(tHTAFile::kReadError);
    const Case cases[] = {
        {"length not decimal", good.substr(0, good.size() - 6) + "00001x", "", readError},
        {"fifth byte not 1", "HTA02" + good.substr(5), "", readError},
        {"directory longer than the archive", good.substr(0, good.size() - 6) + "999999", "",
         readError},
        {"shorter than the magic", "HTA01", "", "Stream read error"},
        {"too short for the length", "HTA01x", "", readError},
        {"damaged wrapped archive", wrappedDamaged, "",
         "Dane w pliku \"Dokumentu\" są uszkodzone !"},
        {"value that does not parse", MakeArchiveWithDirectory("a.txt=x,3\r\n"), "a.txt",
         readError},
        {"entry beyond the archive", MakeArchiveWithDirectory("a.txt=5,300\r\n"), "a.txt",
         readError},
        {"offset beyond the archive", MakeArchiveWithDirectory("a.txt=999,1\r\n"), "a.txt",
         readError},
    };
    for (const auto& c : cases) {
        try {
            const tHTAFile hta = Load(c.archive);
            if (c.lookup.empty()) {
                ADD_FAILURE() << c.name << ": loaded";
                continue;
            }
            Copy(hta, c.lookup);
            ADD_FAILURE() << c.name << ": copied";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(tHTAFileTest, AddFromStreamAppendsOnlyNewNames) {
    tHTAFile hta = Load(MakeArchive({{"a.txt", "abc"}}));
    const std::size_t size = hta.HTAStream->size();
    std::istringstream same("other"), added("nowy");
    hta.AddFromStream(&same, "A.TXT");
    EXPECT_EQ(hta.HTAStream->size(), size);
    EXPECT_EQ(Copy(hta, "a.txt"), "abc");
    hta.AddFromStream(&added, "b.txt");
    EXPECT_EQ(hta.HTAList->Values("b.txt"), std::to_string(size) + ",4");
    EXPECT_EQ(Copy(hta, "b.txt"), "nowy");

    tHTAFile fresh;  // never loaded: entries start at offset 0
    hta.Clear();
    fresh.AddFromStream(&added, "c.txt");
    EXPECT_EQ(Copy(fresh, "c.txt"), "nowy");
    EXPECT_EQ(hta.HTAList->Count(), 0);
}

TEST(tHTAFileTest, LoadFromMissingFile) {
    tHTAFile hta;
    try {
        hta.LoadFromFile("/nonexistent/help.hta");
        ADD_FAILURE() << "loaded";
    } catch (const EHTAFileError& e) {
        EXPECT_STREQ(e.what(), "Nie odnaleziono danych /nonexistent/help.hta.");
    }
    EXPECT_FALSE(hta.HTAList.has_value());
}

}  // namespace
}  // namespace qo::lib
