/*
 * Declares the objects that make up a form model: nodes, attributes, enumerated values,
 * restrictions and unique constraints, with the events a node raises towards its owner. Nodes form
 * a tree through FChildList and FParentElement, and reach their attributes, values and restriction
 * through borrowed pointers. Each class pairs SaveObjectToXml with a constructor that takes a
 * saved element, and the two must agree on tags and default values. Several nodes may refer to the
 * same child, attribute or restriction, so a change made through one node can affect others.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "formmodel/xsd/xsd_lists.h"
#include "formmodel/xsd/xsd_type.h"
#include "platform/variant.h"

namespace qo::formmodel {

class TOrvikXSDXML;
class TXSDClass;
using platform::Variant;

// The saved model stores these as their ordinals 0 to 2, and the reader refuses other numbers.
// Reordering them would change the meaning of saved files.
enum TWhiteSpaces { ws_preserve, ws_replace, ws_collapse };

// Requests a node sends to the component's owner while generating.
using TGetValueEvent =
    std::function<void(TXSDClass* Sender, const std::string& AValueDef, std::uint16_t ATypeVar,
                       int AItemIndex, bool& AUse, Variant& AValue)>;
using TGetConditionEvent = std::function<void(TXSDClass* Sender, const std::string& ACondition,
                                              int AItemIndex, bool& AUse)>;
using TErrorsEvent =
    std::function<void(TXSDClass* Sender, const std::string& Name, TXSDClass* Element,
                       int ItemIndex, const std::vector<std::string>& Errors)>;

// Base of every model object. Objects are created through their component
// (TOrvikXSDXML::NewObject), which alone owns them.
class TMainObj {
public:
    explicit TMainObj(TOrvikXSDXML* AXSDXML) : FXSDXML(AXSDXML) {}
    virtual ~TMainObj() = default;
    // Lists and nodes refer to objects by address, so a copy would be a second object that none of
    // them knows.
    TMainObj(const TMainObj&) = delete;
    TMainObj& operator=(const TMainObj&) = delete;

    // Tag of the object in the saved model.
    virtual std::string ObjectTag() const { return "itm"; }
    // A false result makes the list being written stop and passes the failure up to the caller.
    virtual bool SaveObjectToXml(xmlNode* AParentNode) = 0;

    bool IsProject() const;
    int ObjectNameVersion() const;

    // May be null; IsProject then gives false and ObjectNameVersion gives 0.
    TOrvikXSDXML* FXSDXML;
};

// The text rules of a node: patterns, white space handling and base type. An element made from a
// named class points to that class's restriction rather than getting its own.
class TXSDRestriction : public TMainObj {
public:
    explicit TXSDRestriction(TOrvikXSDXML* AXSDXML) : TMainObj(AXSDXML) {}
    TXSDRestriction(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode);

    std::string ObjectTag() const override { return "c6"; }
    bool SaveObjectToXml(xmlNode* AParentNode) override;

    std::vector<std::string>& Pattern() { return FPattern; }
    const std::string& BaseType() const { return FBaseType; }

    // Starts at 1 for the first holder, and the TXSDElement constructor that copies a class adds 1
    // for each new element sharing the object.
    int FReferenceCounter = 1;
    // Saved as lines of a single text, so a pattern containing a line break would come back as
    // two.
    std::vector<std::string> FPattern;
    TWhiteSpaces FWhiteSpaces = ws_preserve;
    std::string FBaseType;
};

// An attribute declaration, which may be listed by several nodes at once; FReferenceCounter
// follows that sharing.
class TXSDAttribute : public TMainObj {
public:
    explicit TXSDAttribute(TOrvikXSDXML* AXSDXML) : TMainObj(AXSDXML) {}
    TXSDAttribute(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode);

    std::string ObjectTag() const override { return "c2"; }
    bool SaveObjectToXml(xmlNode* AParentNode) override;
    std::string ReturnPath() const { return {}; }
    std::string ReturnXML() const { return {}; }

    int FReferenceCounter = 1;
    Variant FDefault;
    Variant FFixed;
    std::string FName;
    bool FUse = false;
    std::string FBaseType;
    // The value txsd1type stands for "not given": the writer leaves it out and the reader falls
    // back to it.
    TXSDType FType = TXSDType::txsd1type;
    std::string FMemberTypes;
};

// Instances live in two places: those in the process-wide TXSDUniqueList are owned by it, while
// those listed by a node are only borrowed by the node.
class TXSDUnique : public TMainObj {
public:
    explicit TXSDUnique(TOrvikXSDXML* AXSDXML) : TMainObj(AXSDXML) {}
    TXSDUnique(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode);

    std::string ObjectTag() const override { return "c7"; }
    bool SaveObjectToXml(xmlNode* AParentNode) override;

    const std::string& Name() const { return FName; }
    const std::string& ParentFulTitle() const { return FParentFulTitle; }
    const std::string& Selector() const { return FSelector; }
    const std::vector<std::string>& Fields() const { return FFields; }

    std::string FName;
    std::string FParentFulTitle;
    std::string FSelector;
    std::vector<std::string> FFields;
};

class TXSDEnumeration : public TMainObj {
public:
    explicit TXSDEnumeration(TOrvikXSDXML* AXSDXML) : TMainObj(AXSDXML) {}
    TXSDEnumeration(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode);

    std::string ObjectTag() const override { return "c5"; }
    bool SaveObjectToXml(xmlNode* AParentNode) override;

    const Variant& Value() const { return FValue; }
    const std::string& Documentation() const { return FDocumentation; }

    // Comes back from a saved model as text, whatever kind of value was saved, since the file does
    // not record the kind.
    Variant FValue;
    std::string FDocumentation;
};

// A model node: an element declaration, a named type, a group, or a sequence or
// choice package.
class TXSDClass : public TMainObj {
public:
    explicit TXSDClass(TOrvikXSDXML* AXSDXML);
    TXSDClass(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode);

    std::string ObjectTag() const override { return "c3"; }
    bool SaveObjectToXml(xmlNode* AParentNode) override;

    int ChildCount() const { return FChildList.Count(); }
    // Throws std::out_of_range for a bad index, and gives null for an entry without an object, so
    // callers test the result.
    TXSDClass* GetChild(int index) const;
    TXSDClass* Parent() const { return FParentElement; }
    // Kind text, followed by the copy number when it is 1 or more.
    std::string Name() const;
    std::string NodeName() const;
    // FRef2 counts only while FRef is empty.
    const std::string& Ref2() const { return FRef.empty() ? FRef2 : FRef; }
    std::string FullTitle() const;

    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string_view Value) { FTitle = Value; }
    bool UseRequired() const { return FUseRequired; }
    void SetUseRequired(bool Value) { FUseRequired = Value; }
    std::uint8_t Version() const { return FVersion; }
    void SetVersion(std::uint8_t Value);  // spreads to every ancestor
    int MaxCount() const { return FMaxCount; }
    void SetMaxCount(int Value);
    const TGetValueEvent& OnGetValue() const { return FOnGetValue; }
    void SetOnGetValue(const TGetValueEvent& Value);  // only where none is set, down the subtree
    const TGetConditionEvent& OnGetCondition() const { return FOnGetCondition; }
    void SetOnGetCondition(const TGetConditionEvent& Value);

    int MaxOccurs() const { return FMaxOccurs; }
    int MinOccurs() const { return FMinOccurs; }
    bool IsComplexElement() const { return FIsComplexElement; }
    const Variant& Fixed() const { return FFixed; }
    TXSDStringList& Enumerations() { return FEnumerations; }
    TXSDRestriction* Restriction() const { return FRestriction; }
    const std::string& Documentation() const { return FDocumentation; }
    const std::string& XSDType() const { return FXSDType; }
    TXSDType BaseType() const { return FBaseType; }

    // Writes the node's occurrences under ParentNode (xsd_generate.cpp); the node of the
    // last written occurrence, or null when nothing was written.
    xmlNode* ReturnXML(xmlNode* ParentNode, int NrWywolania, const std::string& Prefix);

    // Borrowed, and neither saved nor set by ReadFromXml. SetVersion follows this chain to its
    // end, so it must not form a loop.
    TXSDClass* FParentElement = nullptr;
    TXSDAttributeList FAttributeList;
    // Unsorted, so children keep the order in which they were added, and equal keys are accepted.
    TXSDStringList FChildList;
    Variant FDefault = Variant::Null();
    TXSDStringList FEnumerations;
    Variant FFixed = Variant::Null();
    bool FIsChoicePackage = false;
    bool FChoiceUse = false;
    bool FIsComplexElement = false;
    bool FIsSequencePackage = false;
    bool FIsSimpleContent = false;
    bool FIsComplexContent = false;
    bool FIsSimpleType = false;
    bool FIsExtension = false;
    bool FIsGroupElement = false;
    bool FMixed = false;
    // In the counts and lengths of this class -1 means "not given", which keeps 0 as a real value:
    // a minimum of 0 is saved, -1 is not.
    int FMaxOccurs = -1;
    int FMinOccurs = -1;
    Variant FMinInclusive;
    Variant FMaxInclusive;
    Variant FMinExclusive;
    Variant FMaxExclusive;
    int FMinLength = -1;
    int FMaxLength = -1;
    int FLength = -1;
    int FTotalDigits = -1;
    int FFractionDigits = -1;
    // Name() appends this number only from 1 up, so -1 and 0 both leave the plain kind text.
    int FObjectIndex = -1;
    std::string FName1;
    std::string FTitle;
    TXSDRestriction* FRestriction = nullptr;
    // Null when the node has no constraints. The list belongs to the node, but the objects in it
    // do not.
    std::unique_ptr<TXSDUniqueListInternal> FUniqueList;
    std::string FDocumentation;
    std::string FComment;
    std::string FType;
    std::string OldFType;
    std::string FMemberTypes;
    std::string FXSDType;
    std::string FRef;
    std::string FRef2;
    TXSDType FBaseType = TXSDType::txsd1type;
    std::string FPrzestrzenNazw;
    int FReferenceCounter = 1;
    TErrorsEvent FOnErrors;
    TGetValueEvent FOnGetValue;
    TGetConditionEvent FOnGetCondition;
    // The version, the maximum count and the required flag are working state: the saved model
    // leaves them out, so a loaded node starts with these defaults.
    std::uint8_t FVersion = 0;
    int FMaxCount = 0;
    bool FUseRequired = false;

protected:
    // Reads the node's fields and lists from a saved-model element.
    void ReadFromXml(xmlNode* AParentNode);
};

// A node of the document tree.
class TXSDElement : public TXSDClass {
public:
    explicit TXSDElement(TOrvikXSDXML* AXSDXML) : TXSDClass(AXSDXML) {}
    // A document node made from a named class, sharing its attributes, children
    // and restriction.
    TXSDElement(TOrvikXSDXML* AXSDXML, TXSDClass* XSDClassObject);
    TXSDElement(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TXSDClass(AXSDXML, AParentNode) {}

    void SetXmlAtr(std::string_view Value);

    // Neither this name nor FxmlAtr is saved with the node. SetXmlAtr uses the name to strip the
    // element's own tags, so it must be set before that call.
    std::string FGetValueName;
    std::string FxmlAtr;
};

}  // namespace qo::formmodel
