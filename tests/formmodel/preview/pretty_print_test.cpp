/*
 * Checks the XML helpers of the preview on in-memory input: indenting a document, turning
 * printf-style parser messages into HTML lines, and reading a document from a stream. In all
 * three, bad input has to end in a defined result, such as empty text, a fixed phrase or no
 * document, and not in an exception.
 */
#include "formmodel/preview/pretty_print.h"

#include <cstdarg>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "formmodel/preview/xml_library.h"

namespace qo::formmodel {
namespace {

TEST(PrettyPrintXML, IndentsOrGivesNothing) {
    struct Case {
        const char* name;
        const char* xml;
        const char* expected;
    };
    const Case cases[] = {
        {"element holding an empty one", "<a><b/></a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b/>\n</a>\n"},
        {"Polish text stays UTF-8", "<a><b>Łódź</b></a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>Łódź</b>\n</a>\n"},
        {"empty", "", ""},
        {"not well-formed", "<a><b></a>", ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text shows that the result is overwritten even when the input
        // is empty or malformed.
        std::string result = "stale";
        PrettyPrintXML(c.xml, result);
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatGenericMessage(format, args);
    va_end(args);
    return line;
}

TEST(GenericErrorCollector, FormatsTheSupportedSpecifiers) {
    // 4000000000 does not fit a signed 32-bit integer, so this also shows that %u is read as
    // unsigned.
    EXPECT_EQ(Format("%s:%d: %i %u%%\n", "plik", -3, 7, 4000000000u), "plik:-3: 7 4000000000%<br>");
    EXPECT_EQ(Format("%x|%g", 255u, 1.5), "000000FF|1.5<br>");
    // Inner line breaks become CR LF, while the trailing ones together give a single <br>.
    EXPECT_EQ(Format("a\nb\n\n", 0), "a\r\nb<br>");
    EXPECT_EQ(Format("%s", "x\ny"), "x\r\ny<br>");
    // A width is not supported: the phrase replaces the rest of the line, and later arguments stay
    // unread.
    EXPECT_EQ(Format("ok %5d %s", 1, "never read"), "ok Unsupported Format Specifier<br>");
    EXPECT_EQ(Format("%s", nullptr), "<br>");
}

// A stream whose reads raise after a few bytes.
class FailingBuf : public std::streambuf {
protected:
    // No get area is ever set, so the first read already lands here.
    int_type underflow() override { throw std::runtime_error("read failed"); }
};

TEST(ReadXmlStream, ParsesAndTurnsAFailedReadIntoNoDocument) {
    std::istringstream good("<a><b>1</b></a>");
    platform::XmlErrorCollector errors;
    platform::XmlDocPtr doc = ReadXmlStream(good, "mem.xml", "UTF-8", 0);
    ASSERT_TRUE(doc);
    EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->name), "a");

    FailingBuf buf;
    std::istream failing(&buf);
    // Without this mask the stream would swallow the exception and only set badbit; with it, the
    // reader meets the exception itself.
    failing.exceptions(std::ios::badbit);
    EXPECT_FALSE(ReadXmlStream(failing, nullptr, nullptr, 0));
}

}  // namespace
}  // namespace qo::formmodel
