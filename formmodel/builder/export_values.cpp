/*
 * Turns a form's authorization data into the XML block that goes just before the declaration's
 * closing tag, and reports whether the form may be sent without a signature. Scripts leave their
 * results in the builder's export values. The record's getters read them by name,
 * AuthorizationBlock formats them, and AppendPodpis places the text in both copies of the
 * declaration. The export values must therefore be filled before the block is built. Without a
 * builder the record simply serves its own fields.
 */
#include "formmodel/builder/export_values.h"

#include <cassert>
#include <cstdlib>
#include <stdexcept>

#include "formmodel/builder/declaration_builder.h"
#include "formmodel/xml_text_helpers.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;

// With a builder, Field is only a copy: each read overwrites it with the current export value, so
// a change made by a script shows up on the next call. Without one, Field is the sole storage.
std::string TExportValuesRec::ReadText(const char* Name, std::string& Field) {
    if (DataXSDXML) {
        Variant value;
        DataXSDXML->ExportValues().GetVariantByName(Name, value);
        Field = platform::VarToStr(value);
    }
    return Field;
}

void TExportValuesRec::WriteText(const char* Name, std::string& Field, const std::string& Value) {
    Field = Value;
    if (DataXSDXML) DataXSDXML->ExportValues().Add(Name, Variant(Value));
}

std::string TExportValuesRec::OPISDlaUzytkownika() {
    return ReadText("OPISBEZPODPISU", FOPISDlaUzytkownika);
}
void TExportValuesRec::SetOPISDlaUzytkownika(const std::string& Value) {
    WriteText("OPISBEZPODPISU", FOPISDlaUzytkownika, Value);
}
std::string TExportValuesRec::NIP() { return ReadText("NIP", FNIP); }
void TExportValuesRec::SetNIP(const std::string& Value) { WriteText("NIP", FNIP, Value); }
std::string TExportValuesRec::PESEL() { return ReadText("PESEL", FPESEL); }
void TExportValuesRec::SetPESEL(const std::string& Value) { WriteText("PESEL", FPESEL, Value); }
std::string TExportValuesRec::IMIE() { return ReadText("IMIE", FIMIE); }
void TExportValuesRec::SetIMIE(const std::string& Value) { WriteText("IMIE", FIMIE, Value); }
std::string TExportValuesRec::NAZWISKO() { return ReadText("NAZWISKO", FNAZWISKO); }
void TExportValuesRec::SetNAZWISKO(const std::string& Value) {
    WriteText("NAZWISKO", FNAZWISKO, Value);
}

// An empty or null export value reads as a zero amount and is not passed to the currency
// conversion; DATAUR treats a missing date the same way, as 0.
platform::Currency TExportValuesRec::KwotaPOP() {
    if (DataXSDXML) {
        Variant value;
        DataXSDXML->ExportValues().GetVariantByName("KWOTAPOP", value);
        FKwotaPOP = value.IsEmptyOrNull() ? platform::Currency{} : value.ToCurrency();
    }
    return FKwotaPOP;
}
void TExportValuesRec::SetKwotaPOP(platform::Currency Value) {
    FKwotaPOP = Value;
    if (DataXSDXML) DataXSDXML->ExportValues().Add("KWOTAPOP", Variant(Value));
}

platform::TDateTime TExportValuesRec::DATAUR() {
    if (DataXSDXML) {
        Variant value;
        DataXSDXML->ExportValues().GetVariantByName("DATAUR", value);
        FDATAUR = value.IsEmptyOrNull() ? 0 : value.ToDate();
    }
    return FDATAUR;
}
void TExportValuesRec::SetDATAUR(platform::TDateTime Value) {
    FDATAUR = Value;
    if (DataXSDXML) DataXSDXML->ExportValues().Add("DATAUR", Variant::FromDate(Value));
}

namespace {

// Escaping comes last, so that trimming and whitespace clean-up work on the raw characters and not
// on entities.
std::string TextValue(std::string_view text) {
    return EscapeXMLText(NormalizeWhiteSpace(Trim(text), true));
}

// Two decimals, "." and no thousands separator, halves away from zero.
std::string Amount(platform::Currency value) {
    // Scaled counts ten-thousandths, so 12.345 is 123450; adding 50 and dividing by 100 gives 1235
    // cents, written "12.35".
    std::int64_t scaled = value.Scaled;
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value defined, where -scaled would
    // overflow.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    const std::uint64_t cents = (magnitude + 50) / 100;
    std::string fraction = std::to_string(cents % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    // The minus depends on the rounded cents, so -0.0049 comes out as "0.00" and not "-0.00".
    return (negative && cents ? "-" : "") + std::to_string(cents / 100) + "." + fraction;
}

// Each pass drops one blank and searches again, so runs of blanks beside a hyphen vanish too: "A
// - B" becomes "A-B".
std::string JoinHyphens(std::string text) {
    for (std::size_t at; (at = text.find(" -")) != std::string::npos;) text.erase(at, 1);
    for (std::size_t at; (at = text.find("- ")) != std::string::npos;) text.erase(at + 1, 1);
    return text;
}

}  // namespace

// A NIP that is not blank wins; PESEL is used only when there is none. The getters refresh the
// record's fields, which is why D is not const.
std::string AuthorizationBlock(TExportValuesRec& D) {
    const std::string nip = Trim(D.NIP());
    const std::string id = nip.empty() ? "<podp:PESEL>" + TextValue(D.PESEL()) + "</podp:PESEL>"
                                       : "<podp:NIP>" + TextValue(nip) + "</podp:NIP>";
    std::string block =
        "<podp:DaneAutoryzujace xmlns:podp=\"" + std::string(kAuthorizationNamespace) + "\">" + id +
        "<podp:ImiePierwsze>" + TextValue(D.IMIE()) + "</podp:ImiePierwsze>" + "<podp:Nazwisko>" +
        TextValue(JoinHyphens(D.NAZWISKO())) + "</podp:Nazwisko>" + "<podp:DataUrodzenia>" +
        EscapeXMLText(platform::FormatDateTime("yyyy-MM-dd", D.DATAUR())) +
        "</podp:DataUrodzenia>" + "<podp:Kwota>" + EscapeXMLText(Amount(D.KwotaPOP())) +
        "</podp:Kwota></podp:DaneAutoryzujace>";
    // With neither identifier present, the empty PESEL element is taken out, leaving a block that
    // starts at the first name.
    const std::string empty = "<podp:PESEL></podp:PESEL>";
    if (const std::size_t at = block.find(empty); at != std::string::npos)
        block.erase(at, empty.size());
    return block;
}

// Relies on the root's closing tag being the last "</" in the text. A self-closing root has no
// such tag, so the text comes back as it was.
std::string InsertBeforeRootClose(const std::string& Xml, const std::string& Block) {
    const std::size_t at = Xml.rfind("</");
    if (at == std::string::npos) return Xml;
    const std::size_t end = Xml.find('>', at);
    if (end == std::string::npos) return Xml;
    // Trimming the name also accepts a tag written as "</Deklaracja >".
    const std::string name = Trim(std::string_view(Xml).substr(at + 2, end - at - 2));
    if (name != "Deklaracja" && name != "tns:Deklaracja") return Xml;
    return Xml.substr(0, at) + Block + Xml.substr(at);
}

// Block receives the text even when both declarations are empty or have another root. An empty
// list stays empty.
void TDataXSDXML::AppendPodpis(TExportValuesRec* DanePodpisu, platform::StringList& XML,
                               platform::StringList& XMLForUser, platform::StringList& Block) {
    if (!DanePodpisu) throw std::logic_error("DanePodpisu=nil");
    const std::string block = AuthorizationBlock(*DanePodpisu);
    Block.SetText(block);
    if (!XML.Empty()) XML.SetText(InsertBeforeRootClose(XML.Text(), block));
    // The user's copy is formatted before the insertion, so the formatter never touches the block
    // and both copies carry identical authorization text.
    if (!XMLForUser.Empty())
        XMLForUser.SetText(
            InsertBeforeRootClose(FormatXMLText(XMLForUser.Text(), false, false, false), block));
}

// Finds the answer by running a full preparation of Form and looking at what its scripts exported.
// This replaces the builder's main form, silent mode and previous export values, and none of them
// is restored afterwards. A failed preparation gives false and an empty description.
bool TDataXSDXML::GetCzyBezPodpisu(TFormulData* Form, std::string& Description, bool Silent) {
    Description.clear();
    bool result = false;
    FMainFormulDataToXML = Form;
    FSilentMode = Silent;
    FExportValues.Clear();
    if (Prepare(true, Silent)) {
        // Either key is enough, and only its presence counts, not its value.
        for (const char* name : {"START", "JESTBEZPODPISU"}) {
            if (!FExportValues.IsKey(name)) continue;
            result = true;
            Variant text;
            FExportValues.GetVariantByName("OPISBEZPODPISU", text);
            Description = platform::VarToStr(text);
        }
    }
    // Only the model is dropped; the export values stay available to the caller after the return.
    FXSDXML.reset();
    return result;
}

}  // namespace qo::formmodel
