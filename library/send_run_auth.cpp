// The signing mode of a declaration: the host's authorization data completed from the
// builder's export values, the signing-mode choice, and the authorization-data block.
#include "formmodel/builder/export_values.h"
#include "formmodel/xml_text_helpers.h"
#include "lib/report.h"
#include "lib/str_replace.h"
#include "library/send_run.h"
#include "platform/float_format.h"
#include "platform/text_trim.h"

namespace qo::library {

using formmodel::TFormulData;

namespace {

// The form model's fixed formats: dates "yyyy-MM-dd", decimal point ".".
platform::FormatSettings XmlFormat() {
    // Works on a copy of the default settings, so the user's regional separators cannot get into
    // the values. AppendAuthorizationData parses with this same format, which keeps writing and
    // reading in agreement.
    platform::FormatSettings f = platform::DefaultFormatSettings();
    f.DateSeparator = '-';
    f.ShortDateFormat = "yyyy-MM-dd";
    f.DecimalSeparator = '.';
    f.ThousandSeparator.clear();
    return f;
}

// An amount with two decimals and a point.
std::string AmountText(platform::Currency amount) {
    // Scaled counts ten-thousandths: 12345000 divided by 10000 is 1234.5 and gives "1234.50".
    return platform::FormatFloat("0.00", static_cast<double>(amount.Scaled) / 10000.0, XmlFormat());
}

// A value that is absent, empty or null comes back as empty text alike, so callers need only one
// test.
std::string ExportText(formmodel::TVariantList& values, std::string_view name) {
    platform::Variant v;
    if (values.GetVariantByName(name, v) != formmodel::TVLStatus::svl_OK) return {};
    if (v.IsEmpty() || v.IsNull()) return {};
    return v.ToString();
}

// Replaces the entry where it stands or adds it at the end, so a name does not appear twice.
void SetAuthValue(platform::StringList& auth, const char* name, const std::string& v) {
    const int i = auth.IndexOfName(name);
    if (i >= 0)
        auth.SetValueFromIndex(i, v);
    else
        auth.Add(std::string(name) + "=" + v);
}

// An identifier as the block takes it: digits without hyphens.
std::string IdentifierText(const std::string& v) {
    // For example, " 123-456-78-90 " becomes "1234567890". Nothing here checks that only digits
    // are left.
    return formmodel::NormalizeWhiteSpace(platform::Trim(lib::ReplaceAll(v, "-", "")), true);
}

}  // namespace

platform::StringList SendRun::AuthorizationList(TFormulData* Form) {
    formmodel::TVariantList& exports = FDataXSDXML->ExportValues();
    platform::StringList auth;
    auth.SetDelimiter(',');
    auth.SetQuoteChar('"');
    auth.SetStrictDelimiter(true);
    auth.SetDelimitedText(FExtAuthenticationData);
    // The host's data comes in two shapes: one list with the amount in it, or one entry per form
    // ID whose value is itself such a list. For a form F1, the quoted item
    // "F1=NIP=1234567890,KWOTAPOP=100.00" is one entry at first and is split here into two. A form
    // with no entry leaves the list empty, to be filled from the export values.
    if (auth.IndexOfName("KWOTAPOP") < 0) auth.SetDelimitedText(auth.Values(Form->ID()));
    auto value = [&](const char* name) { return auth.Values(name); };
    // The pair is filled only when both are missing. One identifier given by the host is enough,
    // and the other is then not brought in from the export values.
    if (value("NIP").empty() && value("PESEL").empty()) {
        SetAuthValue(auth, "NIP", ExportText(exports, "NIP"));
        SetAuthValue(auth, "PESEL", ExportText(exports, "PESEL"));
    }
    if (value("NAZWISKO").empty()) SetAuthValue(auth, "NAZWISKO", ExportText(exports, "NAZWISKO"));
    if (value("IMIE1").empty()) SetAuthValue(auth, "IMIE1", ExportText(exports, "IMIE1"));
    if (value("DATAUR").empty()) {
        platform::Variant v;
        if (exports.GetVariantByName("DATAUR", v) == formmodel::TVLStatus::svl_OK && !v.IsEmpty() &&
            !v.IsNull())
            SetAuthValue(auth, "DATAUR", platform::FormatDateTime("yyyy-mm-dd", v.ToDate()));
    }
    // This is day zero of the platform's date type, so it means that no birth date was set; the
    // entry is removed so that it counts as missing.
    if (value("DATAUR") == "1899-12-30") auth.Delete(auth.IndexOfName("DATAUR"));
    // The description and the joint-settlement mark are overwritten in every case, whatever the
    // host supplied.
    SetAuthValue(auth, "OPIS", ExportText(exports, "OPISBEZPODPISU"));
    const bool wspolne =
        OnGetSposobOpodatkowania && OnGetSposobOpodatkowania(Form) == so_wspolneMalzonkow;
    SetAuthValue(auth, "CZYWSPOLNEZEZNANIE", wspolne ? "-1" : "0");
    // Done last, so values from the host and from the export values are cleaned in the same way.
    for (const char* name : {"NIP", "PESEL"}) SetAuthValue(auth, name, IdentifierText(value(name)));
    for (const char* name : {"NAZWISKO", "IMIE1"})
        SetAuthValue(auth, name, formmodel::NormalizeWhiteSpace(platform::Trim(value(name)), true));
    return auth;
}

// The callers must have put the amount into auth beforehand. The signature block goes to the XML,
// the user text and the block list together, so D must already hold the generated declaration.
void SendRun::AppendAuthorizationData(const platform::StringList& auth, TDeclaration& D) {
    formmodel::TExportValuesRec rec(FDataXSDXML.get());
    rec.SetIMIE(platform::Trim(auth.Values("IMIE1")));
    rec.SetNAZWISKO(platform::Trim(auth.Values("NAZWISKO")));
    platform::TDateTime born = 0;
    const platform::FormatSettings xmlFormat = XmlFormat();
    // The birth date is set only when the text can be read as yyyy-MM-dd; otherwise the field of
    // the record is left alone.
    if (platform::TryStrToDate(auth.Values("DATAUR"), born, xmlFormat)) rec.SetDATAUR(born);
    rec.SetNIP(platform::Trim(auth.Values("NIP")));
    rec.SetPESEL(platform::Trim(auth.Values("PESEL")));
    platform::Currency amount{};
    platform::TryStrToCurr(auth.Values("KWOTAPOP"), amount, xmlFormat);
    rec.SetKwotaPOP(amount);
    FDataXSDXML->AppendPodpis(&rec, D.XMLList, D.UserXMLList, D.BlockList);
}

TSigningChoice SendRun::AskSigningMode(TFormulData* Form, const platform::StringList& auth,
                                       platform::Currency& Kwota, platform::TDateTime& DataUr) {
    const TSigningChoice choice = FPerson.ChooseSigningMode(
        auth.Text(), ExportText(FDataXSDXML->ExportValues(), "OPISBEZPODPISU"),
        OnGetSposobOpodatkowania && OnGetSposobOpodatkowania(Form) == so_wspolneMalzonkow, Kwota,
        DataUr);
    // Cancelling is reported here, so callers only have to stop. They use the amount and the date
    // only after the Authorization answer.
    if (choice == TSigningChoice::Cancelled) ReportUserBreak(Form);
    return choice;
}

// Returns false only when the person cancels. True means the run goes on, either with an
// authorization block added or with D unchanged for an ordinary signature.
bool SendRun::ChooseSigningMode(TFormulData* Form, TDeclaration& D) {
    formmodel::TVariantList& exports = FDataXSDXML->ExportValues();
    if (!FUseAuthenticationData || !exports.IsKey("JESTBEZPODPISU")) return true;
    platform::StringList auth = AuthorizationList(Form);
    // An amount from the host already settles the choice, so no dialog is shown.
    if (!auth.Values("KWOTAPOP").empty()) {
        AppendAuthorizationData(auth, D);
        return true;
    }
    platform::Currency kwota{};
    platform::TDateTime born = 0;
    switch (AskSigningMode(Form, auth, kwota, born)) {
        case TSigningChoice::Cancelled:
            return false;
        case TSigningChoice::Signature:
            return true;
        case TSigningChoice::Authorization:
            break;
    }
    // The amount goes into the builder's export values as well as into auth. The identifiers and
    // names below are then read from the export values again and replace those AuthorizationList
    // had collected.
    exports.SetVariantByName("KWOTAPOP", platform::Variant(kwota));
    // The identifiers lose their hyphens here too: the block takes digits only.
    for (const char* name : {"NIP", "PESEL"})
        SetAuthValue(auth, name, IdentifierText(ExportText(exports, name)));
    for (const char* name : {"NAZWISKO", "IMIE1"})
        SetAuthValue(auth, name, formmodel::NormalizeWhiteSpace(ExportText(exports, name), true));
    SetAuthValue(auth, "DATAUR", platform::FormatDateTime("yyyy-mm-dd", born));
    SetAuthValue(auth, "KWOTAPOP", AmountText(kwota));
    AppendAuthorizationData(auth, D);
    return true;
}

// Asks at most once for the same person in a run: amounts and birth dates are kept in Remembered
// under the identifiers and reused for later forms.
bool SendRun::SeveralAuthorization(TFormulData* Form, TDeclaration& D,
                                   platform::StringList& Remembered, bool& SignatureChosen) {
    platform::StringList auth = AuthorizationList(Form);
    const std::string nip = auth.Values("NIP");
    const std::string pesel = auth.Values("PESEL");
    auto remember = [&](const std::string& amount, const std::string& born) {
        // Stored under both identifiers, so a later form that carries only one of them still finds
        // the data. For NIP 111 the entries are "111=100.00" and "111_DATAUR=1980-05-01".
        for (const std::string& key : {nip, pesel}) {
            if (key.empty()) continue;
            Remembered.SetValue(key, amount);
            if (!born.empty()) Remembered.SetValue(key + "_DATAUR", born);
        }
    };
    auto recall = [&](const std::string& suffix) {
        // The NIP is tried first, and the PESEL only when that gives nothing.
        std::string v = nip.empty() ? std::string() : Remembered.Values(nip + suffix);
        if (v.empty() && !pesel.empty()) v = Remembered.Values(pesel + suffix);
        return v;
    };
    if (!auth.Values("KWOTAPOP").empty()) {
        AppendAuthorizationData(auth, D);
        // No birth date is passed, so one remembered earlier for this person is left in place.
        remember(auth.Values("KWOTAPOP"), "");
        return true;
    }
    const std::string amount = recall("");
    // A remembered date only fills a gap. It is put in before the amount is used, because the
    // block may be built right below, and the dialog gets it too.
    if (auth.Values("DATAUR").empty()) {
        const std::string born = recall("_DATAUR");
        if (!born.empty()) SetAuthValue(auth, "DATAUR", born);
    }
    if (!amount.empty()) {
        SetAuthValue(auth, "KWOTAPOP", amount);
        AppendAuthorizationData(auth, D);
        return true;
    }
    platform::Currency kwota{};
    platform::TDateTime bornDate = 0;
    switch (AskSigningMode(Form, auth, kwota, bornDate)) {
        case TSigningChoice::Cancelled:
            lib::ShowRaport();
            return false;
        case TSigningChoice::Signature:
            // Blocks gathered so far in this declaration are dropped, and the flag tells the
            // caller that a signature was chosen.
            D.BlockList.Clear();
            SignatureChosen = true;
            return true;
        case TSigningChoice::Authorization:
            break;
    }
    // Kept as text in the same form as the host's amounts, so a recalled value can go straight
    // back into auth.
    const std::string amountText = AmountText(kwota);
    const std::string born = platform::FormatDateTime("yyyy-mm-dd", bornDate);
    SetAuthValue(auth, "KWOTAPOP", amountText);
    SetAuthValue(auth, "DATAUR", born);
    AppendAuthorizationData(auth, D);
    remember(amountText, born);
    return true;
}

}  // namespace qo::library
