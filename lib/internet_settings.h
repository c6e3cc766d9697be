#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qo::lib {

// A proxy address, HTTP and HTTPS entries.
struct THTTPAddress {
    std::string FPortHTTP;     // HTTP proxy port as text
    std::string FAddressHTTP;  // HTTP proxy host
    bool FEnable = false;      // proxy in use
    std::string FAddressHTTPS;
    std::string FPortHTTPS;
    bool FSameSettings = false;  // one proxy for all protocols: the HTTP entry

    bool operator==(const THTTPAddress&) const = default;
};

// The proxy text form: "host[:port]" for one proxy, else "http=host[:port];https=host[:port]".
std::string ProxyToText(const THTTPAddress& address);
THTTPAddress ProxyFromText(std::string_view text);

// The system proxy from the current user's "Internet Settings" key of the registry.
THTTPAddress ReadSystemProxy();

// Where the stored settings live: "Software\OrvikSD", section "Internet", value "Settings".
// Empty when missing or unreadable.
std::string ReadStoredInternetSettings();

class TPelmixLIBInternetSettings {
public:
    TPelmixLIBInternetSettings() = default;

    const std::string& WSDLLocation() const { return FWSDLLocation; }
    void SetWSDLLocation(std::string_view value) { FWSDLLocation = value; }
    const std::string& WSDLService() const { return FWSDLService; }
    void SetWSDLService(std::string_view value) { FWSDLService = value; }
    const std::string& WSDLPort() const { return FWSDLPort; }
    void SetWSDLPort(std::string_view value) { FWSDLPort = value; }

    // The user's proxy with FEnable set to UseUserProxy().
    THTTPAddress Proxy() const;
    void SetProxy(const THTTPAddress& value) { FProxy = value; }
    // Reads the system proxy now.
    THTTPAddress SysProxy();

    const std::string& UserName() const { return FUserName; }
    void SetUserName(std::string_view value) { FUserName = value; }
    const std::string& Password() const { return FPassword; }
    void SetPassword(std::string_view value) { FPassword = value; }

    bool UseUserProxy() const { return FUseUserProxy && !FIgnoreProxy; }
    void SetUseUserProxy(bool value) { FUseUserProxy = value; }
    bool IgnoreProxy() const { return FIgnoreProxy; }
    void SetIgnoreProxy(bool value) { FIgnoreProxy = value; }
    bool IsSysProxy();

    // The settings text: "Name=value" lines separated by CR LF.
    std::string SettingsText() const;
    void SetSettingsText(std::string_view text);

    // The packed stored form of the settings text; writing unpacks a stored value, parses it and
    // fires OnChange. A value that does not unpack gives empty settings and ReadError().
    std::string asString() const;
    void SetAsString(std::string_view stored);
    // Why the last SetAsString gave empty settings; empty when it read well.
    const std::string& ReadError() const { return FReadError; }

    std::function<void()> OnChange;

private:
    std::string FWSDLLocation;
    std::string FWSDLService;
    std::string FWSDLPort;
    THTTPAddress FProxy;
    std::string FUserName;
    std::string FPassword;
    bool FUseUserProxy = false;
    THTTPAddress FSysProxy;
    bool FIgnoreProxy = false;
    std::string FReadError;
};

}  // namespace qo::lib
