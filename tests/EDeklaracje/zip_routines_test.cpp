/*
 * Checks the Base64 line encoder, the one-document and many-file zip routines and the exported
 * size function by decoding their output again. Archives pass through ReadArchive, which turns the
 * raw bytes into entries with name, data and compression method; Base64 text passes through the
 * test decoder. The file tests share a fixture that writes two files into a temporary folder and
 * removes the folder afterwards.
 */
#include "EDeklaracje/zip_routines.h"

#include <zip.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "EDeklaracje/engine_exports.h"
#include "platform/codepage.h"
#include "tests/support/base64_lines.h"

namespace qo::edeklaracje {
namespace {

// One archive member after decompression. The method is libzip's compression number, kept so that
// a test can tell deflated data from stored data.
struct Entry {
    std::string name;
    std::string data;
    int method;
};

// The entries of an archive, read back with libzip.
std::vector<Entry> ReadArchive(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads directly from bytes, which has to live
    // until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    std::vector<Entry> entries;
    if (!archive) {
        // A failed open does not take over the source, so it is released here; after a successful
        // open zip_close does that. Bytes that are no archive give an empty list.
        zip_source_free(source);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        // st.size is the uncompressed size, so a single read can fill the string.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, i, 0);
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        entries.push_back({st.name, data, st.comp_method});
    }
    zip_close(archive);
    return entries;
}

// A full line is 76 characters plus CR LF, 78 in all. 56 and 57 bytes both encode to 76 characters
// and get the break even at the end of the text; 58 bytes give 80 + 2 = 82, with no break after
// the short last line.
TEST(Base64Lines, BreakAfterEverySeventySixCharacters) {
    struct Case {
        std::size_t bytes;
        std::size_t length;
        bool endsWithBreak;
    } cases[] = {
        {0, 0, false},   {54, 72, false},  {56, 78, true},    {57, 78, true},
        {58, 82, false}, {114, 156, true}, {115, 160, false},
    };
    for (const Case& c : cases) {
        const std::string data(c.bytes, '\xA5');
        const std::string text = EncodeBase64Lines(data);
        EXPECT_EQ(text.size(), c.length) << c.bytes;
        EXPECT_EQ(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n", c.endsWithBreak)
            << c.bytes;
        EXPECT_EQ(qo::test::DecodeBase64Lines(text), data) << c.bytes;
        // Breaks stand at 76, 154 and so on, since each line takes up 78 characters with its own
        // break.
        for (std::size_t at = 76; at < text.size(); at += 78)
            EXPECT_EQ(text.substr(at, 2), "\r\n") << c.bytes << " at " << at;
    }
}

// The digest is that of the archive, not of the XML inside it, so it is compared with the hash of
// the decoded Base64. The hex digits are upper case.
TEST(ZipRoutines, DeclarationArchiveAndDigest) {
    const std::string xml = "<?xml version=\"1.0\"?><Deklaracja>zażółć</Deklaracja>";
    const std::string zip = ZipXML(xml);
    const auto entries = ReadArchive(zip);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "XMLZ.XML");
    EXPECT_EQ(entries[0].data, xml);
    EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);

    std::string digest, base64;
    ZipXMLWithDigest(xml, true, digest, base64);
    const std::string raw = qo::test::DecodeBase64Lines(base64);
    EXPECT_EQ(digest, MD5Hex(raw));
    EXPECT_EQ(ReadArchive(raw)[0].data, xml);
    EXPECT_EQ(MD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

class ZipFilesTest : public ::testing::Test {
protected:
    ZipFilesTest() {
        // The object's address is part of the folder name, so two fixtures alive in one process do
        // not share a folder.
        dir = std::filesystem::temp_directory_path() /
              ("qo-zip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        // 5000 equal bytes compress well, which the size test relies on when it expects a result
        // below 5000.
        Write("b.pdf", std::string(5000, 'b'));
        Write("a.txt", "pierwszy");
    }
    ~ZipFilesTest() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& data) {
        // The temporary stream is closed at the end of this statement, so the data is written
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << data;
        return (dir / name).string();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

// The entries follow the order of the list, b.pdf before a.txt, and are not sorted by name. A path
// that cannot be read throws instead of being left out.
TEST_F(ZipFilesTest, EntriesNamedWithoutFolderInOrder) {
    std::string zip;
    ZipFiles({Path("b.pdf"), Path("a.txt")}, false, zip);
    const auto entries = ReadArchive(zip);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "b.pdf");
    EXPECT_EQ(entries[1].name, "a.txt");
    EXPECT_EQ(entries[1].data, "pierwszy");
    EXPECT_THROW(ZipFiles({Path("missing")}, false, zip), std::runtime_error);
}

// The second argument is the highest index of the array, not a count: 1 covers two files and -1
// means none. A missing file gives 0 here, where ZipFiles throws.
TEST_F(ZipFilesTest, ZIPDataSize) {
    // The arrays below hold bare pointers into these strings, so the strings have to stay alive as
    // named variables.
    const std::u16string b = platform::Utf8ToUtf16(Path("b.pdf"));
    const std::u16string a = platform::Utf8ToUtf16(Path("a.txt"));
    const std::u16string missing = platform::Utf8ToUtf16(Path("missing"));
    const char16_t* both[] = {b.c_str(), a.c_str()};
    const char16_t* withMissing[] = {a.c_str(), missing.c_str()};
    std::string zip;
    ZipFiles({Path("b.pdf"), Path("a.txt")}, false, zip);
    EXPECT_EQ(qo_ZIPDataSize(both, 1), static_cast<int32_t>(zip.size()));
    EXPECT_LT(qo_ZIPDataSize(both, 1), 5000);  // deflated
    EXPECT_EQ(qo_ZIPDataSize(both, -1), 0);
    EXPECT_EQ(qo_ZIPDataSize(withMissing, 1), 0);
}

}  // namespace
}  // namespace qo::edeklaracje
