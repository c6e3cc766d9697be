// How the builder answers the model's value and condition requests: field references,
// literals and scripts of the definition.
#include <algorithm>
#include <stdexcept>

#include "formmodel/builder/declaration_builder.h"
#include "lib/str_replace.h"
#include "platform/float_format.h"
#include "platform/int_format.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;

namespace {

// The type name a value script's header uses.
std::string ScriptTypeName(std::uint16_t type) {
    switch (type) {
        case platform::varSmallint:
            return "Smallint";
        case platform::varInteger:
            return "Integer";
        case platform::varSingle:
            return "Single";
        case platform::varDouble:
            return "Double";
        case platform::varCurrency:
            return "Currency";
        case platform::varDate:
            return "Date";
        case platform::varOleStr:
            return "OleStr";
        case platform::varBoolean:
            return "Boolean";
        case platform::varShortInt:
            return "ShortInt";
        case platform::varByte:
            return "Byte";
        case platform::varWord:
            return "Word";
        case platform::varLongWord:
            return "LongWord";
        case platform::varInt64:
            return "Int64";
        case platform::varString:
            return "String";
        default:
            // Types without a case here take the platform's own name for them.
            return platform::VarTypeName(type);
    }
}

// What a field reference gives for an empty field.
Variant EmptyFieldValue(std::uint16_t type) {
    switch (type) {
        case platform::varInteger:
        case platform::varSingle:
        case platform::varDouble:
        case platform::varCurrency:
        case platform::varInt64:
            // A 32-bit zero stands for all the numeric types listed above it, so the variant's
            // type need not equal the requested one.
            return Variant(std::int32_t{0});
        case platform::varSmallint:
        case platform::varDate:
        case platform::varBoolean:
        case platform::varShortInt:
        case platform::varByte:
        case platform::varWord:
        case platform::varLongWord:
            return Variant::Null();
        default:
            return Variant(std::string());
    }
}

// Whether a script's converted result makes the occurrence used.
bool UseAfterScript(std::uint16_t type, const Variant& value) {
    switch (type) {
        case platform::varInteger:
        case platform::varSingle:
        case platform::varDouble:
        case platform::varCurrency:
        case platform::varDate:
        case platform::varShortInt:
        case platform::varByte:
        case platform::varWord:
        case platform::varInt64:
            // Zero counts as nothing to write, so a script result of 0 leaves the occurrence
            // unused.
            return value.ToDouble() != 0;
        case platform::varOleStr:
        case platform::varString:
            return !platform::VarToStr(value).empty();
        default:
            // Types not listed above, such as Boolean, are used whatever their value, so False is
            // still written.
            return true;
    }
}

// Expects trimmed, upper-cased text. A script that opens with a var section brings its own begin
// and end, so callers must not wrap it.
bool StartsWithVar(const std::string& up) {
    return up.rfind("VAR ", 0) == 0 || up.rfind("VAR\n", 0) == 0 || up.rfind("VAR\r", 0) == 0;
}

}  // namespace

// Builds a function Main around the script, runs it and returns the body as it was run, for use in
// an error block. With Wrap, "1+2" for varDouble becomes "function Main:Double;", "begin",
// "Result:=1+2", "end;".
std::string TDataXSDXML::RunScriptForType(const std::string& Body, std::uint16_t ATypeVar,
                                          bool Wrap, Variant& Result) {
    std::string body = Body;
    const std::string up = platform::AnsiUpperCase(Trim(Body));
    // A body that already assigns Result somewhere is left as it is; these two spellings are the
    // ones recognised, in any letter case.
    if (Wrap && up.find("RESULT:=") == std::string::npos &&
        up.find("RESULT :=") == std::string::npos)
        body = "Result:=" + Body;
    platform::StringList& pas = FPasInterpreter->Pas();
    pas.Clear();
    pas.Add("function Main:" + ScriptTypeName(ATypeVar) + ";");
    if (Wrap) pas.Add("begin");
    pas.Add(body);
    if (Wrap) pas.Add("end;");
    FPasInterpreter->SetModified(true);
    FPasInterpreter->Run("Main", Result);
    return body;
}

void TDataXSDXML::AddScriptErrorBlock(const std::string& FirstLine, const std::string& Body) {
    platform::StringList& errors = FPasInterpreter->Errors();
    if (errors.Empty()) return;
    platform::StringList block;
    block.Add(FirstLine);
    block.AddStrings(errors);
    block.Add("Ciało funkcji:");
    block.Add(Body);
    block.Add("[Koniec - błędy interpretera skryptu]");
    // The complete block is compared, so a definition that fails in the same way for many items is
    // listed once.
    if (FListaBledowXML.Text().find(block.Text()) == std::string::npos)
        FListaBledowXML.AddStrings(block);
    // Emptied even when the block was a duplicate, otherwise these errors would be reported again
    // under the next script.
    errors.Clear();
}

// Reads the field either as its original value or as its visible text, depending on FIsOrgValue.
// AUse is settled first and does not depend on which value is returned later. Form must not be
// null; DoGetValue checks that before calling.
Variant TDataXSDXML::ReadFieldValue(TFormulData* Form, const std::string& Number,
                                    std::uint16_t ATypeVar, bool& AUse) {
    TFormulField& field = Form->GetField_(Number, "");
    try {
        if (FIsOrgValue)
            AUse = !field.AsString().empty();
        else
            AUse = field.ExistValueVisible() && !field.ValueVisible().empty();
    } catch (const std::exception&) {
        // A field that raises while being tested counts as unused; the exception goes no further.
        AUse = false;
    }
    // In test mode the value is replaced by the field's symbol followed by its linked symbols:
    // symbol "A" with links "B,C" gives "A B C". AUse still reflects the real content.
    if (FTESTXML) {
        std::string result = field.Symbol();
        platform::StringList links;
        links.SetCommaText(field.LinkSymbols());
        for (int i = 0; i < links.Count(); ++i) result += " " + links[i];
        return Variant(result);
    }
    const std::string s = FIsOrgValue                 ? field.AsString()
                          : field.ExistValueVisible() ? field.ValueVisible()
                                                      : std::string();
    if (s.empty()) return EmptyFieldValue(ATypeVar);
    // Conversion to the requested type happens for original values alone; visible text is returned
    // as text whatever ATypeVar says. The narrower integer types are cast from AsNumber without a
    // range check.
    if (FIsOrgValue) {
        switch (ATypeVar) {
            case platform::varSmallint:
                return Variant::FromSmallint(static_cast<std::int16_t>(field.AsNumber()));
            case platform::varInteger:
                return Variant(static_cast<std::int32_t>(field.AsNumber()));
            case platform::varSingle:
                return Variant::FromSingle(static_cast<float>(field.AsFloat()));
            case platform::varDouble:
                return Variant(field.AsFloat());
            case platform::varCurrency:
                return Variant(field.AsCurrency());
            case platform::varDate:
                return Variant::FromDate(field.AsDate());
            case platform::varBoolean:
                return Variant(field.AsBoolean());
            case platform::varShortInt:
                return Variant::FromShortInt(static_cast<std::int8_t>(field.AsNumber()));
            case platform::varByte:
                return Variant::FromByte(static_cast<std::uint8_t>(field.AsNumber()));
            case platform::varWord:
                return Variant::FromWord(static_cast<std::uint16_t>(field.AsNumber()));
            case platform::varLongWord:
                return Variant::FromLongWord(static_cast<std::uint32_t>(field.AsNumber()));
            case platform::varInt64:
                return Variant(field.AsNumber());
            default:
                break;
        }
    }
    // Line breaks and no-break spaces become ordinary blanks, so the text ends up on one line
    // where breaks are CR LF.
    std::string text = lib::ReplaceAll(lib::ReplaceAll(s, "\r\n", " "), "\u00A0", " ");
    // FNoUpperCase overrides both the form's setting and the global one.
    if ((Form->UpperCaseDoc() || FUpperCaseAll) && !FNoUpperCase)
        text = platform::AnsiUpperCase(text);
    return Variant(text);
}

// Tries the forms of a definition from simplest to most general: "-", field reference, quoted
// text, number, and finally a script. The order matters, because the first character decides the
// branch and what no branch accepts is run as a script.
void TDataXSDXML::DoGetValue(TXSDClass* Sender, const std::string& AValueDef,
                             std::uint16_t ATypeVar, int AItemIndex, bool& AUse, Variant& AValue) {
    // The branches for "-" and literals return without touching AUse, so they rely on this
    // default.
    AUse = true;
    FCurrentIndex = AItemIndex;
    FPasInterpreter->Pas().Clear();
    const std::string def = Trim(AValueDef);
    std::string up = platform::AnsiUpperCase(def);
    if (FCurrentFormulDataXML && Sender) FCurrentXSDClass = Sender;
    // With no definition the field is taken from the element's title: "P_S12" and "P_12" both
    // become "P12". The three-letter prefixes are tested first, since "P_" would match them too.
    if (up.empty() && Sender) {
        const std::string& title = Sender->Title();
        if (title.rfind("P_S", 0) == 0 || title.rfind("P_C", 0) == 0)
            up = "P" + title.substr(3);
        else if (title.rfind("P_", 0) == 0)
            up = "P" + title.substr(2);
    }
    if (up == "-") {
        AValue = Variant(std::string());
        return;
    }
    const char c1 = up.empty() ? '\0' : up[0];
    const char c2 = up.size() < 2 ? '\0' : up[1];
    // Everything after the P is taken as the field number, so an expression that begins with a
    // field reference does not reach the script branch.
    if (c1 == 'P' && c2 >= '0' && c2 <= '9') {
        if (!FCurrentFormulDataXML)
            AUse = false;
        else
            AValue = ReadFieldValue(FCurrentFormulDataXML, up.substr(1), ATypeVar, AUse);
        return;
    }
    if (c1 == '"') {
        // Taken from def, not from the upper-cased copy, to keep the letter case. The closing
        // quote is optional.
        std::string text = def.substr(1);
        if (!text.empty() && text.back() == '"') text.pop_back();
        AValue = Variant(text);
        return;
    }
    if (c1 >= '0' && c1 <= '9') {
        // A point selects a floating-point number, otherwise a 64-bit integer is tried, regardless
        // of ATypeVar. Text that does not parse, such as "2*3", falls through to the script.
        if (def.find('.') != std::string::npos) {
            double number = 0;
            if (platform::TryStrToFloat(def, number)) {
                AValue = Variant(number);
                return;
            }
        } else {
            std::int64_t number = 0;
            if (platform::TryStrToInt64(def, number)) {
                AValue = Variant(number);
                return;
            }
        }
    }
    // Reached with an empty def when the title gave no field reference, for example "P_X". AValue
    // is left as the caller passed it and AUse stays true.
    if (up.empty() || def.empty()) return;

    // Both flags are read after the run, so leftovers from an earlier definition must be cleared
    // first.
    FNULLResult = false;
    FHideResult = false;
    Variant result;
    const std::string body = RunScriptForType(def, ATypeVar, !StartsWithVar(up), result);
    try {
        // A Null (Dzien of a field whose date is not positive, for one) follows the Variant
        // rules: assigned to a typed Result it raises inside the run, which leaves an error
        // block and an unassigned result (0, not used); a Variant element keeps the Null.
        AValue = result.AsType(ATypeVar);
    } catch (const std::exception&) {
        // The interpreter's messages are saved before rethrowing, because the call at the end of
        // the method is skipped.
        AUse = false;
        AddScriptErrorBlock("[Błędy interpretera skryptu w GetValue]", body);
        throw;
    }
    // A Null result is still used, while a hidden one is not; when both flags are set, Null wins.
    // Otherwise the converted value decides.
    if (FNULLResult) {
        AUse = true;
        AValue = Variant::Null();
    } else if (FHideResult) {
        AUse = false;
        AValue = Variant::Null();
    } else {
        AUse = UseAfterScript(ATypeVar, AValue);
    }
    AddScriptErrorBlock("[Błędy interpretera skryptu w GetValue]", body);
}

// Evaluates a condition against the main form, whatever form is current, and then puts the
// previous form back.
void TDataXSDXML::DoGetCondition(TXSDClass* Sender, const std::string& ACondition, int AItemIndex,
                                 bool& AUse) {
    FPasInterpreter->Pas().Clear();
    FCurrentIndex = AItemIndex;
    FCurrentXSDClass = Sender;
    // NextForm may set this flag before the method ends; the form it selected then stays current.
    FResetCurrentFormulData = false;
    TFormulData* remembered = FCurrentFormulDataXML;
    FCurrentFormulDataXML = FMainFormulDataToXML;
    // Runs on every way out, including the early returns and the rethrow below, so the current
    // form and class cannot be left pointing at this condition's context.
    struct Restore {
        TDataXSDXML& self;
        TFormulData* form;
        ~Restore() {
            if (!self.FResetCurrentFormulData) self.FCurrentFormulDataXML = form;
            self.FCurrentXSDClass = nullptr;
        }
    } restore{*this, remembered};

    const std::string up = platform::AnsiUpperCase(Trim(ACondition));
    // No condition means the element is used.
    if (up.empty()) {
        AUse = true;
        return;
    }
    // The first character alone decides, so a condition starting with 0 or 1 is not passed to the
    // interpreter: "10" counts as true.
    if (up[0] == '0' || up[0] == '1') {
        AUse = up[0] == '1';
        return;
    }
    Variant result;
    // Follows the wrapping rules of RunScriptForType, but with a fixed boolean header.
    const bool wrap = !StartsWithVar(up);
    std::string body = ACondition;
    if (wrap && up.find("RESULT:=") == std::string::npos &&
        up.find("RESULT :=") == std::string::npos)
        body = "Result:=" + ACondition;
    platform::StringList& pas = FPasInterpreter->Pas();
    pas.Clear();
    pas.Add("function Main:boolean;");
    if (wrap) pas.Add("begin");
    pas.Add(body);
    if (wrap) pas.Add("end;");
    FPasInterpreter->SetModified(true);
    FPasInterpreter->Run("Main", result);
    try {
        // A script that leaves no result counts as false.
        AUse = result.IsEmpty() ? false : result.ToBool();
    } catch (const std::exception&) {
        AddScriptErrorBlock("[Błędy interpretera skryptu w GetCondition]", up);
        throw;
    }
    AddScriptErrorBlock("[Błędy interpretera skryptu w GetCondition]", up);
}

// Checks the main form's alias and project symbol, ignoring case, before asking for a sub-form. An
// unknown alias, or no main form at all, gives null, or an exception when Raise is set.
TFormulData* TDataXSDXML::FormByAlias(const std::string& Alias, bool Raise) const {
    TFormulData* main = FMainFormulDataToXML;
    TFormulData* form = nullptr;
    if (main) {
        if (platform::SameText(Alias, main->AliasSymbol()) ||
            platform::SameText(Alias, main->ProjectSymbol()))
            form = main;
        else
            form = main->SubDataByAlias(Alias);
    }
    if (!form && Raise) throw std::runtime_error("Nieznany alias formularza: " + Alias);
    return form;
}

bool TDataXSDXML::NextForm() {
    if (!OnGetNextForm) return false;
    const TGetNextFormResult answer = OnGetNextForm(this, FMainFormulDataToXML);
    // Any other answer ends the iteration and leaves the current form unchanged.
    if (answer != gnfr_AddFirst && answer != gnfr_AddNext) return false;
    // The main form is read after the handler has returned, so a change the handler made to it is
    // picked up here.
    FCurrentFormulDataXML = FMainFormulDataToXML;
    // Tells DoGetCondition not to restore the remembered form. After gnfr_AddFirst the flag is not
    // set here, so a condition in progress still restores it.
    if (answer == gnfr_AddNext) FResetCurrentFormulData = true;
    return true;
}

}  // namespace qo::formmodel
