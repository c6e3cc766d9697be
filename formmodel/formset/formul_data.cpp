#include "formmodel/formset/formul_data.h"

#include <algorithm>

#include "platform/text_case.h"

namespace qo::formmodel {

TFormulData::~TFormulData() {
    const std::vector<TFormulData*> watchers = std::move(FFreeNotifies);
    for (TFormulData* w : watchers) {
        std::erase(w->FFreeNotifies, this);
        w->Notification(this);
    }
}

TFormulField* TFormulData::GetField(std::string_view ASymbol, std::string_view, bool ACreate) {
    for (TFormulField& field : FFields) {
        if (platform::SameText(field.Symbol(), ASymbol)) return &field;
    }
    if (!ACreate) return nullptr;
    TFormulField& added = AddField(ASymbol);
    FModified = true;
    return &added;
}

TFormulField& TFormulData::GetField_(std::string_view ASymbol, std::string_view ASubSymbol) {
    return *GetField(ASymbol, ASubSymbol, true);
}

platform::Variant TFormulData::GetFieldValue(std::string_view ASymbol,
                                             std::string_view ASubSymbol) {
    if (const TFormulField* field = GetField(ASymbol, ASubSymbol, false)) return field->Value();
    return platform::Variant(std::string());
}

void TFormulData::SetFieldValue(std::string_view ASymbol, std::string_view ASubSymbol,
                                const platform::Variant& Value) {
    GetField_(ASymbol, ASubSymbol).SetValue(Value);
}

TFormulField& TFormulData::AddField(std::string_view ASymbol) {
    TFormulField& field = FFields.emplace_back();
    field.SetSymbol(ASymbol);
    return field;
}

int TFormulData::AddLink(std::vector<LinkItem>& AList, TFormulData* AForm) {
    if (!AForm) return -1;
    AList.push_back({AForm->AliasSymbol(), AForm});
    FreeNotification(AForm);
    FModified = true;
    return static_cast<int>(AList.size()) - 1;
}

int TFormulData::AddMainData(TFormulData* AMainData) { return AddLink(FMainFormulData, AMainData); }

int TFormulData::AddSubData(TFormulData* ASubData) { return AddLink(FSubFormulData, ASubData); }

void TFormulData::SetLink(std::vector<LinkItem>& AList, int Index, TFormulData* Value) {
    if (!Value) return;
    RemoveFreeNotification(AList[Index].Form);
    AList[Index].Form = Value;
    FreeNotification(Value);
}

void TFormulData::SetMainData(int Index, TFormulData* Value) {
    SetLink(FMainFormulData, Index, Value);
}

void TFormulData::SetSubData(int Index, TFormulData* Value) {
    SetLink(FSubFormulData, Index, Value);
}

namespace {

template <class List>
TFormulData* FindByAlias(const List& AList, std::string_view AAlias) {
    for (const auto& item : AList) {
        if (platform::SameText(item.Alias, AAlias)) return item.Form;
    }
    return nullptr;
}

}  // namespace

TFormulData* TFormulData::MainDatabyAlias(std::string_view AAlias) const {
    return FindByAlias(FMainFormulData, AAlias);
}

TFormulData* TFormulData::SubDataByAlias(std::string_view AAlias) const {
    return FindByAlias(FSubFormulData, AAlias);
}

TFormulData* TFormulData::SubDataByID(std::string_view AID) const {
    for (const LinkItem& item : FSubFormulData) {
        if (item.Form->ID() == AID) return item.Form;
    }
    return nullptr;
}

void TFormulData::Notification(TFormulData* AComponent) {
    const auto same = [AComponent](const LinkItem& item) { return item.Form == AComponent; };
    std::erase_if(FSubFormulData, same);
    std::erase_if(FMainFormulData, same);
}

// Watching is mutual, as with component free notifications: each side is told when the other
// goes away.
void TFormulData::FreeNotification(TFormulData* AForm) {
    if (AForm == this ||
        std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AForm) != FFreeNotifies.end()) {
        return;
    }
    FFreeNotifies.push_back(AForm);
    AForm->FFreeNotifies.push_back(this);
}

void TFormulData::RemoveFreeNotification(TFormulData* AForm) {
    std::erase(FFreeNotifies, AForm);
    std::erase(AForm->FFreeNotifies, this);
}

void TFormulData::SetAliasSymbol(std::string_view Value) {
    if (FAliasSymbol == Value) return;
    FAliasSymbol = Value;
    FModified = true;
}

void TFormulData::SetProjectSymbol(std::string_view Value) {
    if (FProjectSymbol == Value) return;
    FProjectSymbol = Value;
    FModified = true;
}

void TFormulData::SetShortCaption(std::string_view Value) {
    if (FShortCaption == Value) return;
    FShortCaption = Value;
    FModified = true;
}

void TFormulData::SetUserShortCaption(std::string_view Value) {
    if (FUserShortCaption == Value) return;
    FUserShortCaption = Value;
    FModified = true;
}

void TFormulData::SetUpperCaseDoc(bool Value) {
    if (FUpperCaseDoc == Value) return;
    FUpperCaseDoc = Value;
    FModified = true;
}

bool TFormulData::Modified() const {
    return FModified || std::any_of(FFields.begin(), FFields.end(),
                                    [](const TFormulField& f) { return f.Modified(); });
}

void TFormulData::SetModified(bool Value) {
    FModified = Value;
    if (Value) return;
    for (TFormulField& f : FFields) f.SetModified(false);
}

}  // namespace qo::formmodel
