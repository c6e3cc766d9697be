/*
 * Checks how the bytes of a form data file become UTF-8 text, first on byte strings in memory and
 * then through ReadFormDataFile on a sample file. The leading bytes choose the decoding, and bytes
 * without a signature are taken as Windows-1250.
 */
#include "formmodel/formset/form_data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/test_paths.h"

namespace qo::formmodel {
namespace {

// The UTF-16 rows give their length of 8 because a zero byte would otherwise end the literal.
// Bytes 42 01 in little endian are U+0142, which is C5 82 in UTF-8.
TEST(FormDataFile, DecodesBySignature) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"Windows-1250 with both substitutes",
         "P1=a\xFE"
         "b\xFF"
         "c\xB3",
         "P1=a\xC5\xA3"
         "b\xCB\x99"
         "c\xC5\x82"},
        {"UTF-8 signature dropped", "\xEF\xBB\xBFP1=\xC5\x82", "P1=\xC5\x82"},
        {"UTF-16 little endian", std::string("\xFF\xFEP\0=\0\x42\x01", 8), "P=\xC5\x82"},
        {"UTF-16 big endian", std::string("\xFE\xFF\0P\0=\x01\x42", 8), "P=\xC5\x82"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFormDataBytes(c.bytes), c.text) << c.name;
    }
}

TEST(FormDataFile, ReadsTheSampleAndReportsMissingFiles) {
    const std::string text = ReadFormDataFile(test::Fixture("formset/sample.ini"));
    EXPECT_NE(text.find("[FORM_PIT36_1]"), std::string::npos);
    EXPECT_NE(text.find("Urząd Skarbowy Warszawa-Śródmieście"), std::string::npos);
    // The literal is split because a hex escape would swallow the digits that follow it.
    EXPECT_NE(text.find("m. 4\xC5\xA3"
                        "00-590 Warszawa"),
              std::string::npos);

    const std::filesystem::path missing = test::Fixture("formset/missing.ini");
    try {
        ReadFormDataFile(missing);
        // Reached only if nothing was thrown; otherwise a missing file would pass unnoticed.
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Nie można odczytać pliku \"" + missing.string() + "\"");
    }
}

}  // namespace
}  // namespace qo::formmodel
