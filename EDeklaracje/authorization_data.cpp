/*
 * Builds the XML block that authorizes a declaration, starting from a template of empty elements
 * and then filling or removing them by text search. FillAuthorizationBlock takes the values from
 * the field list, and AuthorizationWrapper adds the digest and the encoded document on top of its
 * result. Both rely on the template writing its child elements without attributes, because
 * SetElement looks for the bare start tag. Amounts pass through FormatDecimalText, which leaves
 * text that is not a number as it was.
 */
#include "EDeklaracje/authorization_data.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EDeklaracje/zip_routines.h"
#include "formmodel/builder/export_values.h"
#include "platform/string_list.h"
#include "platform/text_case.h"

namespace qo::edeklaracje {

namespace {

// Splits at commas without trimming. An empty part between two commas is kept, but a trailing
// comma adds nothing: "a,,b" gives three parts and "a," gives one.
std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        out.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string Template(TSignatureType Type) {
    const std::string ns(formmodel::kAuthorizationNamespace);
    std::string out;
    // Appends empty elements in the order of the names. That order is the order in the finished
    // document, since SetElement later fills or removes elements in place and never moves them.
    auto elements = [&](const char* prefix, std::string_view names) {
        for (const std::string& name : SplitNames(names))
            out += "<" + (prefix + name) + "></" + (prefix + name) + ">";
    };
    switch (Type) {
        case stPIT_EDEK:
            out = "<podp:DaneAutoryzujace xmlns:podp=\"" + ns + "\">";
            elements("podp:", "PESEL,NIP,ImiePierwsze,Nazwisko,DataUrodzenia,Kwota");
            return out + "</podp:DaneAutoryzujace>";
        case stMPO_EDEK:
            out = "<podpis:DaneAutoryzujaceVAP xmlns:podpis=\"" + ns + "\">";
            elements("podpis:", "NumerIdentyfikacyjny,PodstawaObliczeniaPodatku,KwotaPodatku");
            return out + "</podpis:DaneAutoryzujaceVAP>";
        default:
            out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PodpisDaneAutoryzujace xmlns=\"" +
                  ns + "\" xmlns:etd=\"" + std::string(kTypeDefinitionsNamespace) +
                  "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
            elements("", "PESEL,NIP,Nazwisko,ImiePierwsze,DataUrodzenia,Kwota");
            return out +
                   "<FunkcjaSkrotu>MD5</FunkcjaSkrotu><SkrotDokumentu></SkrotDokumentu>"
                   "<Dokument></Dokument></PodpisDaneAutoryzujace>";
    }
}

// Writes the value after the element's first start tag, or removes the element when empty.
void SetElement(std::string& block, const std::string& name, const std::string& value) {
    // The leading "<" belongs to the search text, so looking for "Dokument" does not stop inside
    // "SkrotDokumentu". A name the template lacks leaves the block unchanged.
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t at = block.find(open);
    if (at == std::string::npos) return;
    if (!value.empty()) {
        block.insert(at + open.size(), value);
        return;
    }
    const size_t end = block.find(close, at);
    if (end != std::string::npos) block.erase(at, end + close.size() - at);
}

// Reads a decimal number as the whole text: blanks, sign, digits, "." fraction, exponent.
bool ReadDecimal(const std::string& text, double& value) {
    // The grammar is checked by hand because strtod alone would also accept hexadecimal, "inf" and
    // "nan", and would stop quietly at trailing text. Here "1." and ".5" pass, while ".", "1e" and
    // "12 " with a trailing blank fail.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expStart = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j == expStart) return false;
        i = j;
    }
    if (i != text.size()) return false;
    value = std::strtod(text.c_str() + start, nullptr);
    // Well-formed text can still overflow: "1e999" becomes infinity and is refused.
    return std::isfinite(value);
}

}  // namespace

std::string FormatDecimalText(const std::string& Value, int Decimals) {
    double value = 0;
    if (!ReadDecimal(Value, value)) return Value;
    // Rounding comes before printing because printf may round an exact half to the even digit:
    // "2.5" must give "3", not "2".
    if (Decimals == 0) value = std::round(value);  // halves away from zero
    // The first call only measures the length. The buffer then gets one more byte for the
    // terminating zero, which the resize drops again.
    const int n = std::snprintf(nullptr, 0, "%.*f", Decimals, value);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", Decimals, value);
    out.resize(static_cast<size_t>(n));
    // Rounding "-0.4" to no decimals prints "-0", so the sign is removed here.
    return out == "-0" ? "0" : out;
}

// The two name lists run in parallel: the old name is the key in Fields, the actual name at the
// same position is the element to fill. An empty value removes its element from the block.
std::string FillAuthorizationBlock(TSignatureType Type, const platform::StringList& Fields) {
    std::string block = Template(Type);
    const std::vector<std::string> old = SplitNames(SignatureFieldsNames[Type].old);
    const std::vector<std::string> actual = SplitNames(SignatureFieldsNames[Type].actual);
    const bool vap = Type == stMPO_EDEK;
    std::string pesel;
    for (size_t i = 0; i < old.size() && i < actual.size(); ++i) {
        std::string value = Fields.Values(old[i]);
        const std::string& name = actual[i];
        // Drops the namespace prefix. Without a colon, npos + 1 wraps to 0 and the whole name is
        // kept.
        const std::string bare = name.substr(name.find(':') + 1);
        if (!vap) {
            if (bare == "PESEL") pesel = value;
            // Only one identifier may remain, and PESEL wins. This works only while PESEL stands
            // before NIP in the name list, since its value is remembered as the loop passes it.
            if (bare == "NIP" && !pesel.empty()) value.clear();
            // A missing amount is written as "0.00", so this element is not removed, unlike the
            // two amounts of the other branch, which vanish when empty.
            if (bare == "Kwota") value = FormatDecimalText(value.empty() ? "0" : value, 2);
        } else if (bare == "PodstawaObliczeniaPodatku" || bare == "KwotaPodatku") {
            value = FormatDecimalText(value, 0);
        }
        SetElement(block, name, value);
    }
    return block;
}

std::string DeklaracjaClosingTag(std::string_view XML) {
    // The search runs on an upper-cased copy to ignore case, but the pieces are cut from the
    // original text so the tag keeps its spelling. The positions fit both only if upper-casing
    // keeps byte lengths.
    const std::string upper = platform::UpperCase(XML);
    size_t at = upper.find("DEKLARACJA ");
    if (at == std::string::npos) at = upper.find("DEKLARACJA>");
    if (at == std::string::npos) return {};
    const size_t lt = XML.rfind('<', at);
    if (lt == std::string_view::npos) return {};
    // The text between "<" and the match is the prefix, "tns:" for "<tns:Deklaracja ", and 10 is
    // the length of "Deklaracja".
    return "</" + std::string(XML.substr(lt + 1, at - lt - 1)) + std::string(XML.substr(at, 10)) +
           ">";
}

std::string AuthorizationWrapper(const std::string& Declaration, bool Zip,
                                 const platform::StringList& Fields) {
    // A declaration that brings its own XML declaration keeps it, so the document never
    // carries two.
    const bool hasDeclaration =
        Declaration.rfind("<?xml", 0) == 0 || Declaration.rfind("\xEF\xBB\xBF<?xml", 0) == 0;
    const std::string document =
        hasDeclaration ? Declaration : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Declaration;
    // Digest and content must come from the same bytes: the archive when zipped, otherwise the
    // document including any XML declaration added above.
    const std::string bytes = Zip ? ZipXML(document) : document;
    std::string wrapper = FillAuthorizationBlock(Zip ? stPITZ_UBD : stPIT_UBD, Fields);
    SetElement(wrapper, "SkrotDokumentu", MD5Hex(bytes));
    SetElement(wrapper, "Dokument", EncodeBase64Lines(bytes));
    return wrapper;
}

}  // namespace qo::edeklaracje
