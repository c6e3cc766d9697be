// The preview's readers of outside text: the form identity of a declaration, the tax-office
// code and the indented copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formmodel/preview/form_identity.h"
#include "formmodel/preview/pretty_print.h"
#include "platform/xml_handles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qo::platform::XmlErrorCollector errors;
    qo::platform::XmlDocPtr doc = qo::platform::ParseXmlMemory(text, errors);
    std::vector<std::string> lines;
    const qo::formmodel::TFormIdentity id = qo::formmodel::ReadFormIdentity(doc.get(), lines);
    (void)qo::formmodel::FormFileNames(id.KodFormularza, id.KodSystemowy, id.WersjaSchemy, 0.0);
    (void)qo::formmodel::ReadKodUS(text);
    std::string pretty;
    qo::formmodel::PrettyPrintXML(text, pretty);
    return 0;
}
