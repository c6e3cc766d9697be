/*
 * Implements the behaviour of the model nodes apart from saving and generating: naming, values
 * that spread through the tree, and making a document element from a named class. Handlers travel
 * down through the children, while a version travels up through the parents. An element made from
 * a class shares that class's attributes, children and restriction by pointer, and reference
 * counters record the sharing.
 */
#include "formmodel/xsd/xsd_nodes.h"

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::Trim;

namespace {

// The empty check matters because an empty text is found at each position and the loop would not
// end. The search goes on from the place of the erase, so a match formed partly by earlier
// characters stays: removing "ab" from "aabb" leaves "ab".
void RemoveAll(std::string& text, std::string_view what) {
    if (what.empty()) return;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
        text.erase(pos, what.size());
}

// A node that already has a handler ends the descent, so its whole subtree is left as it is. This
// also stops a non-empty handler from going round again through a shared child.
template <class Handler, class Member>
void SpreadHandler(TXSDClass* node, const Handler& value, Member member) {
    if (node->*member) return;
    node->*member = value;
    for (int i = 0; i < node->ChildCount(); ++i)
        if (TXSDClass* child = node->GetChild(i)) SpreadHandler(child, value, member);
}

}  // namespace

bool TMainObj::IsProject() const { return FXSDXML ? FXSDXML->IsProject() : false; }

int TMainObj::ObjectNameVersion() const { return FXSDXML ? FXSDXML->ObjectNameVersion() : 0; }

TXSDClass::TXSDClass(TOrvikXSDXML* AXSDXML)
    : TMainObj(AXSDXML), FAttributeList(AXSDXML), FChildList(AXSDXML), FEnumerations(AXSDXML) {
    if (AXSDXML) FOnErrors = AXSDXML->OnErrors;
}

TXSDClass::TXSDClass(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TXSDClass(AXSDXML) {
    ReadFromXml(AParentNode);
}

TXSDClass* TXSDClass::GetChild(int index) const {
    return static_cast<TXSDClass*>(FChildList.Objects(index));
}

std::string TXSDClass::Name() const {
    // Named simple types have no kind text and keep an empty name whatever their copy.
    return !FName1.empty() && FObjectIndex >= 1 ? FName1 + std::to_string(FObjectIndex) : FName1;
}

std::string TXSDClass::NodeName() const { return FTitle.empty() ? Name() : FTitle; }

std::string TXSDClass::FullTitle() const {
    if (!FPrzestrzenNazw.empty() && !FTitle.empty()) return FPrzestrzenNazw + ":" + FTitle;
    return FTitle;
}

// Ancestors are overwritten even when their version is higher.
void TXSDClass::SetVersion(std::uint8_t Value) {
    for (TXSDClass* node = this; node; node = node->FParentElement) node->FVersion = Value;
}

void TXSDClass::SetMaxCount(int Value) {
    FMaxCount = Value;
    // Only a node whose limit is the unbounded marker is raised. If that marker were 100, a Value
    // of 150 would lift the limit to 150, while a limit of 5 would stay 5.
    if (FMaxOccurs < Value && FXSDXML && FMaxOccurs == FXSDXML->UnboundedValue())
        FMaxOccurs = Value;
}

void TXSDClass::SetOnGetValue(const TGetValueEvent& Value) {
    SpreadHandler(this, Value, &TXSDClass::FOnGetValue);
}

void TXSDClass::SetOnGetCondition(const TGetConditionEvent& Value) {
    SpreadHandler(this, Value, &TXSDClass::FOnGetCondition);
}

// XSDClassObject must not be null. The lists are copied but their entries point to the same
// objects, so changing a child through one node shows in the other. Shared children keep the
// parent they had, and fields not assigned here, such as the version, keep their initial values.
TXSDElement::TXSDElement(TOrvikXSDXML* AXSDXML, TXSDClass* XSDClassObject) : TXSDClass(AXSDXML) {
    const TXSDClass& c = *XSDClassObject;
    FAttributeList = c.FAttributeList;
    // The copied list still carries the source's component, so it is pointed at the new one.
    FAttributeList.FXSDXML = AXSDXML;
    for (const auto& e : FAttributeList.Entries())
        if (auto* a = static_cast<TXSDAttribute*>(e.Object)) ++a->FReferenceCounter;
    FChildList = c.FChildList;
    FChildList.FXSDXML = AXSDXML;
    for (const auto& e : FChildList.Entries())
        if (auto* child = static_cast<TXSDClass*>(e.Object)) ++child->FReferenceCounter;
    FDefault = c.FDefault;
    FEnumerations = c.FEnumerations;
    FEnumerations.FXSDXML = AXSDXML;
    FFixed = c.FFixed;
    FIsChoicePackage = c.FIsChoicePackage;
    FIsComplexElement = c.FIsComplexElement;
    FIsSequencePackage = c.FIsSequencePackage;
    FIsSimpleContent = c.FIsSimpleContent;
    FIsComplexContent = c.FIsComplexContent;
    FIsSimpleType = c.FIsSimpleType;
    FIsGroupElement = c.FIsGroupElement;
    FMixed = c.FMixed;
    FMaxOccurs = c.FMaxOccurs;
    FMinOccurs = c.FMinOccurs;
    FMinInclusive = c.FMinInclusive;
    FMaxInclusive = c.FMaxInclusive;
    FMinExclusive = c.FMinExclusive;
    FMaxExclusive = c.FMaxExclusive;
    FMinLength = c.FMinLength;
    FMaxLength = c.FMaxLength;
    FLength = c.FLength;
    FTotalDigits = c.FTotalDigits;
    FFractionDigits = c.FFractionDigits;
    FRestriction = c.FRestriction;
    if (FRestriction) ++FRestriction->FReferenceCounter;
    FDocumentation = c.FDocumentation;
    FComment = c.FComment;
    FName1 = c.FName1;
    FObjectIndex = c.FObjectIndex;
    FTitle = c.FTitle;
    FType = c.FType;
    FXSDType = c.FXSDType;
    FRef = c.FRef;
    FOnGetValue = c.FOnGetValue;
    FOnGetCondition = c.FOnGetCondition;
    FBaseType = c.FBaseType;
    // The element gets its own list, but the constraints in it are the same objects.
    if (c.FUniqueList) FUniqueList = std::make_unique<TXSDUniqueListInternal>(*c.FUniqueList);
}

void TXSDElement::SetXmlAtr(std::string_view Value) {
    std::string text(Value);
    // The named tags go first, since their names could not be recognised once the brackets were
    // gone. For the same reason the slash forms go before the single brackets, or a slash would be
    // left behind. What remains of an empty element with x="1" is just that attribute text.
    RemoveAll(text, "<" + FGetValueName);
    RemoveAll(text, "</" + FGetValueName + ">");
    RemoveAll(text, "/>");
    RemoveAll(text, "</");
    RemoveAll(text, ">");
    RemoveAll(text, "<");
    FxmlAtr = Trim(text);
}

}  // namespace qo::formmodel
