#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "formmodel/preview/xml_to_html.h"
#include "platform/net_state.h"
#include "platform/ui/app.h"
#include "platform/ui/headless.h"
#include "tests/formmodel/model_test_support.h"
#include "tests/support/temp_registry.h"

namespace qo::formmodel::test {

namespace fs = std::filesystem;

// A declaration of the made-up form "T (1)", version 1: stylesheet "T(1)_v1.xsl".
inline std::string TestDeclaration(const std::string& ns = "urn:test") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t:D xmlns:t=\"" + ns +
           "\"><t:Naglowek><t:KodFormularza kodSystemowy=\"T (1)\" wersjaSchemy=\"1\">T"
           "</t:KodFormularza><t:KodUrzedu>1471</t:KodUrzedu></t:Naglowek><t:Pole>Zażółć</t:Pole>"
           "<t:Puste/></t:D>";
}
inline constexpr const char* kTestStylesheetName = "T(1)_v1.xsl";

// A stylesheet around `body` (templates), with the header the format check wants.
inline std::string Stylesheet(const std::string& body, const std::string& extraNs = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:t=\"urn:test\" "
           "exclude-result-prefixes=\"t\" " +
           extraNs + ">\n<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n" + body +
           "\n</xsl:stylesheet>\n";
}
inline const std::string kPoleStylesheet = Stylesheet(
    "<xsl:template match=\"/\"><p>Pole: <xsl:value-of select=\"//*[local-name()='Pole']\"/></p>"
    "</xsl:template>");

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One delivered end event.
struct TEndEvent {
    std::string html;
    std::string errors;
    int count = 0;
    std::thread::id thread;
};

// Buffer and read-only folders of a test's own, an empty registry, the window layer, and no
// network connection unless the test says otherwise.
class PreviewTest : public ::testing::Test {
protected:
    PreviewTest() {
        fs::create_directories(Buffer());
        fs::create_directories(ReadOnly());
        platform::SetInternetStateSource([] { return false; });
        // The default buffer folder of a new engine stays inside the test's folder.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        savedCache = cache ? cache : "";
        ::setenv("XDG_CACHE_HOME", (dir.Path() / "cache").c_str(), 1);
    }
    ~PreviewTest() override {
        platform::SetInternetStateSource({});
        if (savedCache.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    }

    fs::path Buffer() const { return dir.Path() / "bufor"; }
    fs::path ReadOnly() const { return dir.Path() / "tylko-do-odczytu"; }

    // A component on the test's folders that records its end events.
    std::unique_ptr<TXMLToHTML> MakePreview() {
        auto preview = std::make_unique<TXMLToHTML>();
        preview->SetBufferDir(Buffer().string());
        preview->SetReadOnlyDir(ReadOnly().string());
        preview->OnEndTransform = [this](void*, const std::string& html, const std::string& errors,
                                         int count) {
            events.push_back({html, errors, count, std::this_thread::get_id()});
        };
        return preview;
    }

    // Serves the window thread until `n` events came (or 30 s passed), then a little longer to
    // catch any event too many.
    void WaitForEvents(std::size_t n = 1) {
        platform::ui::App().Dispatch().WaitUntil([&] { return events.size() >= n; }, 30000);
        platform::ui::App().Dispatch().WaitUntil([] { return false; }, 100);
    }

    TempDir dir;
    qo::test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    std::vector<TEndEvent> events;
    std::string savedCache;
};

}  // namespace qo::formmodel::test
