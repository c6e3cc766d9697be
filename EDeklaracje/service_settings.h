#pragma once

#include <string>

namespace qo::edeklaracje {

// Namespaces of the document services, fixed for the build.
inline constexpr const char* UBDServicesNamespace =
    "http://www.mf.gov.pl/schematy/DI/UslugiUBD/2013/11/05";
inline constexpr const char* GatewayProductionBase = "https://bramka.e-deklaracje.mf.gov.pl";
inline constexpr const char* SOAP11EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* SOAP11EncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* SOAP12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* XMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* XMLSchemaInstanceNamespace =
    "http://www.w3.org/2001/XMLSchema-instance";

inline constexpr const char* ServicesKey = "Software\\OrvikSD\\EDeklaracje";
inline constexpr const char* ServicePath = "/uslugi/dokumenty";
inline constexpr const char* DefaultHostBramka = "bramka.e-deklaracje.mf.gov.pl";
inline constexpr const char* DefaultHostBramkaTest = "test-bramka.edeklaracje.gov.pl";

// The host ("name" or "name:port") of an endpoint, read from the settings (values HostBramka,
// HostBramkaTest, HostUBD, HostUBDTest); the gateway hosts fall back to the ministry's, the UBD
// hosts have no default and give an empty text.
std::string ServiceHost(bool UBD, bool Test);

// "https://" + host + "/uslugi/dokumenty"; empty when the host is not set.
std::string ServiceURL(bool UBD, bool Test);

}  // namespace qo::edeklaracje
