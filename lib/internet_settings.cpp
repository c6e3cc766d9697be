/*
 * Turns connection settings into text and back, and reads the system proxy and a stored settings
 * value from the current user's registry. SetAsString unpacks a stored value and hands it to
 * SetSettingsText, which resets the object and parses name=value lines; asString goes the other
 * way through SettingsText. Both directions share ProxyToText and ProxyFromText for the proxy
 * line. The system proxy stays apart from that text and is read from the registry on request.
 */
#include "lib/internet_settings.h"

#include <exception>
#include <set>

#include "lib/packed_string.h"
#include "lib/registry.h"
#include "platform/registry_types.h"

namespace qo::lib {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// An empty port leaves out the colon as well, so SplitHostAndPort gets back the same host and an
// empty port.
std::string HostAndPort(const std::string& host, const std::string& port) {
    return port.empty() ? host : host + ":" + port;
}

// Splits at the first colon: "proxy:8080" gives "proxy" and "8080". Without a colon the whole text
// is the host and the port is empty.
void SplitHostAndPort(std::string_view text, std::string& host, std::string& port) {
    const auto colon = text.find(':');
    host = std::string(text.substr(0, colon));
    port = colon == std::string_view::npos ? std::string() : std::string(text.substr(colon + 1));
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 letters pass through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// With FSameSettings set, only the HTTP pair is written and the HTTPS fields are lost. FEnable is
// not part of the text in either form.
std::string ProxyToText(const THTTPAddress& address) {
    if (address.FSameSettings) return HostAndPort(address.FAddressHTTP, address.FPortHTTP);
    return "http=" + HostAndPort(address.FAddressHTTP, address.FPortHTTP) +
           ";https=" + HostAndPort(address.FAddressHTTPS, address.FPortHTTPS);
}

THTTPAddress ProxyFromText(std::string_view text) {
    THTTPAddress address;
    if (Lower(text).find("http=") == std::string::npos) {
        SplitHostAndPort(text, address.FAddressHTTP, address.FPortHTTP);
        address.FSameSettings = true;
        return address;
    }
    std::size_t start = 0;
    // The last pair ends at text.size(), which puts start one past it and stops the loop. In
    // "http=a:80;https=b:443" the separator is at 9, the second pair starts at 10 and ends at 21,
    // and start becomes 22.
    while (start <= text.size()) {
        auto end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos) {
            const std::string name = Lower(pair.substr(0, eq));
            const std::string_view value = pair.substr(eq + 1);
            if (name == "http") SplitHostAndPort(value, address.FAddressHTTP, address.FPortHTTP);
            if (name == "https") SplitHostAndPort(value, address.FAddressHTTPS, address.FPortHTTPS);
        }
        start = end + 1;
    }
    return address;
}

// A missing key, a missing ProxyEnable or a value other than 1 gives a default address. FEnable is
// set last, after the server text has been parsed.
THTTPAddress ReadSystemProxy() {
    THTTPAddress address;
    try {
        TRegistry registry(platform::KEY_READ);
        registry.SetRootKey(platform::HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(
                "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"))
            return address;
        if (!registry.ValueExists("ProxyEnable") || registry.ReadInteger("ProxyEnable") != 1)
            return address;
        const std::string server =
            registry.ValueExists("ProxyServer") ? registry.ReadString("ProxyServer") : "";
        address = ProxyFromText(server);
        address.FEnable = true;
    } catch (const std::exception&) {
        // A value of the wrong kind: no system proxy.
        return THTTPAddress{};
    }
    return address;
}

// Gives an empty string both when nothing is stored and when reading fails, so a caller can't tell
// the two apart.
std::string ReadStoredInternetSettings() {
    try {
        TRegistry registry(platform::KEY_READ);
        registry.SetRootKey(platform::HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly("Software\\OrvikSD\\Internet")) return {};
        if (!registry.ValueExists("Settings")) return {};
        return registry.ReadString("Settings");
    } catch (const std::exception&) {
        return {};
    }
}

// FEnable of the returned copy comes from UseUserProxy(), whatever FProxy itself holds.
THTTPAddress TPelmixLIBInternetSettings::Proxy() const {
    THTTPAddress proxy = FProxy;
    proxy.FEnable = UseUserProxy();
    return proxy;
}

THTTPAddress TPelmixLIBInternetSettings::SysProxy() {
    FSysProxy = ReadSystemProxy();
    return FSysProxy;
}

// The registry is read only when neither of the first two conditions rules the system proxy out;
// otherwise FSysProxy keeps its earlier value.
bool TPelmixLIBInternetSettings::IsSysProxy() {
    return !IgnoreProxy() && !UseUserProxy() && SysProxy().FEnable;
}

std::string TPelmixLIBInternetSettings::SettingsText() const {
    std::string text;
    const auto line = [&](std::string_view name, std::string_view value) {
        if (!text.empty()) text += kCrLf;
        text += name;
        text += '=';
        text += value;
    };
    line("WSDLLocation", FWSDLLocation);
    line("WSDLService", FWSDLService);
    line("WSDLPort", FWSDLPort);
    line("Proxy", ProxyToText(FProxy));
    line("UserName", FUserName);
    line("Password", FPassword);
    // The flags are written only when set; a missing line reads back as the default.
    if (FUseUserProxy) line("UseUserProxy", "1");
    if (FIgnoreProxy) line("IgnoreProxy", "1");
    return text;
}

void TPelmixLIBInternetSettings::SetSettingsText(std::string_view text) {
    // The assignment below replaces every member, so the handler is moved out first and put back
    // after it. The reset also comes before parsing, so text must not be a view of this object's
    // own strings.
    auto onChange = std::move(OnChange);
    *this = TPelmixLIBInternetSettings{};
    OnChange = std::move(onChange);
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        // Lines end at CR, LF or CR LF, as a string list reads its text, so no value holds
        // a line break and the text written back reads the same.
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // CR LF counts as one break: in "A=1\r\nB=2" end is 3 and start becomes 5. On the last
        // line the substr is empty and start passes the end.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Names as a string list's values find them: in any letter case, the first line of a
        // name.
        const std::string name = Lower(line.substr(0, eq));
        if (!seen.insert(name).second) continue;
        // Only the first '=' separates, so "Proxy=http=a:80" keeps "http=a:80" as its value.
        const std::string_view value = line.substr(eq + 1);
        if (name == "wsdllocation")
            FWSDLLocation = value;
        else if (name == "wsdlservice")
            FWSDLService = value;
        else if (name == "wsdlport")
            FWSDLPort = value;
        else if (name == "proxy")
            FProxy = ProxyFromText(value);
        else if (name == "username")
            FUserName = value;
        else if (name == "password")
            FPassword = value;
        else if (name == "useuserproxy")
            FUseUserProxy = value == "1";
        else if (name == "ignoreproxy")
            FIgnoreProxy = value == "1";
    }
    // A missing name is an empty value: an empty proxy text is one empty host.
    if (!seen.count("proxy")) FProxy = ProxyFromText("");
}

std::string TPelmixLIBInternetSettings::asString() const {
    return PackString(SettingsText(), false);
}

// An empty stored value gives default settings without an error. If unpacking throws, text is
// still empty, so the old settings are dropped too and the reason is kept in FReadError.
void TPelmixLIBInternetSettings::SetAsString(std::string_view stored) {
    std::string text;
    std::string error;
    if (!stored.empty()) {
        try {
            text = UnpackString(stored, false);
        } catch (const std::exception& e) {
            error = std::string("Nieczytelne ustawienia połączenia: ") + e.what();
        }
    }
    SetSettingsText(text);
    // Set after SetSettingsText, whose reset would otherwise wipe it, and before OnChange, so the
    // handler sees the final state.
    FReadError = error;
    if (OnChange) OnChange();
}

}  // namespace qo::lib
