// Two host threads calling the exports at once: the library lock serialises them, so each call
// sees the run as the other left it and nothing is corrupted.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/QendroOrvikLib.h"
#include "library/bstr.h"
#include "platform/ui/headless.h"
#include "tests/library/host_test_support.h"
#include "tests/support/temp_registry.h"

namespace qo::library {
namespace {

// One host's round: its own form, created, read back and, every few rounds, the run cleared.
// Returns what went wrong, empty when nothing did.
std::string Round(const std::string& digx, const std::string& id, int round) {
    const std::string form =
        "[FORM_ZZ1_" + id +
        "]\r\nsymbol=ZZ-1\r\nalias=ZZ1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=" + id +
        "\r\nType=1\r\nDIGXName=ZZ1\r\nP1=Wątek " + id + "\r\nP2=1520,50\r\nP3=2025\r\n";
    Arg name("ZZ1.DIGX"), body(digx), data(form), wanted(id);
    if (AddDigX(name.b, body.b) != QO_TRUE) return "AddDigX refused";
    if (AddData(data.b) != QO_TRUE) return "AddData refused";
    QO_BSTR xml = nullptr;
    QO_BSTR raport = nullptr;
    // The other host may have cleared the run in between: then there is no form to make.
    if (CreateXML(wanted.b, &xml, &raport, QO_FALSE) == QO_TRUE) {
        const std::string text = Take(xml);
        if (text.find("<P_1>Wątek " + id + "</P_1>") == std::string::npos)
            return "another host's declaration: " + text;
    }
    Take(xml);
    Take(raport);
    QO_BSTR section = nullptr;
    GetData(wanted.b, &section, 0);
    Take(section);
    const uint16_t previous = SetStatusTest(static_cast<uint16_t>(round & 1));
    if (previous > 1) return "status-test value torn: " + std::to_string(previous);
    if (round % 7 == 0) Clear();
    return {};
}

TEST(HostExportsThreads, TwoHostThreadsCallingAtOnceAreSerialised) {
    test::TempRegistry registry;
    platform::ui::HeadlessBackend ui;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(kSample);  // where the definition's schema is found
    const std::string digx = ReadFile(kSample / "ZZ1.DIGX");
    constexpr int kRounds = 200;

    std::vector<std::string> failures(2);
    std::vector<std::thread> hosts;
    for (int t = 0; t < 2; ++t) {
        hosts.emplace_back([&, t] {
            const std::string id = std::to_string(3001 + t);
            for (int round = 1; round <= kRounds && failures[t].empty(); ++round)
                failures[t] = Round(digx, id, round);
        });
    }
    for (auto& host : hosts) host.join();
    Clear();
    SetStatusTest(0);
    std::filesystem::current_path(before);
    for (int t = 0; t < 2; ++t) EXPECT_EQ(failures[t], "") << "host thread " << t;
}

}  // namespace
}  // namespace qo::library
