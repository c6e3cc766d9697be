#include "library/formul_in_pack_list.h"

namespace qo::library {

using formmodel::TFormulData;

bool TFormulInPackList::EndsWith(TFormulData* Form) const {
    return !FItems.empty() && FItems.back().NextFormul == Form;
}

void TFormulInPackList::AddFirst(TFormulData* Form) {
    if (!EndsWith(Form)) FItems.push_back({nullptr, Form});
}

void TFormulInPackList::AddNext(TFormulData* Form) {
    if (EndsWith(Form)) return;
    FItems.push_back({FItems.empty() ? nullptr : FItems.back().NextFormul, Form});
}

bool TFormulInPackList::Next(TFormulData*& Form) {
    if (CurrentIndex < 0 || CurrentIndex >= Count()) return false;
    TFormulData* current = FItems[CurrentIndex].NextFormul;
    for (int i = CurrentIndex + 1; i < Count(); ++i) {
        if (FItems[i].PrevFormul != current) continue;
        CurrentIndex = i;
        Form = FItems[i].NextFormul;
        return true;
    }
    return false;
}

bool TFormulInPackList::PackOf(TFormulData* Form) {
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i].NextFormul != Form) continue;
        CurrentIndex = i;
        CurrentPackIndex = i;
        return true;
    }
    return false;
}

void TFormulInPackList::Clear() {
    FItems.clear();
    CurrentIndex = -1;
    CurrentPackIndex = -1;
}

}  // namespace qo::library
