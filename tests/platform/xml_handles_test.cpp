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
        // An external entity must not be read: the document parses, the entity stays empty.
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/hostname\">]><a>&e;</a>", true},
    };
    for (const auto& c : cases) {
        XmlErrorCollector errors;
        XmlDocPtr doc = ParseXmlMemory(c.xml, errors);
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
    ParseXmlMemory("<y>", outer);
    EXPECT_FALSE(outer.Empty());
}

}  // namespace
}  // namespace qo::platform
