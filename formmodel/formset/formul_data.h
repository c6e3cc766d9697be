#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formmodel/formset/formul_field.h"
#include "platform/variant.h"

namespace qo::formmodel {

// One form of the form set: its properties, its fields in loading order, and its links to the
// main forms it is attached to and to the forms attached to it. Links never own the linked
// form; a form being destroyed is dropped from the links of every form that holds it.
class TFormulData {
public:
    TFormulData() = default;
    ~TFormulData();
    TFormulData(const TFormulData&) = delete;
    TFormulData& operator=(const TFormulData&) = delete;

    // The first field of that symbol (any case); when there is none and ACreate is set, a new
    // field is appended and the form becomes modified. ASubSymbol is accepted and not used.
    TFormulField* GetField(std::string_view ASymbol, std::string_view ASubSymbol, bool ACreate);
    TFormulField& GetField_(std::string_view ASymbol, std::string_view ASubSymbol);
    // The field's value, or the empty text when there is no such field (none is created).
    platform::Variant GetFieldValue(std::string_view ASymbol, std::string_view ASubSymbol);
    void SetFieldValue(std::string_view ASymbol, std::string_view ASubSymbol,
                       const platform::Variant& Value);

    // Fields in loading order, each under the symbol it was added with.
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TFormulField& Fields(int Index) const { return FFields[Index]; }
    // Appends a field under its symbol (used by loading; does not touch Modified).
    // Appends a new field of that symbol; fields never move, so references to them stay.
    TFormulField& AddField(std::string_view ASymbol);

    // Links under the other form's alias; each returns the new index, or -1 for no form.
    int AddMainData(TFormulData* AMainData);
    int AddSubData(TFormulData* ASubData);
    TFormulData* GetMainData(int Index) const { return FMainFormulData[Index].Form; }
    TFormulData* GetSubData(int Index) const { return FSubFormulData[Index].Form; }
    // Replaces the linked form at Index, keeping its list text; no form changes nothing.
    void SetMainData(int Index, TFormulData* Value);
    void SetSubData(int Index, TFormulData* Value);
    int MainDataCount() const { return static_cast<int>(FMainFormulData.size()); }
    int SubDataCount() const { return static_cast<int>(FSubFormulData.size()); }
    const std::string& MainDataAlias(int Index) const { return FMainFormulData[Index].Alias; }
    const std::string& SubDataAlias(int Index) const { return FSubFormulData[Index].Alias; }
    TFormulData* MainDatabyAlias(std::string_view AAlias) const;
    TFormulData* SubDataByAlias(std::string_view AAlias) const;
    TFormulData* SubDataByID(std::string_view AID) const;

    // Drops a form that is going away from both link lists.
    void Notification(TFormulData* AComponent);

    const std::string& AliasSymbol() const { return FAliasSymbol; }
    void SetAliasSymbol(std::string_view Value);
    const std::string& ProjectSymbol() const { return FProjectSymbol; }
    void SetProjectSymbol(std::string_view Value);
    const std::string& ShortCaption() const { return FShortCaption; }
    void SetShortCaption(std::string_view Value);
    const std::string& UserShortCaption() const { return FUserShortCaption; }
    void SetUserShortCaption(std::string_view Value);
    bool UpperCaseDoc() const { return FUpperCaseDoc; }
    void SetUpperCaseDoc(bool Value);

    const std::string& ID() const { return FID; }
    void SetID(std::string_view Value) { FID = Value; }
    const std::string& MDID() const { return FMDID; }
    void SetMDID(std::string_view Value) { FMDID = Value; }
    bool Printed() const { return FPrinted; }
    void SetPrinted(bool Value) { FPrinted = Value; }
    const std::string& TypeID() const { return FTypeID; }
    void SetTypeID(std::string_view Value) { FTypeID = Value; }
    // FDigXName, or the symbol when that is empty.
    const std::string& DigXName() const { return FDigXName.empty() ? FProjectSymbol : FDigXName; }
    void SetDigXName(std::string_view Value) { FDigXName = Value; }
    // Empty for a form that is never merged into a collective package.
    std::string DigXNameZ() const { return FBezPakietowZbiorczych ? std::string() : FDigXNameZ; }
    void SetDigXNameZ(std::string_view Value) { FDigXNameZ = Value; }
    std::string PackID() const { return FBezPakietowZbiorczych ? std::string() : FPackID; }
    void SetPackID(std::string_view Value) { FPackID = Value; }
    bool BezPakietowZbiorczych() const { return FBezPakietowZbiorczych; }
    void SetBezPakietowZbiorczych(bool Value) { FBezPakietowZbiorczych = Value; }
    bool Korekta() const { return FKorekta; }
    void SetKorekta(bool Value) { FKorekta = Value; }

    // The form's own flag or any field's.
    bool Modified() const;
    // False clears the form's flag and every field's; true sets the form's flag only.
    void SetModified(bool Value);

private:
    struct LinkItem {
        std::string Alias;
        TFormulData* Form;
    };

    int AddLink(std::vector<LinkItem>& AList, TFormulData* AForm);
    void SetLink(std::vector<LinkItem>& AList, int Index, TFormulData* Value);
    void FreeNotification(TFormulData* AForm);
    void RemoveFreeNotification(TFormulData* AForm);

    std::string FAliasSymbol;
    // In place rather than one allocation each: a form set may hold millions of fields.
    mutable std::deque<TFormulField> FFields;
    std::string FID;
    std::vector<LinkItem> FMainFormulData;
    std::string FMDID;
    bool FPrinted = false;
    std::string FProjectSymbol;
    std::string FShortCaption;
    std::vector<LinkItem> FSubFormulData;
    bool FUpperCaseDoc = false;
    std::string FUserShortCaption;
    bool FModified = false;
    std::string FTypeID;
    std::string FDigXName;
    std::string FDigXNameZ;
    std::string FPackID;
    bool FBezPakietowZbiorczych = false;
    bool FKorekta = false;
    // Forms to tell when this one is destroyed (both sides of every link).
    std::vector<TFormulData*> FFreeNotifies;
};

}  // namespace qo::formmodel
