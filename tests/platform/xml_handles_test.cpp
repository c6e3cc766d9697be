/*
 * Parses small XML texts to check that each yields either a document with an empty collector or no
 * document with collected errors, then nests two collectors to see which one an error reaches.
 */
#include "platform/xml_handles.h"

#include <gtest/gtest.h>

namespace qo::platform {
namespace {

TEST(XmlHandles, ParsesSafelyAndCollectsErrors) {
    struct Case {
        const char* name;
        const char* xml;
        bool parses;
    };
    const Case cases[] = {
        {"well formed", "<a><b>x</b></a>", true},
        {"unclosed", "<a><b></a>", false},
        {"doctype without declarations", "<!DOCTYPE a><a>x</a>", true},
        // Documents that declare entities are refused, before any of them is read.
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/hostname\">]><a>&e;</a>", false},
        {"internal entity", "<!DOCTYPE a [<!ENTITY e \"xx\">]><a>&e;&e;</a>", false},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p \"\">]><a/>", false},
        {"entity declared, never used", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", false},
    };
    for (const auto& c : cases) {
        XmlErrorCollector errors;
        XmlDocPtr doc = ParseXmlMemory(c.xml, errors);
        // One flag drives both checks, so a refusal must give a null document and also leave an
        // error behind: for "unclosed", doc is null and Empty() is false.
        EXPECT_EQ(doc != nullptr, c.parses) << c.name;
        EXPECT_EQ(errors.Empty(), c.parses) << c.name << ": " << errors.Text();
        if (doc) {
            std::string text = TakeXmlString(xmlNodeGetContent(xmlDocGetRootElement(doc.get())));
            EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
        }
    }
}

TEST(XmlHandles, CollectorRestoresPreviousHandler) {
    XmlErrorCollector outer;
    {
        XmlErrorCollector inner;
        ParseXmlMemory("<x>", inner);
        EXPECT_FALSE(inner.Empty());
    }
    EXPECT_TRUE(outer.Empty());
    // The inner collector is destroyed by now, so the error from "<y>" has to land in outer, which
    // the error from "<x>" did not touch.
    ParseXmlMemory("<y>", outer);
    EXPECT_FALSE(outer.Empty());
}

}  // namespace
}  // namespace qo::platform
