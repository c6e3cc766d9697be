/*
 * Builds an XML tree by walking a tree of schema nodes and asking handlers for values and
 * conditions, whose definitions are found by path. The entry point indexes the definitions once
 * and starts a TNodeGeneration, which works out the node's prefix and path, loops over its
 * occurrences, and creates a further TNodeGeneration for each child it writes. Titled nodes
 * produce elements, while untitled ones are packages that write straight into their parent. The
 * current path, the path stack and the error list are shared unit state, so a titled node has to
 * set its path before its children run and restore it afterwards.
 */
#include "formmodel/xsd/xsd_generate.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "formmodel/xml_text_helpers.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_nodes.h"
#include "formmodel/xsd/xsd_unique_check.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "formmodel/xsd/xsd_validate_value.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/xml_handles.h"

namespace qo::formmodel {

using platform::Trim;
using platform::Variant;

namespace {

constexpr const char* kCrLf = "\r\n";

// The value or condition definitions of one generation by name ('name=text' lines, names
// in any case, the first line of a name counting), so that each request is one look-up.
class TDefinitionIndex {
public:
    // Stores line positions under upper-cased names; emplace ignores a name already present, which
    // is what makes the first line count. Lines without '=' are skipped.
    explicit TDefinitionIndex(const TXSDStringList& list) : FList(list) {
        for (int i = 0; i < list.Count(); ++i) {
            const std::string& line = list.Strings(i);
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                FFirst.emplace(platform::AnsiUpperCase(std::string_view(line).substr(0, eq)), i);
        }
    }

    bool Find(const std::string& key, std::string& text) const {
        // Without definitions the key need not be upper-cased at all.
        if (FFirst.empty()) return false;
        const auto it = FFirst.find(platform::AnsiUpperCase(key));
        if (it == FFirst.end()) return false;
        text = FList.ValueFromIndex(it->second);
        return true;
    }

private:
    // A reference, not a copy: the list must outlive the index and keep its lines in place,
    // because the map holds positions in it.
    const TXSDStringList& FList;
    std::unordered_map<std::string, int> FFirst;
};

// Built once per ReturnXML call and passed by reference to the nested generations, so the lists
// are not indexed again for each node.
struct TDefinitions {
    TDefinitionIndex Values;
    TDefinitionIndex Conditions;
};

// The node serialised as XML text, without a declaration.
std::string NodeXmlText(xmlNode* node) {
    // Level 0 and format 0 add no indentation, so the text holds just what is in the tree. It is
    // copied out before the buffer is freed.
    platform::XmlBufferPtr buffer(xmlBufferCreate());
    xmlNodeDump(buffer.get(), node->doc, node, 0, 0);
    return std::string(platform::FromXmlChar(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

xmlNode* AppendElement(xmlNode* parent, const std::string& name) {
    // The prefix is part of the literal name ("etd:NIP"); no libxml2 namespace is attached to the
    // node.
    xmlNode* node = xmlNewNode(nullptr, platform::ToXmlChar(name.c_str()));
    return xmlAddChild(parent, node);
}

void AppendText(xmlNode* node, const std::string& text) {
    // A text node is written escaped by the serializer and never read as markup.
    xmlAddChild(node, xmlNewText(platform::ToXmlChar(text.c_str())));
}

// The current path and the path stack as they were when a titled node started.
class TPathScope {
public:
    TPathScope(TXSDUnitState& unit, bool titled) : FUnit(unit), FTitled(titled) {}
    // Runs on exceptions too. WriteChildren swallows those, so without this the next sibling would
    // build its path under the failed node. With the stack "A", "A.B", leaving B makes "A" current
    // again.
    ~TPathScope() {
        if (!FTitled) return;
        if (!FUnit.PathStack.empty()) FUnit.PathStack.pop_back();
        FUnit.CurrentPath = FUnit.PathStack.empty() ? std::string() : FUnit.PathStack.back();
    }
    // A copy would pop the stack a second time.
    TPathScope(const TPathScope&) = delete;
    TPathScope& operator=(const TPathScope&) = delete;

private:
    TXSDUnitState& FUnit;
    bool FTitled;
};

// One call of ReturnXML on one node.
class TNodeGeneration {
public:
    TNodeGeneration(TXSDClass& node, xmlNode* parentNode, int nrWywolania,
                    const std::string& prefix, const TDefinitions& definitions)
        : FNode(node),
          FUnit(XSDUnitState()),
          FDefinitions(definitions),
          FParentNode(parentNode),
          FNrWywolania(nrWywolania),
          FArgPrefix(prefix) {}

    xmlNode* Run();

private:
    bool Titled() const { return !FNode.FTitle.empty(); }
    const TXSDClass* FirstChild(const TXSDClass& node) const {
        return node.ChildCount() > 0 ? node.GetChild(0) : nullptr;
    }
    bool TargetSpaceEmpty() const {
        return !FNode.FXSDXML || FNode.FXSDXML->FTargetSpaceName.empty();
    }
    std::string NodePrefix() const;
    std::string ChildPrefix() const;
    std::string DescendingKey(const TXSDClass& from) const;
    std::string BranchKey(const TXSDClass& branch) const;
    std::string OptionalPackageKey() const;
    bool AskCondition(TXSDClass* sender, const std::string& key, int n, int i, bool& use);
    void SelectChoiceBranch(int n, int i);
    void WriteAttributes(xmlNode* node, int n, int i);
    void CheckUniques(xmlNode* node, int i);
    void WriteChildren(xmlNode* node, int n, const std::string& childPrefix);

    TXSDClass& FNode;
    TXSDUnitState& FUnit;
    const TDefinitions& FDefinitions;
    xmlNode* FParentNode;
    // Lower bound for the call number given to handlers. The value -1 makes a titled node fill
    // FParentNode itself instead of appending an element; it can come only from the caller of
    // ReturnXML, since children receive 0 or more.
    int FNrWywolania;
    // Refers to the caller's string, which must live until Run returns.
    const std::string& FArgPrefix;
    std::string FP;        // the node's prefix
    std::string FCP;       // the current path when the node started
    std::string FOwnPath;  // a titled node's own path
};

// Prefixes keep their colon so that they can be put directly before a name. Versions 1 and 2 use
// the node's own namespace. Otherwise the reference's prefix wins ("etd:NIP" gives "etd:"), then
// the one handed down by the parent. Outside versions 0 to 3, a node without a reference falls
// back to its own namespace when both the handed-down prefix and the target namespace are empty.
std::string TNodeGeneration::NodePrefix() const {
    const std::string& ref = FNode.Ref2();
    const std::string ownSpace = FNode.FPrzestrzenNazw.empty() ? "" : FNode.FPrzestrzenNazw + ":";
    if (FNode.FVersion == 0 || FNode.FVersion == 3) {
        const std::string p = PrefixOf(ref);
        return p.empty() ? FArgPrefix : p;
    }
    if (FNode.FVersion == 1 || FNode.FVersion == 2) return ownSpace;
    if (!ref.empty()) {
        const std::string p = PrefixOf(ref);
        return p.empty() ? FArgPrefix : p;
    }
    if (FArgPrefix.empty() && TargetSpaceEmpty()) return ownSpace;
    return FArgPrefix;
}

// Reads FP, so NodePrefix must have run first. Outside versions 1 and 2 the type's prefix is tried
// before the reference's.
std::string TNodeGeneration::ChildPrefix() const {
    const std::string ownSpace = FNode.FPrzestrzenNazw.empty() ? "" : FNode.FPrzestrzenNazw + ":";
    if (FNode.FVersion == 1 || FNode.FVersion == 2) return ownSpace;
    std::string c = PrefixOf(FNode.FXSDType);
    if (c.empty()) c = PrefixOf(FNode.Ref2());
    if (FNode.FVersion == 0 || FNode.FVersion == 3) {
        // Here the node's own namespace fills the gap only if the node itself carries a prefix;
        // the later versions require the opposite.
        if (c.empty() && !FP.empty()) c = ownSpace;
        return c;
    }
    // An empty target namespace lets the own namespace replace even a prefix that was found: with
    // FP empty, own namespace "x" and type "etd:T", the children get "x:".
    if (FP.empty() && !ownSpace.empty() && (c.empty() || TargetSpaceEmpty())) c = ownSpace;
    return c;
}

// Follows first children downwards until one has a title, adding a step for each. With path "A",
// no prefix, a start named "S", an untitled child "C" and below it a child titled "T", the key
// grows from "A.S" to "A.S.C" and ends as "A.S.C.T".
std::string TNodeGeneration::DescendingKey(const TXSDClass& from) const {
    std::string key = StripPathPrefixes(FCP) + "." + FP + from.Name();
    // The loop ends at a node without a first child; the key then stops at the last name reached.
    for (const TXSDClass* x = &from; const TXSDClass* first = FirstChild(*x); x = first) {
        if (!first->FTitle.empty()) return StripPathPrefixes(key) + "." + FP + first->FTitle;
        key = StripPathPrefixes(key) + "." + FP + first->Name();
    }
    return key;
}

// Builds the name under which a branch's condition is looked up, so its form must match the names
// in the condition definitions. A branch's own title comes first; an untitled sequence package
// borrows the title of its first child.
std::string TNodeGeneration::BranchKey(const TXSDClass& branch) const {
    const std::string base = StripPathPrefixes(FCP + "." + FNode.Name());
    if (!branch.FTitle.empty()) return base + "." + FP + branch.FTitle;
    if (branch.FIsSequencePackage) {
        const TXSDClass* g = FirstChild(branch);
        if (g && !g->FTitle.empty()) return base + "." + FP + g->FTitle;
        if (FNode.FVersion >= 4 && FNode.ObjectNameVersion() < 1) return DescendingKey(FNode);
        return base + "." + branch.Name();
    }
    return base + "." + FP + branch.Name();
}

// Key of the condition that decides whether an untitled, optional node is written. For a choice
// under path "A" with no prefix, whose first child is titled "T", it is "A.MinOccchoice.T"; with
// an ObjectNameVersion above 0 the choice's own name takes the place of "T".
std::string TNodeGeneration::OptionalPackageKey() const {
    const TXSDClass* f = FirstChild(FNode);
    const bool fTitled = f && !f->FTitle.empty();
    const std::string cp = StripPathPrefixes(FCP);
    if (FNode.FIsSequencePackage) {
        if (fTitled) return StripPathPrefixes(FCP + "." + FNode.Name()) + "." + FP + f->FTitle;
        return DescendingKey(FNode);
    }
    if (FNode.FIsChoicePackage) {
        if (FNode.ObjectNameVersion() > 0) return cp + ".MinOccchoice." + FNode.Name();
        if (fTitled) return cp + ".MinOccchoice." + FP + f->FTitle;
        return cp + "." + FP + (f ? f->Name() : std::string());
    }
    if (fTitled) return cp + "." + FP + f->FTitle;
    return cp;
}

bool TNodeGeneration::AskCondition(TXSDClass* sender, const std::string& key, int n, int i,
                                   bool& use) {
    std::string condition;
    // False means that there is no definition, or a blank one, and leaves use untouched, so
    // callers can tell "not asked" from "refused".
    if (!FDefinitions.Conditions.Find(key, condition) || Trim(condition).empty()) return false;
    // With a definition but no handler the answer stays true.
    use = true;
    if (!FNode.FOnGetCondition) return true;
    try {
        FNode.FOnGetCondition(sender, condition, n, use);
    } catch (const std::exception& e) {
        // The part whose condition cannot be read is left out, and the reason is reported.
        use = false;
        FUnit.CurrentErrors.push_back(std::string("Komunikat: błąd odczytu warunku: ") + kCrLf +
                                      e.what());
        ReportNodeErrors(FNode, FP + sender->NodeName(), sender, i);
    }
    return true;
}

// The first branch whose condition holds wins. With conditions answering false, true, true the
// flags become false, true, false, and the third condition is never evaluated. A branch without a
// condition ahead of the winner keeps the flag it already had.
void TNodeGeneration::SelectChoiceBranch(int n, int i) {
    bool chosen = false;
    for (int k = 0; k < FNode.ChildCount(); ++k) {
        TXSDClass* branch = FNode.GetChild(k);
        if (!branch) continue;
        if (chosen) {
            branch->FChoiceUse = false;
            continue;
        }
        bool use = true;
        if (AskCondition(branch, BranchKey(*branch), n, i, use)) {
            branch->FChoiceUse = use;
            chosen = use;
        }
    }
}

// Needs FOwnPath, so it is called for titled nodes only. An attribute without a value definition
// keeps a null value and is neither asked for nor reported as missing.
void TNodeGeneration::WriteAttributes(xmlNode* node, int n, int i) {
    for (const auto& entry : FNode.FAttributeList.Entries()) {
        auto* attribute = dynamic_cast<TXSDAttribute*>(entry.Object);
        if (!attribute) continue;
        Variant value = Variant::Null();
        std::string definition;
        if (FDefinitions.Values.Find(FOwnPath + "." + attribute->FName, definition)) {
            bool use = true;
            try {
                if (FNode.FOnGetValue)
                    FNode.FOnGetValue(&FNode, definition, VarTypeOfXSDType(attribute->FType), n,
                                      use, value);
            } catch (const std::exception& e) {
                FUnit.CurrentErrors.push_back(
                    std::string("Komunikat: błąd odczytu wartości pola: ") + kCrLf + e.what());
                ReportNodeErrors(FNode, attribute->FName, &FNode, i);
            }
            if (value.IsNull()) {
                // The fixed value steps in when a definition exists but produced null, also after
                // a handler failure. For a name containing "xmlns" it does so only if FUse is set.
                const bool hasFixed = VarHasValue(attribute->FFixed);
                if (hasFixed) {
                    if (attribute->FName.find("xmlns") == std::string::npos || attribute->FUse)
                        value = attribute->FFixed;
                } else {
                    AddErrorLineOnce(FNode,
                                     "Nazwa: " + attribute->FName + ", Wartość: , Nr Wywołania: " +
                                         std::to_string(i) + " Komunikat: Brak Wartości.",
                                     attribute->FName, i);
                }
            }
        }
        std::string text;
        if (!value.IsEmptyOrNull()) {
            text = platform::VarToStr(value, FUnit.PrivateFormatSettings);
            // The schema form of a boolean is lower case, "true" or "false".
            if (attribute->FType == TXSDType::txsdBoolean) text = platform::AnsiLowerCase(text);
        }
        if (const auto removed = RemoveNonXmlChars(text); !removed.empty()) {
            AddErrorLineOnce(FNode,
                             "Nazwa: " + attribute->FName + ", Wartość: " + text +
                                 ", Nr Wywołania: " + std::to_string(i) +
                                 " Komunikat: " + NonXmlCharsMessage(removed) + ".",
                             attribute->FName, i);
        }
        // With FUse set the attribute is written even when empty; without it an empty text leaves
        // the attribute out.
        if (!attribute->FUse && text.empty()) continue;
        // Markup characters go in as references, so the document stays well formed after the
        // builder decodes one level of references; a double quote becomes a numeric reference
        // because the builder turns every "&quot;" into a quote.
        xmlSetProp(node, platform::ToXmlChar(attribute->FName.c_str()),
                   platform::ToXmlChar(EscapeXMLText(text, "&#34;").c_str()));
    }
}

// Works on the serialised element, so it has to run after the children are written; otherwise
// their values would be missing from the check.
void TNodeGeneration::CheckUniques(xmlNode* node, int i) {
    bool isDocumentElement = false;
    std::string document, message;
    PrepareUniqueDocument(NodeXmlText(node), &FNode, isDocumentElement, document);
    const std::string nsList = FNode.FXSDXML ? FNode.FXSDXML->FAtrybutySchemy.GetnsList() : "";
    // True means no forbidden repetition; message is used only in the other case.
    if (CheckUniqueValues(*FNode.FUniqueList, nsList, document, message, isDocumentElement)) return;
    FUnit.CurrentErrors.push_back(
        std::string("Komunikat: Wystąpiło niedozwolone powtórzenie danych: ") + kCrLf + message);
    ReportNodeErrors(FNode, FP + FNode.FTitle, &FNode, i);
}

void TNodeGeneration::WriteChildren(xmlNode* node, int n, const std::string& childPrefix) {
    bool handDownZero = false;
    for (int k = 0; k < FNode.ChildCount(); ++k) {
        TXSDClass* child = FNode.GetChild(k);
        if (!child || (FNode.FIsChoicePackage && !child->FChoiceUse)) continue;
        // From the first child with a positive FMaxOccurs onwards, that child and its later
        // siblings get call number 0. With n = 2 and children whose FMaxOccurs are 0, 1, 0, the
        // numbers passed are 2, 0, 0.
        if (child->FMaxOccurs > 0) handDownZero = true;
        try {
            TNodeGeneration(*child, node, handDownZero ? 0 : n, childPrefix, FDefinitions).Run();
        } catch (const std::exception&) {
            // A failing part leaves its siblings to be written.
        }
    }
}

xmlNode* TNodeGeneration::Run() {
    // FP and FCP must be set before the path changes below: FCP is the parent's path, on which the
    // condition keys are built.
    FP = NodePrefix();
    FCP = FUnit.CurrentPath;
    const bool titled = Titled();
    if (titled) {
        FOwnPath =
            FCP.empty() ? FP + FNode.FTitle : StripPathPrefixes(FCP) + "." + FP + FNode.FTitle;
        FUnit.CurrentPath = FOwnPath;
        if (FUnit.PathStack.empty() || FUnit.PathStack.back() != FOwnPath)
            FUnit.PathStack.push_back(FOwnPath);
    }
    // Declared after the push and kept to the end of Run, so the path stays in force for all
    // occurrences and their children.
    TPathScope scope(FUnit, titled);
    const bool parentIsChoice = FNode.FParentElement && FNode.FParentElement->FIsChoicePackage;

    // A minimum above the maximum wins; otherwise the larger of FMaxCount and FMaxOccurs counts.
    // With minimum 0, maximum 1 and FMaxCount 3 the limit is 3.
    int limit = FNode.FMinOccurs > FNode.FMaxOccurs                         ? FNode.FMinOccurs
                : FNode.FMaxCount > 0 && FNode.FMaxCount > FNode.FMaxOccurs ? FNode.FMaxCount
                                                                            : FNode.FMaxOccurs;
    xmlNode* result = nullptr;
    for (int i = 0;; ++i) {
        // Read again in each round, so an FMaxCount raised during generation extends the loop.
        if (FNode.FMaxCount > limit) limit = FNode.FMaxCount;
        // The first round is exempt, so a limit of 0 or below still gives one pass.
        if (i > 0 && i >= limit) break;
        // The call number never falls below the one handed down: with FNrWywolania 2, rounds 0 to
        // 3 use 2, 2, 2, 3.
        const int n = std::max(i, FNrWywolania);
        if (FNode.FMaxCount > 0 && n >= FNode.FMaxCount) break;

        // Chosen anew in each round, because the conditions are evaluated for the current call
        // number; WriteChildren then reads the flags.
        if (FNode.FIsChoicePackage) SelectChoiceBranch(n, i);
        bool use = true;
        xmlNode* node = nullptr;
        if (titled) {
            AskCondition(&FNode, FOwnPath, n, i, use);
            // Under a choice the parent's selection replaces the answer just obtained.
            if (parentIsChoice) use = FNode.FChoiceUse;
            if (!use) {
                // Without an FMaxCount a refusal ends the whole loop; with one, later occurrences
                // are still tried.
                if (FNode.FMaxCount == 0) break;
                continue;
            }
            Variant value = Variant::Null();
            std::string definition;
            if (FDefinitions.Values.Find(FOwnPath, definition)) {
                try {
                    if (FNode.FOnGetValue)
                        FNode.FOnGetValue(&FNode, definition, VarTypeOfNode(FNode), n, use, value);
                } catch (const std::exception& e) {
                    FUnit.CurrentErrors.push_back(
                        std::string("Komunikat: błąd odczytu wartości pola: ") + kCrLf + e.what());
                    ReportNodeErrors(FNode, FP + FNode.FTitle, &FNode, i);
                }
                // FUseRequired overrides a handler's refusal, but only where a value definition
                // exists.
                use = use || FNode.FUseRequired;
            }
            // Mandatory occurrences are written whatever the handlers said. With FMinOccurs 2,
            // calls 0 and 1 are forced and call 2 depends on use; -1 forces all of them.
            if (n + 1 <= FNode.FMinOccurs || FNode.FMinOccurs == -1) {
                use = true;
            } else if (use && FNode.FMinOccurs == 0 && FNode.ChildCount() == 0) {
                // An optional node without children is dropped if it has no value, which avoids an
                // empty element.
                use = !value.IsNull();
            }
            if (!use) continue;
            std::string text;
            // Done before the element is created, so an exception here leaves no half-built
            // element in the tree.
            ValidateElementValue({&FNode, FP, i}, value, text);
            node = FNrWywolania == -1 ? FParentNode : AppendElement(FParentNode, FP + FNode.FTitle);
            if (!value.IsNull()) AppendText(node, text);
            WriteAttributes(node, n, i);
        } else {
            // Packages with another minimum are written without asking.
            if (FNode.FMinOccurs == 0) AskCondition(&FNode, OptionalPackageKey(), n, i, use);
            if (!use) continue;
            // A package has no element of its own, so its children go directly into the parent.
            node = FParentNode;
        }

        const std::string childPrefix = ChildPrefix();
        if (auto* element = dynamic_cast<TXSDElement*>(&FNode); element && titled) {
            element->FGetValueName = FUnit.CurrentPath;
            // Taken after the text and attributes but before the children, so a newly appended
            // element is captured without its child elements.
            element->SetXmlAtr(NodeXmlText(node));
        }
        WriteChildren(node, n, childPrefix);
        // The caller gets the node of the last occurrence written, or null if none was.
        result = node;
        if (titled && FNode.FUniqueList && FNode.FUniqueList->Count() > 0) CheckUniques(node, i);
    }
    return result;
}

}  // namespace

std::string PrefixOf(std::string_view Text) {
    const auto colon = Text.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(Text.substr(0, colon + 1));
}

std::uint16_t VarTypeOfXSDType(TXSDType Type) {
    switch (Type) {
        case TXSDType::txsdString:
        case TXSDType::txsdNormalizedString:
        case TXSDType::txsdToken:
        case TXSDType::txsdLanguage:
        case TXSDType::txsdNMTOKEN:
        case TXSDType::txsdName:
        case TXSDType::txsdNCName:
        case TXSDType::txsdID:
        case TXSDType::txsdIDREF:
        case TXSDType::txsdENTITY:
        case TXSDType::txsdanyType:
            return platform::varString;
        case TXSDType::txsdBoolean:
            return platform::varBoolean;
        case TXSDType::txsdDecimal:
        case TXSDType::txsdFloat:
        case TXSDType::txsdDouble:
            return platform::varDouble;
        case TXSDType::txsdDateTime:
        case TXSDType::txsdTime:
        case TXSDType::txsdDate:
            return platform::varDate;
        case TXSDType::txsdGYear:
        case TXSDType::txsdInt:
            return platform::varInteger;
        case TXSDType::txsdInteger:
        case TXSDType::txsdLong:
        case TXSDType::txsdNonNegativeInteger:
        case TXSDType::txsdUnsignedLong:
        case TXSDType::txsdPositiveInteger:
            return platform::varInt64;
        case TXSDType::txsdShort:
            return platform::varSmallint;
        case TXSDType::txsdByte:
            return platform::varShortInt;
        case TXSDType::txsdUnsignedInt:
            return platform::varLongWord;
        case TXSDType::txsdUnsignedShort:
            return platform::varWord;
        case TXSDType::txsdUnsignedByte:
            return platform::varByte;
        // Types not listed ask for a value without naming a type.
        default:
            return platform::varEmpty;
    }
}

std::uint16_t VarTypeOfNode(const TXSDClass& Node) {
    switch (Node.FBaseType) {
        case TXSDType::txsd1type:
            return platform::varString;
        case TXSDType::txsdDecimal:
            // Currency is a fixed-point type with four decimals, so it holds up to two fraction
            // digits exactly; from three digits on a double is asked for.
            return Node.FFractionDigits < 3 ? platform::varCurrency : platform::varDouble;
        case TXSDType::txsdByte:
            // A lower bound whose text starts with '0' passes on its own variant type, the
            // inclusive bound being tried first. An inclusive bound of 1 does not qualify, so the
            // exclusive one is looked at next, and failing that varShortInt is used.
            for (const Variant* bound : {&Node.FMinInclusive, &Node.FMinExclusive}) {
                if (!VarHasValue(*bound)) continue;
                const std::string text = platform::VarToStr(*bound);
                if (!text.empty() && text[0] == '0') return bound->Type();
            }
            return platform::varShortInt;
        default:
            return VarTypeOfXSDType(Node.FBaseType);
    }
}

xmlNode* TXSDClass::ReturnXML(xmlNode* ParentNode, int NrWywolania, const std::string& Prefix) {
    const TXSDUnitState& unit = XSDUnitState();
    // The indexes refer to the unit's lists, so handlers must not change those lists before Run
    // returns.
    const TDefinitions definitions{TDefinitionIndex(unit.ValueDefinitions),
                                   TDefinitionIndex(unit.ConditionDefinitions)};
    return TNodeGeneration(*this, ParentNode, NrWywolania, Prefix, definitions).Run();
}

}  // namespace qo::formmodel
