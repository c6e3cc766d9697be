#include "lib/internet_settings.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/temp_registry.h"
#include "tests/support/test_paths.h"

namespace qo::lib {
namespace {

THTTPAddress Same(std::string host, std::string port) {
    THTTPAddress a;
    a.FAddressHTTP = std::move(host);
    a.FPortHTTP = std::move(port);
    a.FSameSettings = true;
    return a;
}

THTTPAddress Split(std::string httpHost, std::string httpPort, std::string httpsHost,
                   std::string httpsPort) {
    THTTPAddress a;
    a.FAddressHTTP = std::move(httpHost);
    a.FPortHTTP = std::move(httpPort);
    a.FAddressHTTPS = std::move(httpsHost);
    a.FPortHTTPS = std::move(httpsPort);
    return a;
}

TEST(ProxyText, ReadsAndWritesBothForms) {
    struct Case {
        const char* name;
        const char* text;
        THTTPAddress address;
        const char* written;  // what the address writes back
    };
    const Case cases[] = {
        {"host and port", "proxy.lan:8080", Same("proxy.lan", "8080"), "proxy.lan:8080"},
        {"host only", "proxy.lan", Same("proxy.lan", ""), "proxy.lan"},
        {"empty", "", Same("", ""), ""},
        {"split at the first colon", "a:1:2", Same("a", "1:2"), "a:1:2"},
        {"two entries", "http=h1:81;https=h2:444", Split("h1", "81", "h2", "444"),
         "http=h1:81;https=h2:444"},
        {"entries in any order, others ignored", "ftp=f:21;https=h2;http=h1:81",
         Split("h1", "81", "h2", ""), "http=h1:81;https=h2"},
        {"only http", "http=h1:81", Split("h1", "81", "", ""), "http=h1:81;https="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const THTTPAddress parsed = ProxyFromText(c.text);
        EXPECT_EQ(parsed, c.address);
        EXPECT_EQ(ProxyToText(parsed), c.written);
    }
}

TEST(InternetSettings, WritesSettingsTextInItsOrder) {
    TPelmixLIBInternetSettings s;
    s.SetWSDLLocation("L");
    s.SetWSDLService("S");
    s.SetWSDLPort("P");
    s.SetProxy(Split("h1", "81", "h2", "444"));
    s.SetUserName("jan");
    s.SetPassword("pw");
    EXPECT_EQ(s.SettingsText(),
              "WSDLLocation=L\r\nWSDLService=S\r\nWSDLPort=P\r\nProxy=http=h1:81;https=h2:444\r\n"
              "UserName=jan\r\nPassword=pw");
    s.SetUseUserProxy(true);
    s.SetIgnoreProxy(true);
    EXPECT_TRUE(s.SettingsText().ends_with("Password=pw\r\nUseUserProxy=1\r\nIgnoreProxy=1"));
}

TEST(InternetSettings, ReadsSettingsText) {
    struct Case {
        const char* name;
        const char* text;
        const char* user;
        bool useUserProxy;  // as the property reads it
        bool ignore;
        THTTPAddress proxy;  // FEnable as Proxy() gives it
    };
    THTTPAddress enabled = Same("p", "1");
    enabled.FEnable = true;
    const Case cases[] = {
        {"any order, LF only", "UseUserProxy=1\nProxy=p:1\nUserName=u", "u", true, false, enabled},
        {"flags only for 1", "UseUserProxy=true\r\nIgnoreProxy=2\r\nProxy=p:1", "", false, false,
         Same("p", "1")},
        {"ignore wins over the user's proxy", "UseUserProxy=1\r\nIgnoreProxy=1\r\nProxy=p:1", "",
         false, true, Same("p", "1")},
        {"names in any case, the first of a name",
         "useuserproxy=1\r\nPROXY=p:1\r\nUsername=u\r\nUserName=v", "u", true, false, enabled},
        {"nothing known", "garbage\r\n=\r\nx=y", "", false, false, Same("", "")},
        {"CR alone ends a line", "UserName=u\r\rUseUserProxy=1\rProxy=p:1\r", "u", true, false,
         enabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPelmixLIBInternetSettings s;
        s.SetSettingsText(c.text);
        EXPECT_EQ(s.UserName(), c.user);
        EXPECT_EQ(s.UseUserProxy(), c.useUserProxy);
        EXPECT_EQ(s.IgnoreProxy(), c.ignore);
        EXPECT_EQ(s.Proxy(), c.proxy);
        TPelmixLIBInternetSettings again;
        again.SetSettingsText(s.SettingsText());
        EXPECT_EQ(again.SettingsText(), s.SettingsText()) << "written text reads back the same";
    }
}

TEST(InternetSettings, PackedValueMatchesGoldenFixture) {
    std::ifstream file(test::Fixture("https/settings.packed"), std::ios::binary);
    const std::string golden{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(golden.empty());
    TPelmixLIBInternetSettings s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.SetAsString(golden);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.ReadError(), "");
    EXPECT_EQ(s.WSDLLocation(), "https://example.test/wsdl");
    EXPECT_EQ(s.WSDLService(), "Usluga");
    EXPECT_EQ(s.WSDLPort(), "443");
    EXPECT_EQ(s.UserName(), "jan");
    EXPECT_EQ(s.Password(), "tajne");
    EXPECT_TRUE(s.UseUserProxy());
    EXPECT_EQ(s.Proxy().FAddressHTTPS, "secure.lan");
    EXPECT_EQ(s.asString(), golden);
}

TEST(InternetSettings, UnreadableStoredValueGivesEmptySettingsAndALine) {
    for (const char* stored : {"!!!not base64!!!", "AAAA", "eNpVj08L"}) {
        SCOPED_TRACE(stored);
        TPelmixLIBInternetSettings s;
        s.SetSettingsText("UserName=old\r\nUseUserProxy=1");
        int changes = 0;
        s.OnChange = [&] { ++changes; };
        s.SetAsString(stored);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(s.UserName(), "");
        EXPECT_FALSE(s.UseUserProxy());
        EXPECT_TRUE(s.ReadError().starts_with("Nieczytelne ustawienia połączenia"))
            << s.ReadError();
    }
    TPelmixLIBInternetSettings empty;
    empty.SetAsString("");
    EXPECT_EQ(empty.ReadError(), "");
}

TEST(InternetSettings, SystemProxyFromTheInternetSettingsKey) {
    struct Case {
        const char* name;
        const char* values;  // of the key; null: no key
        bool enabled;
        THTTPAddress address;
    };
    const Case cases[] = {
        {"no key", nullptr, false, {}},
        {"no ProxyEnable", "\"ProxyServer\"=\"p:1\"\n", false, {}},
        {"ProxyEnable 0", "\"ProxyEnable\"=dword:00000000\n\"ProxyServer\"=\"p:1\"\n", false, {}},
        {"ProxyEnable as text", "\"ProxyEnable\"=\"1\"\n\"ProxyServer\"=\"p:1\"\n", false, {}},
        {"one proxy", "\"ProxyEnable\"=dword:00000001\n\"ProxyServer\"=\"p:3128\"\n", true,
         Same("p", "3128")},
        {"per protocol",
         "\"ProxyEnable\"=dword:00000001\n\"ProxyServer\"=\"http=a:1;https=b:2;ftp=c:3\"\n", true,
         Split("a", "1", "b", "2")},
        {"enabled without server", "\"ProxyEnable\"=dword:00000001\n", true, Same("", "")},
    };
    test::TempRegistry registry;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry.Clear();
        if (c.values)
            registry.Load(std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\"
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                                      "Settings]\n") +
                          c.values);
        TPelmixLIBInternetSettings s;
        THTTPAddress expected = c.address;
        expected.FEnable = c.enabled;
        EXPECT_EQ(s.SysProxy(), expected);
        EXPECT_EQ(s.IsSysProxy(), c.enabled);
        s.SetIgnoreProxy(true);
        EXPECT_FALSE(s.IsSysProxy());
    }
}

TEST(InternetSettings, StoredValueIsReadFromTheRegistry) {
    test::TempRegistry registry;
    EXPECT_EQ(ReadStoredInternetSettings(), "");
    registry.Load(
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\OrvikSD\\Internet]"
        "\n\"Settings\"=\"eNpVj08L\"\n");
    EXPECT_EQ(ReadStoredInternetSettings(), "eNpVj08L");
}

}  // namespace
}  // namespace qo::lib
