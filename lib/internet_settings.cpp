#include "lib/internet_settings.h"

namespace qo::lib {

std::string ProxyToText(const THTTPAddress&) { return {}; }
THTTPAddress ProxyFromText(std::string_view) { return {}; }
THTTPAddress ReadSystemProxy() { return {}; }
std::string ReadStoredInternetSettings() { return {}; }

THTTPAddress TPelmixLIBInternetSettings::Proxy() const { return FProxy; }
THTTPAddress TPelmixLIBInternetSettings::SysProxy() { return FSysProxy; }
bool TPelmixLIBInternetSettings::IsSysProxy() { return false; }
std::string TPelmixLIBInternetSettings::SettingsText() const { return {}; }
void TPelmixLIBInternetSettings::SetSettingsText(std::string_view) {}
std::string TPelmixLIBInternetSettings::asString() const { return {}; }
void TPelmixLIBInternetSettings::SetAsString(std::string_view) {}

}  // namespace qo::lib
