#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formmodel/formset/formul_data.h"
#include "platform/string_list.h"

namespace qo::formmodel {

// The forms a host hands over as form data text: main forms first, each attached form linked to
// the main form whose ID its MDID names.
class TZestawFormularzy {
public:
    TZestawFormularzy() = default;
    ~TZestawFormularzy() { Clear(); }
    TZestawFormularzy(const TZestawFormularzy&) = delete;
    TZestawFormularzy& operator=(const TZestawFormularzy&) = delete;

    // Appends the forms of the text; forms already in the set stay.
    void LoadFromStrings(const platform::StringList& S);
    // The same for the text itself, without a list of its lines.
    void LoadFromText(std::string_view Text);
    void Clear();

    int Count() const { return static_cast<int>(FFormuls.size()); }
    // Null for an index out of range.
    TFormulData* Items(int Index) const;
    // The first form whose ID equals AID exactly.
    TFormulData* GetFormulDataByID(std::string_view AID) const;

    // The set's own flag or any form's.
    bool Modified() const;
    // False clears every flag of the set, its forms and their fields; true sets the set's only.
    void SetModified(bool Value);

    const std::string& SourceData() const { return FSourceData; }

    // Appends the form and links it to the main forms its MDID names; -1 for no form.
    int AddFormulData(std::unique_ptr<TFormulData> AFormulData);

private:
    void Load(std::string Source);

    std::vector<std::unique_ptr<TFormulData>> FFormuls;
    std::unordered_map<std::string, std::vector<TFormulData*>> FByID;
    bool FModified = false;
    std::string FSourceData;
};

}  // namespace qo::formmodel
