#pragma once

#include <cstdint>
#include <string>

#include "EDeklaracje/podpis_elektroniczny.h"

namespace qo::edeklaracje {

// The signer the engine uses: an enveloping XAdES (1.4.1, EPES) signature over a declaration or
// over a byte string, with the selected certificate. The Ids and the certificate of the first
// signing in each form are kept for the signer's life.
class TPodpisElektroniczny : public TCustomPodpisElektroniczny {
public:
    // The signed document; errors are raised with a Polish text.
    std::string PodpiszBase64(const std::string& Base64, bool WriteBOM) override;
    std::string PodpiszXML(const std::string& XML) override;
    // Through the byte-string form; false (the reason in GetLastErrorText) when signing fails
    // or the result with its terminating zero does not fit in Size bytes.
    bool PodpiszXML(const char* XML, char* SignedXML, std::int32_t Size) override;

private:
    enum class Form { Xml, Bytes };
    std::string Sign(const std::string& Input, Form form, bool WriteBOM);
};

}  // namespace qo::edeklaracje
