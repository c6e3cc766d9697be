#pragma once

#include <vector>

#include "formmodel/formset/formul_data.h"

namespace qo::library {

// One link of a package: the form before this one (none for the first) and this form.
struct TRFormulInPackList {
    formmodel::TFormulData* PrevFormul = nullptr;
    formmodel::TFormulData* NextFormul = nullptr;
};

// The packages of a several-documents run: each is a first link followed by links from the
// previous form to the next, in the order the forms were added.
class TFormulInPackList {
public:
    void AddFirst(formmodel::TFormulData* Form);
    void AddNext(formmodel::TFormulData* Form);
    // The form that follows the current one in its package.
    bool Next(formmodel::TFormulData*& Form);
    // Puts both cursors on the first link of that form.
    bool PackOf(formmodel::TFormulData* Form);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    const TRFormulInPackList& Items(int Index) const { return FItems.at(Index); }

    int CurrentIndex = -1;
    int CurrentPackIndex = -1;

private:
    bool EndsWith(formmodel::TFormulData* Form) const;
    std::vector<TRFormulInPackList> FItems;
};

}  // namespace qo::library
