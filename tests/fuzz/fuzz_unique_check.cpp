// Values, patterns and documents reach the pattern and uniqueness checks from form data and
// schemas: the checks must never crash, hang or leak, whatever the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unique_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qo::formmodel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // pattern NUL text NUL document
    const auto first = input.find('\0');
    const auto second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    const std::string pattern(input.substr(0, first));
    const std::string text(first == std::string_view::npos
                               ? std::string_view()
                               : input.substr(first + 1, second - first - 1));
    const std::string document(second == std::string_view::npos ? std::string_view()
                                                                : input.substr(second + 1));
    (void)MatchXsdPattern(pattern, text);

    TOrvikXSDXML model;
    TXSDUniqueListInternal uniques(&model);
    auto* unique = model.NewObject<TXSDUnique>();
    unique->FName = "u";
    unique->FSelector = text.empty() ? "etd:Poz" : text;
    unique->FFields = {"etd:Kod", "@nr"};
    uniques.AddObject("u", unique);
    std::string message;
    (void)CheckUniqueValues(uniques, "etd=urn:etd", document, message, false);
    (void)CheckUniqueValues(uniques, pattern, document, message, true);
    return 0;
}
