// Building the form model from its schema files: loading, namespace prefixes, the
// walk over the schema constructs and the expansion into the document tree.

#include <set>
#include <stdexcept>

#include "formmodel/xml_text_helpers.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "platform/file_lookup.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::formmodel {

using platform::AnsiSameText;
using platform::Trim;

namespace {

// ExpandNode throws this once its depth limit is passed. BuildFromSchemas catches it, drops the
// document element and adds the text to FBuildErrors.
constexpr const char* kRecursionError =
    "Rekurencyjna struktura obiektów domkumentu nie pozwala na prawidłowe oprogramowanie w "
    "wersji Orvik :(";

// Removes the characters without putting a space in their place, so "a", a tab and "b" come out as
// "ab". Ordinary spaces stay, and callers that want the ends cleaned have to trim as well.
std::string WithoutTabsAndBreaks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr clamps the length, so a text shorter than the prefix simply compares unequal instead
    // of throwing.
    return s.substr(0, prefix.size()) == prefix;
}

// The file name at the end of a location, whichever separator it uses.
std::string FilePartOf(std::string_view location) {
    const auto pos = location.find_last_of("/\\");
    return std::string(pos == std::string_view::npos ? location : location.substr(pos + 1));
}

// Like FilePartOf, but the caller picks the separators; DajPrzestrzenNazw also cuts at ":". Text
// without a separator comes back whole.
std::string AfterLastOf(std::string_view s, std::string_view separators) {
    const auto pos = s.find_last_of(separators);
    return std::string(pos == std::string_view::npos ? s : s.substr(pos + 1));
}

// Folder part of a location: everything up to and including its last "/", "\" or ":".
std::string FolderPartOf(std::string_view location) {
    const auto pos = location.find_last_of("/\\:");
    if (pos == std::string_view::npos) return {};
    // The closing separator stays and backslashes become "/", because DajPrzestrzenNazw compares
    // the result with declared namespace texts. "schemas\v1\typy.xsd" gives "schemas/v1/", which
    // matches a namespace written with the final slash but not one without it.
    std::string folder(location.substr(0, pos + 1));
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder;
}

// std::stoi stops at the first character that is not a digit, so the used length is checked too:
// "12" gives 12, while "12px" throws. Text with no number at all throws from stoi itself. During
// the walk such an exception ends up in the sibling loop of WalkSchema.
int ReadInt(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size()) throw std::invalid_argument("'" + text + "' is not an integer");
    return value;
}

bool HasValue(const Variant& v) { return !v.IsEmptyOrNull(); }

// The documentation element a named simple type at the top of a schema takes as its
// description: the first child of its first child, when those are an annotation and a
// documentation; none otherwise.
const xmlNode* TopLevelSimpleTypeDocumentation(const xmlNode* simpleType) {
    // Both usual prefixes are accepted, but the schema and the simple type must use the same one.
    // WalkSchema calls this twice: when it creates the simple type, and when it reaches the
    // documentation node and must know whether the text was already taken.
    if (!simpleType || !HasAttribute(simpleType, "name")) return nullptr;
    const std::string up = NodeName(simpleType->parent), own = NodeName(simpleType);
    if (!(up == "xsd:schema" && own == "xsd:simpleType") &&
        !(up == "xs:schema" && own == "xs:simpleType"))
        return nullptr;
    const xmlNode* annotation = FirstChildElement(simpleType);
    const xmlNode* doc = FirstChildElement(annotation);
    const std::string an = NodeName(annotation), dn = NodeName(doc);
    if ((an != "xsd:annotation" && an != "xs:annotation") ||
        (dn != "xsd:documentation" && dn != "xs:documentation"))
        return nullptr;
    return doc;
}

}  // namespace

// The walk of one build; reads and writes the component's fields.
class TSchemaWalker {
public:
    explicit TSchemaWalker(TOrvikXSDXML& owner) : X(owner) {}

    void WalkSchema(xmlNode* node, TXSDClass* parent, std::string prefix, const std::string& file,
                    TXSDAttribute* attribute, bool main);
    xmlNode* FindRootElement(xmlNode* root) const;
    void BuildElementTree(xmlNode* rootDeclaration);

private:
    // Construct names are built from the prefix of the schema file being walked, which WalkSchema
    // stores in FXsdName at the schema node. One file may therefore write "xs:element" and the
    // next "xsd:element".
    std::string Q(const char* construct) const { return X.FXsdName + ":" + construct; }

    TXSDClass* NewNode(const std::string& prefix, const char* kind);
    void EnterClass(TXSDClass* node, const std::string& prefix);
    static void AddChild(TXSDClass* parent, TXSDClass* child);
    void ReadOccursAndFacetAttributes(xmlNode* node, TXSDClass* target) const;
    void ReadFacets(xmlNode* restriction, TXSDClass* target, TXSDRestriction* r);
    void ReadAttributeEnumerations(xmlNode* restriction, TXSDAttribute* attribute) const;
    void ApplyRestriction(xmlNode* node, TXSDClass* target);
    static TXSDClass* FindTitledOwner(TXSDClass* parent);
    void ReadSchemaRoot(xmlNode* node, TXSDClass* parent, std::string& prefix, bool main);
    void ReadImport(xmlNode* node);
    void ReadUnique(xmlNode* node, TXSDClass* parent);

    TXSDClass* FindTypeClass(const std::string& text, bool keepXsd) const;
    void ResolveBaseType(TXSDClass* node) const;
    void ExpandNode(TXSDClass* node, int depth, bool copy, bool clear);
    static bool NotInAncestry(const TXSDClass* node, const std::string& typeName);
    static bool InSubtree(const TXSDClass* root, const TXSDClass* node);
    void CopyUniqueFromType(TXSDClass* node);
    void SetDispatchers(TXSDClass* node);

    // The walker is a local of BuildFromSchemas and owns nothing here; what it builds is created
    // through X.
    TOrvikXSDXML& X;
};

// Every node the walk creates comes from here, so it carries the namespace prefix, the version in
// force and the event handlers from the start. FVersion is copied by value, which is why the
// schema root has to be read before the constructs below it.
TXSDClass* TSchemaWalker::NewNode(const std::string& prefix, const char* kind) {
    TXSDClass* node = X.NewObject<TXSDClass>();
    node->FName1 = kind;
    node->FPrzestrzenNazw = prefix;
    node->FVersion = X.FVersion;
    SetDispatchers(node);
    // The handlers capture the component and not the walker, because the nodes remain in use after
    // the walker is gone.
    TOrvikXSDXML* owner = &X;
    node->FOnErrors = [owner](TXSDClass* s, const std::string& n, TXSDClass* e, int i,
                              const std::vector<std::string>& errors) {
        owner->DoErrors(s, n, e, i, errors);
    };
    return node;
}

// Kept apart from NewNode because ExpandNode installs these two handlers again after it has merged
// a type into a node.
void TSchemaWalker::SetDispatchers(TXSDClass* node) {
    TOrvikXSDXML* owner = &X;
    node->FOnGetValue = [owner](TXSDClass* s, const std::string& d, std::uint16_t t, int i,
                                bool& use, Variant& v) { owner->DoGetValue(s, d, t, i, use, v); };
    node->FOnGetCondition = [owner](TXSDClass* s, const std::string& c, int i, bool& use) {
        owner->DoGetCondition(s, c, i, use);
    };
}

// Registers a class under "prefix:title", or the bare title without a prefix. Several entries may
// share a key when their FXSDType differs, such as an element and a type of the same name; for an
// equal key and type the first one stays. Title and type must be set before the call.
void TSchemaWalker::EnterClass(TXSDClass* node, const std::string& prefix) {
    const std::string key = prefix.empty() ? node->FTitle : prefix + ":" + node->FTitle;
    // The scan starts at the index found and stops at the first different key, so it relies on
    // entries with equal keys lying next to each other.
    for (int i = X.FListOfXSDClass.IndexOf(key);
         i >= 0 && i < X.FListOfXSDClass.Count() && AnsiSameText(X.FListOfXSDClass.Strings(i), key);
         ++i) {
        if (AnsiSameText(X.FListOfXSDClass.Classes(i)->FXSDType, node->FXSDType)) return;
    }
    X.FListOfXSDClass.AddObject(key, node);
}

// A second child with the same title is not added to the list, though the walk still reads its
// content. An element that has just a ref has no title at this point, so it passes the check as
// well.
void TSchemaWalker::AddChild(TXSDClass* parent, TXSDClass* child) {
    // Untitled packages (sequences and choices) are all kept: a choice of sequences
    // holds several of them.
    if (!child->FTitle.empty() && parent->FChildList.IndexOf(child->FTitle) >= 0) return;
    parent->FChildList.AddObject(child->NodeName(), child);
}

// Attributes that are absent leave their fields alone. ExpandNode later reads -1 in a count or
// length as "not set" and fills it from the type, so nothing may be written here for a missing
// attribute.
void TSchemaWalker::ReadOccursAndFacetAttributes(xmlNode* node, TXSDClass* target) const {
    auto occurs = [&](const char* name, int& field) {
        if (!HasAttribute(node, name)) return;
        const std::string v = Attribute(node, name);
        // "unbounded" becomes the component's FUnboundedValue, an ordinary integer, so later code
        // can compare occurrences as numbers. The same value also sets the depth limit in
        // ExpandNode.
        field = v == "unbounded" ? X.FUnboundedValue : ReadInt(v);
    };
    occurs("minOccurs", target->FMinOccurs);
    occurs("maxOccurs", target->FMaxOccurs);
    // Bounds are kept as the text from the schema; nothing is converted to a number or date here.
    auto bound = [&](const char* name, Variant& field) {
        if (HasAttribute(node, name)) field = Variant(Attribute(node, name));
    };
    bound("minInclusive", target->FMinInclusive);
    bound("maxInclusive", target->FMaxInclusive);
    bound("minExclusive", target->FMinExclusive);
    bound("maxExclusive", target->FMaxExclusive);
    auto length = [&](const char* name, int& field) {
        if (HasAttribute(node, name)) field = ReadInt(Attribute(node, name));
    };
    length("minLength", target->FMinLength);
    length("maxLength", target->FMaxLength);
    length("Length", target->FLength);
}

// Value limits and enumerations go to the target node, while white space and patterns go to the
// restriction object. A repeated single-value facet overwrites the earlier one; patterns and
// enumerations accumulate in document order.
void TSchemaWalker::ReadFacets(xmlNode* restriction, TXSDClass* target, TXSDRestriction* r) {
    for (xmlNode* f = FirstChildElement(restriction); f; f = NextSiblingElement(f)) {
        const std::string name = NodeName(f);
        const std::string value = Attribute(f, "value");
        if (name == Q("minInclusive")) {
            target->FMinInclusive = Variant(value);
        } else if (name == Q("maxInclusive")) {
            target->FMaxInclusive = Variant(value);
        } else if (name == Q("minExclusive")) {
            target->FMinExclusive = Variant(value);
        } else if (name == Q("maxExclusive")) {
            target->FMaxExclusive = Variant(value);
        } else if (name == Q("minLength")) {
            target->FMinLength = ReadInt(value);
        } else if (name == Q("maxLength")) {
            target->FMaxLength = ReadInt(value);
        } else if (name == Q("totalDigits")) {
            target->FTotalDigits = ReadInt(value);
        } else if (name == Q("fractionDigits")) {
            target->FFractionDigits = ReadInt(value);
        } else if (name == Q("length")) {
            target->FLength = ReadInt(value);
        } else if (name == Q("whiteSpace")) {
            // An unrecognised value leaves FWhiteSpaces as it was.
            if (value == "collapse") r->FWhiteSpaces = ws_collapse;
            if (value == "preserve") r->FWhiteSpaces = ws_preserve;
            if (value == "replace") r->FWhiteSpaces = ws_replace;
        } else if (name == Q("pattern")) {
            r->FPattern.push_back(value);
        } else if (name == Q("enumeration")) {
            auto* e = X.NewObject<TXSDEnumeration>();
            e->FValue = Variant(value);
            // The text is taken when documentation is the first child of the enumeration's first
            // child. The documentation branch of WalkSchema does not pick it up, since an
            // enumeration has no name attribute.
            xmlNode* doc = FirstChildElement(FirstChildElement(f));
            if (doc && NodeName(doc) == Q("documentation")) e->FDocumentation = NodeText(doc);
            // Keys are running numbers from 1: with two enumerations already present, the next one
            // is entered as "3".
            target->FEnumerations.AddObject(std::to_string(target->FEnumerations.Count() + 1), e);
        }
    }
}

// An attribute has no enumeration list here; the first free value goes to FFixed and the next to
// FDefault. With neither set beforehand, the values "A", "B", "C" give fixed "A" and default "B",
// and "C" is dropped. A fixed or default written on the attribute itself is kept.
void TSchemaWalker::ReadAttributeEnumerations(xmlNode* restriction,
                                              TXSDAttribute* attribute) const {
    for (xmlNode* f = FirstChildElement(restriction); f; f = NextSiblingElement(f)) {
        if (NodeName(f) != Q("enumeration")) continue;
        const std::string value = Attribute(f, "value");
        if (value.empty()) continue;
        if (!HasValue(attribute->FFixed)) {
            attribute->FFixed = Variant(value);
        } else if (!HasValue(attribute->FDefault)) {
            attribute->FDefault = Variant(value);
        }
    }
}

void TSchemaWalker::ApplyRestriction(xmlNode* node, TXSDClass* target) {
    // An existing restriction object is reused, so facets from a further restriction on the same
    // node add to it or overwrite it.
    if (!target->FRestriction) target->FRestriction = X.NewObject<TXSDRestriction>();
    const bool hasBase = HasAttribute(node, "base");
    const std::string base = Attribute(node, "base");
    if (hasBase) target->FRestriction->FBaseType = base;
    ReadFacets(node, target, target->FRestriction);
    if (hasBase) {
        // The base takes the place of the node's type, so that ResolveBaseType and ExpandNode go
        // on from the restricted type. A named simple type with base "xsd:decimal" then has that
        // text as FType, while OldFType still holds the value set at its creation.
        target->FType = base;
        target->FXSDType = base;
        // Fills the field just while it still holds txsd1type. ResolveBaseType overwrites it
        // later, once the chain of types has been followed.
        if (target->FBaseType == TXSDType::txsd1type) target->FBaseType = XSDTypeFromName(base);
    }
}

// Climbs to the nearest titled element; failing that, the parent itself serves if it has a title.
// An attribute in the inline complex type of an element thus lands on the element, while one in a
// named top-level complex type lands on that type. Null means neither was found.
TXSDClass* TSchemaWalker::FindTitledOwner(TXSDClass* parent) {
    for (TXSDClass* n = parent; n; n = n->FParentElement)
        if (n->FName1 == "element" && !n->FTitle.empty()) return n;
    return parent && !parent->FTitle.empty() ? parent : nullptr;
}

// Collects the namespace declarations and settles the prefix for the whole file. The prefix is
// passed by reference, so the value chosen here is what WalkSchema hands to the children of the
// schema node.
void TSchemaWalker::ReadSchemaRoot(xmlNode* node, TXSDClass* parent, std::string& prefix,
                                   bool main) {
    const bool versioned = X.FVersion == 1 || X.FVersion == 2;
    // Finds the first line holding this namespace. The list is shared by all the files of a build,
    // so the hit may come from a file walked earlier.
    auto lineNamed = [&](const std::string& value) -> int {
        for (int i = 0; i < X.FAtrybutySchemy.Count(); ++i)
            if (X.FAtrybutySchemy.ValueFromIndex(i) == value) return i;
        return -1;
    };
    // Each declaration becomes a line "xmlns:tns=uri", or "xmlns=uri" for the default namespace.
    // This comes before the lookups below, which have to find the file's own target namespace
    // among these lines.
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
        std::string name = ns->prefix ? "xmlns:" + std::string(platform::FromXmlChar(ns->prefix))
                                      : std::string("xmlns");
        X.FAtrybutySchemy.Add(name + "=" + platform::FromXmlChar(ns->href));
    }
    const bool hasTarget = HasAttribute(node, "targetNamespace");
    const std::string target = Attribute(node, "targetNamespace");
    if (hasTarget && versioned && !parent && prefix.empty()) {
        const int i = lineNamed(target);
        if (i >= 0) {
            X.FTargetSpaceName = X.FAtrybutySchemy.Names(i).substr(6);
            prefix = X.FTargetSpaceName;
        }
    }
    if (prefix.empty() && hasTarget) {
        const int i = lineNamed(target);
        if (i < 0) return;
        const std::string name = X.FAtrybutySchemy.Names(i);
        // The first six characters are "xmlns:", so "xmlns:tns" gives "tns". The default
        // declaration "xmlns" has five characters and gives an empty prefix.
        const std::string declared = name.size() > 6 ? name.substr(6) : std::string();
        if (main) {
            // The main file fixes the target prefix and, when there is one, raises FVersion to 1.
            // Both happen before any node is created, so the nodes pick up that version, and
            // DajPrzestrzenNazw can fall back on the prefix for later files.
            if (X.FTargetSpaceName.empty()) {
                X.FTargetSpaceName = declared;
                prefix = X.FTargetSpaceName;
                if (!X.FTargetSpaceName.empty()) X.FVersion = 1;
            }
        } else {
            prefix = declared;
        }
    }
}

// Does not load anything. It records where the file lies and queues it; BuildFromSchemas reads the
// queue after the main schema has been walked.
void TSchemaWalker::ReadImport(xmlNode* node) {
    const std::string location = Attribute(node, "schemaLocation");
    const std::string ns = Attribute(node, "namespace");
    const std::string filePart = StripToLastSlash(location);
    // These two lists let DajPrzestrzenNazw work back from a queued name: the first maps file part
    // to location, the second maps namespace to location.
    X.FSciezkiPlikow.Add(filePart + "=" + location);
    if (!ns.empty() && !location.empty()) X.FAdditionalNameSpace.Add(ns + "=" + location);
    // An import without a location names no file to read.
    if (location.empty()) return;
    // The short name is queued when the file can be found in the schema folders; otherwise the
    // full location is kept, so that OnGetXSDStream receives it as written.
    const std::string queued = X.SchemaFileExists(filePart) ? filePart : location;
    // A name is queued once, however many schemas refer to it. Without this check, files that
    // import each other would keep the queue growing and the build would not end.
    if (X.FListOfFiles.IndexOf(queued) < 0) X.FListOfFiles.Add(queued);
}

// The constraint is kept twice: a copy in the parent's own list, and the object itself in the
// unit-wide list. With no parent it goes to the unit-wide list alone, without an owning title.
void TSchemaWalker::ReadUnique(xmlNode* node, TXSDClass* parent) {
    auto unique = std::make_unique<TXSDUnique>(&X);
    unique->FName = Attribute(node, "name");
    for (xmlNode* c = FirstChildElement(node); c; c = NextSiblingElement(c)) {
        if (NodeName(c) == Q("selector")) unique->FSelector = Attribute(c, "xpath");
        if (NodeName(c) == Q("field")) unique->FFields.push_back(Attribute(c, "xpath"));
    }
    if (parent) {
        unique->FParentFulTitle = parent->FullTitle();
        if (!parent->FUniqueList)
            parent->FUniqueList = std::make_unique<TXSDUniqueListInternal>(&X);
        auto* copy = X.NewObject<TXSDUnique>();
        copy->FName = unique->FName;
        copy->FParentFulTitle = unique->FParentFulTitle;
        copy->FSelector = unique->FSelector;
        copy->FFields = unique->FFields;
        parent->FUniqueList->AddObject(copy->FName, copy);
    }
    // The name is copied first because the call below moves the pointer away, and the order in
    // which arguments are evaluated must not matter.
    const std::string name = unique->FName;
    XSDUnitState().EnsureUniqueList().AddObject(name, std::move(unique));
}

// Handles one schema node and then its children. Each branch decides what the children see:
// branches that create a node make it their parent, while the others, annotation and extension for
// instance, pass the current parent through.
void TSchemaWalker::WalkSchema(xmlNode* node, TXSDClass* parent, std::string prefix,
                               const std::string& file, TXSDAttribute* attribute, bool main) {
    TXSDClass* childParent = parent;
    // Starts as null, so an attribute is handed down just by the branches that set it: attribute,
    // unnamed simple type, and a restriction that belongs to the attribute. Elsewhere a
    // restriction applies to the parent node.
    TXSDAttribute* childAttribute = nullptr;
    const std::string name = NodeName(node);
    if (const auto pos = name.find(":schema"); pos != std::string::npos) {
        // "xs:schema" gives "xs". The main file's prefix is also kept in FXsd0Name, because
        // imported files may replace FXsdName before FindRootElement goes back to the main
        // document.
        X.FXsdName = Trim(name.substr(0, pos));
        if (main) X.FXsd0Name = X.FXsdName;
    }

    auto takeTypeAndRef = [&](TXSDClass* n) {
        if (HasAttribute(node, "type")) {
            // The two fields start out equal. ExpandNode later clears or replaces FType, while
            // FXSDType keeps the type by which the class list tells equal keys apart.
            n->FType = Attribute(node, "type");
            n->FXSDType = n->FType;
        }
        if (HasAttribute(node, "ref")) n->FRef = Attribute(node, "ref");
    };
    auto link = [&](TXSDClass* n) {
        n->FParentElement = parent;
        if (parent) AddChild(parent, n);
        childParent = n;
    };

    if (name == Q("schema")) {
        ReadSchemaRoot(node, parent, prefix, main);
    } else if (name == Q("include") || name == Q("import")) {
        ReadImport(node);
    } else if (name == Q("element")) {
        TXSDClass* n = NewNode(prefix, "element");
        if (HasAttribute(node, "fixed")) n->FFixed = Variant(Attribute(node, "fixed"));
        takeTypeAndRef(n);
        // A ref into another namespace moves the node there: with prefix "tns", the ref "dt:Adres"
        // sets FPrzestrzenNazw to "dt". A ref without a colon, or with the same prefix, changes
        // nothing.
        if (!n->FRef.empty() && !prefix.empty()) {
            const auto colon = n->FRef.find(':');
            if (colon != std::string::npos && n->FRef.substr(0, colon) != prefix)
                n->FPrzestrzenNazw = n->FRef.substr(0, colon);
        }
        // Named elements at any depth are registered, not just the top-level ones. An element with
        // a ref and no name gets its title in ExpandNode, from the class it refers to.
        if (HasAttribute(node, "name")) {
            n->SetTitle(Attribute(node, "name"));
            EnterClass(n, prefix);
        }
        ReadOccursAndFacetAttributes(node, n);
        link(n);
    } else if (name == Q("complexType")) {
        TXSDClass* n = NewNode(prefix, "complex");
        n->FIsComplexElement = true;
        takeTypeAndRef(n);
        if (!n->FType.empty()) n->OldFType = n->FType;
        ReadOccursAndFacetAttributes(node, n);
        if (HasAttribute(node, "name")) {
            n->SetTitle(Attribute(node, "name"));
            // OldFType is the name NotInAncestry compares when it looks for a type that contains
            // itself, so a type without a type attribute stores its own full title there.
            if (n->OldFType.empty()) n->OldFType = n->FullTitle();
            EnterClass(n, prefix);
        }
        link(n);
    } else if (name == Q("choice") || name == Q("sequence")) {
        // Both constructs use the kind "sequence"; the flag set below is what tells a choice from
        // a sequence.
        TXSDClass* n = NewNode(prefix, "sequence");
        (name == Q("choice") ? n->FIsChoicePackage : n->FIsSequencePackage) = true;
        ReadOccursAndFacetAttributes(node, n);
        link(n);
    } else if (name == Q("documentation")) {
        if (parent) {
            try {
                // The node two levels up is the construct that the annotation describes. Its name
                // must match the parent's title or kind, which keeps the text of an attribute, for
                // example, from being added to the element around it.
                const xmlNode* declaring = node->parent ? node->parent->parent : nullptr;
                const std::string declared = Attribute(declaring, "name");
                // The simple type took this text already when it was created.
                const bool taken = TopLevelSimpleTypeDocumentation(declaring) == node;
                if (!taken && HasAttribute(declaring, "name") &&
                    (declared == parent->FTitle || declared == parent->FName1)) {
                    // Several documentation nodes are joined with one space: "A" and "B" become "A
                    // B".
                    if (!parent->FDocumentation.empty()) parent->FDocumentation += ' ';
                    parent->FDocumentation += WithoutTabsAndBreaks(NodeText(node));
                }
            } catch (const std::exception&) {
            }
        }
    } else if (name == Q("simpleContent")) {
        if (parent) parent->FIsSimpleContent = true;
    } else if (name == Q("complexContent")) {
        if (parent) parent->FIsComplexContent = true;
    } else if (name == Q("unique")) {
        ReadUnique(node, parent);
    } else if (name == Q("restriction")) {
        // Looks for the enclosing attribute declaration. The name check makes sure that the
        // attribute handed down is the one this restriction sits in; otherwise the facets go to
        // the parent node.
        const xmlNode* decl = node->parent;
        while (decl && NodeName(decl) != Q("attribute")) decl = decl->parent;
        if (attribute && decl && Attribute(decl, "name") == attribute->FName) {
            if (HasAttribute(node, "base")) {
                attribute->FBaseType = Attribute(node, "base");
                attribute->FType = XSDTypeFromName(attribute->FBaseType);
            }
            ReadAttributeEnumerations(node, attribute);
            childAttribute = attribute;
        } else if (parent) {
            // When the parent is not an element, the nearest element above it receives the facets
            // too. Each target parses the node for itself, so restriction and enumeration objects
            // are not shared between them. An unnamed simple type creates no node, so its
            // restriction reaches the element directly.
            ApplyRestriction(node, parent);
            if (parent->FName1 != "element") {
                TXSDClass* element = parent->FParentElement;
                while (element && element->Name() != "element") element = element->FParentElement;
                if (element) ApplyRestriction(node, element);
            }
        }
    } else if (name == Q("attribute")) {
        auto* a = X.NewObject<TXSDAttribute>();
        a->FName = Attribute(node, "name");
        if (HasAttribute(node, "default")) a->FDefault = Variant(Attribute(node, "default"));
        if (HasAttribute(node, "fixed")) a->FFixed = Variant(Attribute(node, "fixed"));
        a->FUse = Attribute(node, "use") == "required";
        if (HasAttribute(node, "type")) {
            a->FBaseType = Attribute(node, "type");
            a->FType = XSDTypeFromName(a->FBaseType);
        }
        // The titled owner is preferred. The fallback further down runs when none was found and
        // attaches the attribute to the untitled parent.
        TXSDClass* owner = nullptr;
        try {
            owner = FindTitledOwner(parent);
            if (owner) owner->FAttributeList.AddObject(a->FName, a);
        } catch (const std::exception&) {
        }
        if (!owner && parent) parent->FAttributeList.AddObject(a->FName, a);
        // Lets a simple type nested in the attribute reach it, so that its restriction sets the
        // attribute's type and values.
        childAttribute = a;
    } else if (name == Q("simpleType")) {
        if (HasAttribute(node, "name")) {
            TXSDClass* n = NewNode(prefix, "");
            n->FIsSimpleType = true;
            n->SetTitle(Attribute(node, "name"));
            // The description is taken at creation, trimmed. The documentation branch finds the
            // same node later in the walk and skips it, otherwise the text would appear twice.
            if (const xmlNode* doc = TopLevelSimpleTypeDocumentation(node)) {
                const std::string text = Trim(WithoutTabsAndBreaks(NodeText(doc)));
                if (!text.empty()) n->FDocumentation = text;
            }
            takeTypeAndRef(n);
            n->OldFType = n->FType;
            if (n->OldFType.empty()) n->OldFType = n->FullTitle();
            ReadOccursAndFacetAttributes(node, n);
            if (parent) AddChild(parent, n);
            EnterClass(n, prefix);
            n->FParentElement = parent;
            childParent = n;
        } else {
            // An unnamed simple type creates no node and is transparent: both the parent and the
            // attribute go on to its restriction.
            childAttribute = attribute;
        }
    } else if (name == Q("extension")) {
        const std::string base = Attribute(node, "base");
        if (!base.empty()) {
            try {
                // The base becomes the type of the titled owner, which for an inline complex type
                // is the element around it. FIsExtension then makes ExpandNode put the children of
                // the base before the node's own.
                TXSDClass* owner = FindTitledOwner(parent);
                if (!owner) owner = parent;
                if (owner) {
                    owner->FType = base;
                    owner->FXSDType = base;
                    owner->FIsExtension = true;
                }
            } catch (const std::exception&) {
            }
        }
    } else if (name == Q("union")) {
        const std::string members = Attribute(node, "memberTypes");
        if (parent && !members.empty()) parent->FMemberTypes = members;
    } else if (name == Q("group")) {
        // Serves both forms of the construct: a named group is registered as a class, and a group
        // with a ref is a placeholder that ExpandNode fills through FRef.
        TXSDClass* n = NewNode(prefix, "group");
        n->FIsGroupElement = true;
        takeTypeAndRef(n);
        ReadOccursAndFacetAttributes(node, n);
        if (HasAttribute(node, "name")) {
            n->SetTitle(Attribute(node, "name"));
            EnterClass(n, prefix);
        }
        link(n);
    }

    // A failure inside one construct skips the rest of its siblings, not the build.
    try {
        // A construct that throws in its own branch has not reached this loop yet, so its children
        // are not read either. The main flag goes down as false, which keeps the handling of the
        // main schema to the outermost call.
        for (xmlNode* c = FirstChildElement(node); c; c = NextSiblingElement(c))
            WalkSchema(c, childParent, prefix, file, childAttribute, false);
    } catch (const std::exception&) {
    }
}

// Takes the first named element directly under the main schema, passing over the one name excluded
// below, compared without regard to case. The node returned belongs to the main document, which
// must stay loaded while it is used.
xmlNode* TSchemaWalker::FindRootElement(xmlNode* root) const {
    const std::string wanted = X.FXsd0Name + ":element";
    for (xmlNode* c = FirstChildElement(root); c; c = NextSiblingElement(c)) {
        if (NodeName(c) == wanted && HasAttribute(c, "name") &&
            !AnsiSameText(Attribute(c, "name"), "PozycjeSzczegolowe"))
            return c;
    }
    return nullptr;
}

// Tries the text as written, then without its prefixes. With keepXsd the second try is left out
// for "xsd:" and "xs:" names, so that "xsd:date" is not mistaken for a schema class that happens
// to be called "date".
TXSDClass* TSchemaWalker::FindTypeClass(const std::string& text, bool keepXsd) const {
    int i = X.FListOfXSDClass.IndexOf(text);
    if (i < 0 && !(keepXsd && (StartsWith(text, "xsd:") || StartsWith(text, "xs:"))))
        i = X.FListOfXSDClass.IndexOf(StripPathPrefixes(text));
    return i < 0 ? nullptr : X.FListOfXSDClass.Classes(i);
}

// Follows the types from class to class and derives FBaseType from the last name met. An element
// of type "tns:TKwota", whose class has type "xsd:decimal", ends at "xsd:decimal", since no class
// is found for it, and is resolved from "decimal". A node with neither type nor ref keeps its
// FBaseType.
void TSchemaWalker::ResolveBaseType(TXSDClass* node) const {
    std::string last;
    // Holds the node itself from the start, so a type that leads back to itself or to an earlier
    // step ends the loop.
    std::set<const TXSDClass*> seen{node};
    for (const TXSDClass* current = node; current;) {
        const std::string& text = !current->FType.empty() ? current->FType : current->FRef;
        if (text.empty()) break;
        last = text;
        TXSDClass* found = FindTypeClass(text, true);
        if (!found || !seen.insert(found).second) break;
        ++found->FReferenceCounter;
        current = found;
    }
    if (last.empty()) return;
    const auto colon = last.find(':');
    const std::string bare = colon == std::string::npos ? last : last.substr(colon + 1);
    if (!bare.empty()) node->FBaseType = XSDTypeFromName(bare);
}

// Compares the name with both the original type and the full title of each ancestor. A false
// result makes ExpandNode fill in the child without copying the members of its type, which is what
// stops a self-containing type from unfolding for good.
bool TSchemaWalker::NotInAncestry(const TXSDClass* node, const std::string& typeName) {
    for (const TXSDClass* n = node; n; n = n->FParentElement)
        if (typeName == n->OldFType || typeName == n->FullTitle()) return false;
    return true;
}

// Uses an explicit stack and a visited set, because expanded types share child nodes and the
// structure may be reached along several paths or contain a loop.
bool TSchemaWalker::InSubtree(const TXSDClass* root, const TXSDClass* node) {
    std::set<const TXSDClass*> seen;
    std::vector<const TXSDClass*> pending{root};
    while (!pending.empty()) {
        const TXSDClass* n = pending.back();
        pending.pop_back();
        if (n == node) return true;
        if (!seen.insert(n).second) continue;
        for (int i = 0; i < n->ChildCount(); ++i) pending.push_back(n->GetChild(i));
    }
    return false;
}

// Looks up the registered class with the same full title and type. The node gets its own list
// object, and a list it already has is left alone.
void TSchemaWalker::CopyUniqueFromType(TXSDClass* node) {
    if (node->FTitle.empty() || node->FUniqueList) return;
    const int i = X.FListOfXSDClass.IndexOf(node->FullTitle(), node->FXSDType);
    if (i < 0) return;
    const TXSDClass* cls = X.FListOfXSDClass.Classes(i);
    if (cls != node && cls->FUniqueList)
        node->FUniqueList = std::make_unique<TXSDUniqueListInternal>(*cls->FUniqueList);
}

// Merges the type or ref target into the node, then does the same for its children. With copy
// false the plain fields are still merged, but attributes, children and enumerations are not.
void TSchemaWalker::ExpandNode(TXSDClass* node, int depth, bool copy, bool clear) {
    // The limit follows FUnboundedValue: were that 50, depth 100 would pass and depth 101 would
    // throw.
    if (depth > 2 * X.FUnboundedValue) throw std::runtime_error(kRecursionError);
    // Has to come before the merge, which clears and replaces the FType that this call follows.
    ResolveBaseType(node);

    TXSDClass* t = nullptr;
    if (!node->FType.empty()) {
        t = FindTypeClass(node->FType, true);
        // An element named like its type can find itself in the class list; merging a node into
        // itself is avoided by treating that as no type.
        if (t == node) t = nullptr;
        if (t && clear) {
            // The name is saved before it is cleared, because the ancestry check for deeper nodes
            // needs the original type. A built-in type finds no class, so its FType stays in
            // place.
            node->OldFType = node->FType;
            node->FType.clear();
        }
    } else if (!node->FRef.empty()) {
        t = FindTypeClass(node->FRef, false);
        if (t == node) t = nullptr;
    }

    if (t) {
        if (copy) {
            for (const auto& e : t->FAttributeList.Entries()) {
                // Attribute objects are shared with the type, not cloned. The list may refuse an
                // entry, so the reference counter rises just when the list has really grown.
                const int before = node->FAttributeList.Count();
                node->FAttributeList.AddObject(e.Key, e.Object);
                if (node->FAttributeList.Count() > before)
                    ++static_cast<TXSDAttribute*>(e.Object)->FReferenceCounter;
            }
            int insertAt = 0;
            // A node declared inside its own type would become its own descendant.
            const bool recursive = InSubtree(t, node);
            // Both arms of the conditional yield a vector by value, so the loop runs over a
            // snapshot of the type's children.
            for (const auto& e :
                 recursive ? std::vector<TXSDStringList::Entry>() : t->FChildList.Entries()) {
                auto* child = static_cast<TXSDClass*>(e.Object);
                // A child the node already has under that title wins over the one from the type.
                if (!child->FTitle.empty() && node->FChildList.IndexOf(child->FTitle) >= 0)
                    continue;
                // For an extension the inherited children come first and keep their order: base A,
                // B and own C give A, B, C. The flag tested is the node's own, since the type's
                // flag is merged further down.
                if (node->FIsExtension) {
                    node->FChildList.InsertObject(insertAt++, e.Key, child);
                } else {
                    node->FChildList.AddObject(e.Key, child);
                }
                // The child itself is shared between the type and each node that uses it, so a
                // change made through one parent is visible under the others.
                ++child->FReferenceCounter;
            }
            // Without enumerations of its own the node takes over the type's list. If it restricts
            // this very type, it keeps its narrower list and just borrows missing descriptions: an
            // own "PL" without text takes the text of the type's "PL".
            if (node->FEnumerations.Empty()) {
                node->FEnumerations = t->FEnumerations;
            } else if (node->FRestriction && node->FRestriction->FBaseType == t->OldFType) {
                for (const auto& e : node->FEnumerations.Entries()) {
                    auto* en = static_cast<TXSDEnumeration*>(e.Object);
                    if (!en->FDocumentation.empty()) continue;
                    for (const auto& te : t->FEnumerations.Entries()) {
                        auto* ten = static_cast<TXSDEnumeration*>(te.Object);
                        if (platform::VarToStr(ten->FValue) == platform::VarToStr(en->FValue)) {
                            en->FDocumentation = ten->FDocumentation;
                            break;
                        }
                    }
                }
            }
            ++t->FReferenceCounter;
        }
        node->FDefault = t->FDefault;
        // The node's own fixed value wins, while the default and the flags below are taken from
        // the type. FIsExtension is the exception: once set on the node it stays.
        if (!HasValue(node->FFixed)) node->FFixed = t->FFixed;
        node->FIsChoicePackage = t->FIsChoicePackage;
        node->FIsComplexElement = t->FIsComplexElement;
        node->FIsSequencePackage = t->FIsSequencePackage;
        node->FIsSimpleContent = t->FIsSimpleContent;
        node->FIsComplexContent = t->FIsComplexContent;
        node->FIsSimpleType = t->FIsSimpleType;
        node->FMixed = t->FMixed;
        if (!node->FIsExtension) node->FIsExtension = t->FIsExtension;
        // The node now points one step further down: after merging "tns:TKwota" it holds that
        // class's own type, such as "xsd:decimal".
        node->FType = t->FType;
        // -1 stands for "not set". A node with maxLength 10 keeps 10 when its type says 35; a node
        // at -1 takes the 35.
        auto unset = [](int& field, int from) {
            if (field == -1) field = from;
        };
        unset(node->FMaxOccurs, t->FMaxOccurs);
        unset(node->FMinOccurs, t->FMinOccurs);
        unset(node->FMinLength, t->FMinLength);
        unset(node->FMaxLength, t->FMaxLength);
        unset(node->FLength, t->FLength);
        unset(node->FTotalDigits, t->FTotalDigits);
        unset(node->FFractionDigits, t->FFractionDigits);
        auto bound = [](Variant& field, const Variant& from) {
            if (!HasValue(field)) field = from;
        };
        bound(node->FMinInclusive, t->FMinInclusive);
        bound(node->FMaxInclusive, t->FMaxInclusive);
        bound(node->FMinExclusive, t->FMinExclusive);
        bound(node->FMaxExclusive, t->FMaxExclusive);
        if (!node->FRestriction) {
            // The restriction object is shared with the type from here on, so its patterns belong
            // to both.
            node->FRestriction = t->FRestriction;
        } else if (t->FRestriction && t->FRestriction != node->FRestriction) {
            // Patterns of the type go before the node's own. The branch condition excludes a
            // shared object, because inserting a vector's own range into itself is not allowed.
            auto& own = node->FRestriction->FPattern;
            own.insert(own.begin(), t->FRestriction->FPattern.begin(),
                       t->FRestriction->FPattern.end());
        }
        if (node->FRestriction) ++node->FRestriction->FReferenceCounter;
        if (node->FDocumentation.empty()) node->FDocumentation = t->FDocumentation;
        // A resolved ref gives the node its title. It is moved to FRef2 and cleared, so that a
        // later pass over the same node does not resolve it again.
        if (!node->FRef.empty()) {
            node->FTitle = t->FTitle;
            node->FRef2 = node->FRef;
            node->FRef.clear();
        }
        SetDispatchers(node);
        for (int i = 0; i < node->ChildCount(); ++i) {
            node->GetChild(i)->SetOnGetValue(node->FOnGetValue);
            node->GetChild(i)->SetOnGetCondition(node->FOnGetCondition);
        }
    }

    // Runs after the merge, so children taken over from the type are expanded too, one level
    // deeper.
    for (int i = 0; i < node->ChildCount(); ++i) {
        TXSDClass* child = node->GetChild(i);
        // OldFType is preferred because FType may already have been replaced by an earlier
        // expansion of the same shared child.
        const std::string typeName = !child->OldFType.empty() ? child->OldFType : child->FType;
        ExpandNode(child, depth + 1, NotInAncestry(node, typeName), true);
    }
    CopyUniqueFromType(node);
}

void TSchemaWalker::BuildElementTree(xmlNode* rootDeclaration) {
    // All base types are resolved before any expansion, while the FType texts still form the chain
    // written in the schemas; the next loop rewrites them.
    for (int i = X.FListOfXSDClass.Count() - 1; i >= 0; --i)
        ResolveBaseType(X.FListOfXSDClass.Classes(i));
    for (int i = X.FListOfXSDClass.Count() - 1; i >= 0; --i)
        ExpandNode(X.FListOfXSDClass.Classes(i), 1, true, true);

    const std::string name = Attribute(rootDeclaration, "name");
    const std::string type = Attribute(rootDeclaration, "type");
    // Must have the same form as the key built in EnterClass: "tns:Dokument" with a target prefix,
    // plain "Dokument" without one. The declared type is passed as well, since several classes can
    // share a key.
    const std::string key = X.FTargetSpaceName.empty() ? name : X.FTargetSpaceName + ":" + name;
    const int i = X.FListOfXSDClass.IndexOf(key, type);
    if (i < 0) {
        const std::string text = "Nie znaleziono obiektu \"" + name + "\" na liscie klas";
        X.DoMessageBox(text, mbb_Error, mbb_OK);
        X.FBuildErrors.push_back(text);
        return;
    }
    TXSDClass* cls = X.FListOfXSDClass.Classes(i);
    // The document element is a new object made from the registered class, so the class list keeps
    // its own entry.
    TXSDElement* doc = X.NewObject<TXSDElement>(cls);
    doc->FVersion = X.FVersion;
    if (X.FVersion == 1 || X.FVersion == 2) doc->FPrzestrzenNazw = cls->FPrzestrzenNazw;
    // Namespace declarations become fixed string attributes of the document element, apart from
    // those named xmlns:xsd or xmlns:xs. Number marks a line as used, so it is not turned into an
    // attribute a second time.
    for (int k = 0; k < X.FAtrybutySchemy.Count(); ++k) {
        TXSDStringList::Entry& line = X.FAtrybutySchemy.At(k);
        const std::string lineName = X.FAtrybutySchemy.Names(k);
        if (line.Number != 0 || lineName == "xmlns:xsd" || lineName == "xmlns:xs") continue;
        auto* a = X.NewObject<TXSDAttribute>();
        a->FName = lineName;
        a->FType = TXSDType::txsdString;
        a->FFixed = Variant(X.FAtrybutySchemy.ValueFromIndex(k));
        doc->FAttributeList.AddObject(a->FName, a);
        line.Number = 1;
    }
    // Set before the expansion; should that throw, BuildFromSchemas resets the field to null.
    X.FDocumentElement = doc;
    ExpandNode(doc, 1, true, true);
}

// ---------------------------------------------------------------------------

bool TOrvikXSDXML::SchemaFileExists(const std::string& FilePart) const {
    // Names that IsPlainFileName rejects count as not found, and ReadImport then queues the full
    // location instead.
    if (!platform::IsPlainFileName(FilePart)) return false;
    std::vector<std::filesystem::path> folders = SchemaFolders;
    // Without configured folders the main file's folder is searched. For a main file given as
    // "a.xsd" that path is empty, and "." is used in its place.
    if (folders.empty()) folders.push_back(std::filesystem::path(Trim(FFileName)).parent_path());
    for (const auto& folder : folders)
        if (platform::FindFileInFolder(folder.empty() ? "." : folder, FilePart)) return true;
    return false;
}

std::filesystem::path TOrvikXSDXML::ResolveSchemaFile(const std::string& AFileName) const {
    // The main file is opened by the path the owner gave; the folder search below applies to the
    // other files.
    if (AFileName == Trim(FFileName)) return AFileName;
    // A schema names its imports by location; only the file name counts, and it is
    // looked for in the owner's schema folders, never elsewhere.
    const std::string filePart = FilePartOf(AFileName);
    std::vector<std::filesystem::path> folders = SchemaFolders;
    if (folders.empty()) folders.push_back(std::filesystem::path(Trim(FFileName)).parent_path());
    if (platform::IsPlainFileName(filePart)) {
        // Folders are tried in order and the first hit is returned. When there is none, the
        // exception names the location as requested and BuildFromSchemas records it.
        for (const auto& folder : folders)
            if (auto found = platform::FindFileInFolder(folder.empty() ? "." : folder, filePart))
                return *found;
    }
    throw std::runtime_error("Nie odnaleziono pliku schematu " + AFileName);
}

void TOrvikXSDXML::DoLoad(TXMLDocument& XMLDoc, const std::string& AFileName) {
    // The event goes first and may supply the schema from elsewhere; an empty optional means the
    // file is read from disk.
    if (OnGetXSDStream) {
        if (std::optional<std::string> bytes = OnGetXSDStream(this, AFileName)) {
            XMLDoc.LoadFromBytes(*bytes);
            return;
        }
    }
    XMLDoc.LoadFromFile(ResolveSchemaFile(AFileName));
    // Lists the files read from disk, under the requested name and not the resolved path. A failed
    // load throws before this line, and content from the event is not entered.
    FRealInternalFiles.push_back(AFileName);
}

// Finds the prefix for a queued file in three steps: by the folder of its location, by the
// namespace named in its import, and by the target prefix. It runs before that file is walked, so
// it sees just the declarations of earlier files. If the result is empty, ReadSchemaRoot may still
// derive one from the file's own target namespace.
std::string TOrvikXSDXML::DajPrzestrzenNazw(const std::string& fileName) const {
    std::string result;
    const int entry = FSciezkiPlikow.IndexOfName(fileName);
    // Turns a queued short name back into the location recorded by ReadImport, because the short
    // name has no folder to compare.
    const std::string replaced = entry >= 0 ? FSciezkiPlikow.ValueFromIndex(entry) : fileName;
    const std::string folder = FolderPartOf(replaced);
    if (!folder.empty()) {
        for (int i = 0; i < FAtrybutySchemy.Count(); ++i) {
            const std::string name = FAtrybutySchemy.Names(i);
            if (StartsWith(name, "xmlns:") &&
                AnsiSameText(FAtrybutySchemy.ValueFromIndex(i), folder)) {
                result = name.substr(6);
                break;
            }
        }
    }
    // Goes on to the next entry while no prefix has been found, which also covers an import whose
    // namespace is undeclared or is the default one.
    for (int k = 0; result.empty() && k < FAdditionalNameSpace.Count(); ++k) {
        const std::string value = FAdditionalNameSpace.ValueFromIndex(k);
        const std::string filePart = AfterLastOf(value, "/\\:");
        if (!(AnsiSameText(filePart, fileName) || AnsiSameText(filePart, replaced) ||
              AnsiSameText(value, replaced) || AnsiSameText(value, fileName)))
            continue;
        const std::string ns = FAdditionalNameSpace.Names(k);
        for (int i = 0; i < FAtrybutySchemy.Count(); ++i) {
            if (AnsiSameText(FAtrybutySchemy.ValueFromIndex(i), ns)) {
                const std::string name = FAtrybutySchemy.Names(i);
                result = name.size() > 6 ? name.substr(6) : std::string();
                break;
            }
        }
    }
    // An include names no namespace of its own, so its file takes the target prefix of the main
    // schema.
    if (result.empty() && (FVersion == 1 || FVersion == 2)) result = FTargetSpaceName;
    return result;
}

void TOrvikXSDXML::BuildFromSchemas() {
    FBuildErrors.clear();
    const std::string mainFile = Trim(FFileName);
    // Lives to the end of the build, since the root declaration passed to BuildElementTree is a
    // node inside it. Imported documents can go after their walk, because the model keeps text and
    // not XML nodes.
    TXMLDocument mainDoc;
    try {
        if (mainFile.empty()) throw std::runtime_error("brak nazwy pliku");
        DoLoad(mainDoc, mainFile);
    } catch (const std::exception& e) {
        const std::string text = "Wybrany plik jest nieprawidlowy";
        DoMessageBox(text, mbb_Error, mbb_OK);
        FBuildErrors.push_back(text + ": " + mainFile + ": " + e.what());
        return;
    }
    TSchemaWalker walker(*this);
    try {
        // The main schema goes first: it sets the version and the target prefix, and fills the
        // queue of files read below.
        walker.WalkSchema(mainDoc.DocumentElement(), nullptr, "", mainFile, nullptr, true);
        // The count is read afresh on each pass, because walking a file may append its own imports
        // to the queue.
        for (int i = 0; i < FListOfFiles.Count(); ++i) {
            const std::string file = FListOfFiles.Strings(i);
            TXMLDocument doc;
            try {
                DoLoad(doc, file);
            } catch (const std::exception& e) {
                // One unreadable file ends the build before the tree is made; the reason goes to
                // FBuildErrors without a message box.
                FBuildErrors.push_back("Nie można odczytać pliku schematu " + file + ": " +
                                       e.what());
                return;
            }
            walker.WalkSchema(doc.DocumentElement(), nullptr, DajPrzestrzenNazw(file), file,
                              nullptr, false);
        }
        xmlNode* root = walker.FindRootElement(mainDoc.DocumentElement());
        // Has to come before BuildElementTree, which turns the remaining lines into attributes;
        // the files of a build often repeat the same declarations.
        if (!FAtrybutySchemy.Empty()) FAtrybutySchemy.ClearDuplicates();
        if (root) {
            walker.BuildElementTree(root);
        } else {
            const std::string text =
                "Nastąpił błąd odczytu pliku - nie znaleziono głównego elementu!";
            DoMessageBox(text, mbb_Error, mbb_OK);
            FBuildErrors.push_back(text);
        }
    } catch (const std::exception& e) {
        // A failed expansion may leave a half-built tree, so the document element is dropped and
        // FBuildErrors explains why.
        FDocumentElement = nullptr;
        FBuildErrors.push_back(e.what());
    }
}

}  // namespace qo::formmodel
