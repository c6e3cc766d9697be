/*
 * Turns form data text into a set of linked forms. A load keeps the text as the source and walks
 * its sections twice, first those with an empty MDID, then the others; BuildForm makes a form of
 * each and AddFormulData appends and links it. The set owns its forms, while FByID holds plain
 * pointers to them under the ID they had when added. A link is looked up once, when the attached
 * form arrives, so its main form has to be in the set by then.
 */
#include "formmodel/formset/zestaw_formularzy.h"

#include <algorithm>

#include "formmodel/formset/form_data_text.h"
#include "platform/int_format.h"

namespace qo::formmodel {

namespace {

std::unique_ptr<TFormulData> BuildForm(const TIniSection& section) {
    auto form = std::make_unique<TFormulData>();
    form->SetProjectSymbol(section.ReadString("symbol"));
    form->SetAliasSymbol(section.ReadString("alias"));
    std::string caption = section.ReadString("name");
    // An empty name falls back to the project symbol, so this has to follow SetProjectSymbol.
    form->SetUserShortCaption(caption.empty() ? form->ProjectSymbol() : caption);
    form->SetShortCaption(form->UserShortCaption());
    form->SetID(section.ReadString("ID"));
    form->SetMDID(section.ReadString("MDID"));
    form->SetTypeID(section.ReadString("Type"));
    form->SetDigXName(section.ReadString("DIGXName"));
    form->SetDigXNameZ(section.ReadString("DIGXNameZ"));
    form->SetPackID(section.ReadString("PackID"));
    // Text that is not a number counts as 0, so it leaves the flag off just as a missing "0" or
    // "2" does.
    form->SetKorekta(platform::StrToIntDef(section.ReadString("Korekta"), 0) == 1);

    for (const TIniEntry& entry : section.Entries) {
        if (!IsFieldKey(entry.Name)) continue;
        TFormulField& field = form->AddField(std::string_view(entry.Name).substr(1));
        field.SetDataType(TDataType::dt_Unknown);
        const TFieldValueParts parts = SplitFieldValue(entry.Value);
        if (parts.Value) field.SetAsString(*parts.Value);
        if (parts.Visible) field.SetValueVisible(*parts.Visible);
        // Runs after the value is stored, because the type is inferred from the field's own text.
        field.SetDataType(InferDataType(field.AsString()));
    }
    return form;
}

}  // namespace

void TZestawFormularzy::LoadFromStrings(const platform::StringList& S) { Load(S.Text()); }

void TZestawFormularzy::LoadFromText(std::string_view Text) { Load(NormalizeLineBreaks(Text)); }

void TZestawFormularzy::Load(std::string Source) {
    // A later load replaces this text while the earlier forms stay, so after two loads it covers
    // the second one only.
    FSourceData = std::move(Source);
    // Section by section, twice, rather than every entry of a large text at once.
    for (const bool attached : {false, true}) {
        ForEachIniSection(FSourceData, [&](const TIniSection& section) {
            if (!IsFormSectionName(section.Name)) return;
            // With attached false, a filled MDID gives false == false and the section waits for
            // the second pass.
            if (section.ReadString("MDID").empty() == attached) return;
            AddFormulData(BuildForm(section));
        });
    }
}

void TZestawFormularzy::Clear() {
    // One by one, so that each form going away is dropped from the links of those left.
    while (!FFormuls.empty()) FFormuls.pop_back();
    // The map's pointers refer to forms just destroyed, so it must be emptied before anything
    // looks up an ID.
    FByID.clear();
}

TFormulData* TZestawFormularzy::Items(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FFormuls[Index].get();
}

TFormulData* TZestawFormularzy::GetFormulDataByID(std::string_view AID) const {
    // Scans the forms themselves, since the keys of FByID go out of date when a form's ID changes.
    for (const auto& form : FFormuls) {
        if (form->ID() == AID) return form.get();
    }
    return nullptr;
}

bool TZestawFormularzy::Modified() const {
    return FModified || std::any_of(FFormuls.begin(), FFormuls.end(),
                                    [](const auto& f) { return f->Modified(); });
}

void TZestawFormularzy::SetModified(bool Value) {
    FModified = Value;
    if (Value) return;
    for (const auto& form : FFormuls) form->SetModified(false);
}

int TZestawFormularzy::AddFormulData(std::unique_ptr<TFormulData> AFormulData) {
    if (!AFormulData) return -1;
    TFormulData* added = AFormulData.get();
    FFormuls.push_back(std::move(AFormulData));
    // Forms by identifier in set order, so that linking a large set stays linear.
    FByID[added->ID()].push_back(added);
    if (!added->MDID().empty()) {
        // No match leaves the form unlinked; when several forms share the ID, each of them gets
        // the link.
        const auto it = FByID.find(added->MDID());
        if (it != FByID.end()) {
            const std::vector<TFormulData*> mains = it->second;
            for (TFormulData* form : mains) {
                if (form->ID() != added->MDID()) continue;  // renamed since it was added
                form->AddSubData(added);
                added->AddMainData(form);
            }
        }
    }
    return Count() - 1;
}

}  // namespace qo::formmodel
