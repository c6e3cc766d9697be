// The DIGX definition loader and the saved model: its writer (SaveObjectToXml of
// every model object) and its reader (the constructors that take a saved node).

#include <set>
#include <stdexcept>

#include "formmodel/xml_text_helpers.h"
#include "formmodel/xsd/orvik_xsd_xml.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "platform/codepage.h"

namespace qo::formmodel {

namespace {

// --- writing -------------------------------------------------------------

void AddText(xmlNode* parent, const char* tag, std::string_view text) {
    // Empty text leaves no element, so the saved model does not tell an empty field from a missing
    // one.
    if (!text.empty()) SetText(AddChildElement(parent, tag), text);
}
void AddBool(xmlNode* parent, const char* tag, bool value) {
    if (value) SetText(AddChildElement(parent, tag), BoolToXMLText(true));
}
// byDefault must equal the field's initial value, because ReadInt leaves the field alone when the
// tag is absent. With a default of -1, a value of 0 is written and -1 is not.
void AddInt(xmlNode* parent, const char* tag, int value, int byDefault) {
    if (value != byDefault) SetText(AddChildElement(parent, tag), IntToXMLText(value));
}
void AddVariant(xmlNode* parent, const char* tag, const Variant& value) {
    if (VarHasValue(value)) SetText(AddChildElement(parent, tag), VarToXMLText(value));
}

std::string LinesText(const std::vector<std::string>& lines) {
    std::string text;
    // Each line, the last one too, ends in CR LF. SplitLines reverses this: a and b become "a", CR
    // LF, "b", CR LF, and come back as two lines.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Writes a list element with one item per entry; nothing when the list is empty.
bool SaveList(xmlNode* parent, const char* tag, TXSDStringList& list) {
    if (list.Empty()) return true;
    xmlNode* node = AddChildElement(parent, tag);
    // On loading, CheckListCount compares this number with the items found, so the two have to
    // agree.
    SetAttribute(node, "cnt", std::to_string(list.Count()));
    return list.SaveObjectToXml(node);
}

// --- reading -------------------------------------------------------------

std::vector<std::string> SplitLines(std::string_view text) {
    // CR, LF and CR LF each end one line, and a break at the very end adds no empty line. Two
    // breaks in a row give an empty line between, so list entries that are empty survive saving.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
        // For "a", CR, LF, "b" the end moves from 1 to 2 and the next line starts at 3.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

int ParseInt(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    // std::stoi stops at the first character that is not a digit, so "12x" would pass as 12
    // without this check. It throws by itself when there is no number or the number does not fit.
    if (used != text.size()) throw std::invalid_argument("'" + text + "' is not an integer");
    return value;
}

xmlNode* Child(xmlNode* node, const char* tag) { return ChildElement(node, tag); }

// A missing tag leaves the field as it was, while a tag that is present but empty clears it. The
// other Read helpers also rely on the field holding its default beforehand.
void ReadText(xmlNode* node, const char* tag, std::string& field) {
    if (xmlNode* c = Child(node, tag)) field = UTF8ToText(NodeText(c));
}
void ReadBool(xmlNode* node, const char* tag, bool& field) {
    // Just the text "-1" means true; "1" or "true" reads as false.
    if (xmlNode* c = Child(node, tag)) field = NodeText(c) == "-1";
}
void ReadInt(xmlNode* node, const char* tag, int& field) {
    if (xmlNode* c = Child(node, tag)) field = ParseInt(NodeText(c));
}
void ReadVariant(xmlNode* node, const char* tag, Variant& field) {
    // The value becomes a text Variant, as its original kind is not in the file.
    if (xmlNode* c = Child(node, tag)) field = Variant(UTF8ToText(NodeText(c)));
}

int CountChildElements(const xmlNode* node) {
    int n = 0;
    for (xmlNode* c = FirstChildElement(node); c; c = NextSiblingElement(c)) ++n;
    return n;
}

// The item count of a list element must match its items.
void CheckListCount(const xmlNode* list, const char* longName) {
    // Both attribute names are accepted, "count" first, although the writers here use "cnt". A
    // list with neither is refused.
    const char* attr = HasAttribute(list, "count") ? "count"
                       : HasAttribute(list, "cnt") ? "cnt"
                                                   : nullptr;
    bool ok = false;
    if (attr) {
        try {
            // A count that is not a number is treated like a wrong one, so the message names the
            // list instead of the bad text.
            ok = ParseInt(Attribute(list, attr)) == CountChildElements(list);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok) {
        throw std::runtime_error(std::string("Niewłaściwa ilość elementów na liście: \"") +
                                 longName + "\"");
    }
}

std::string ItemKey(const xmlNode* item) {
    // "cpt" is what the writers produce; "opis" is read when "cpt" is absent.
    return UTF8ToText(HasAttribute(item, "cpt") ? Attribute(item, "cpt") : Attribute(item, "opis"));
}

// The definition is read as ISO-8859-1 so that its texts come back as the file's
// own bytes, each decoded as its field requires.
std::string FileBytes(std::string_view latin1Text) {
    std::string bytes;
    for (std::size_t pos = 0; pos < latin1Text.size();) {
        const std::size_t start = pos;
        const char32_t ch = platform::NextUtf8CodePoint(latin1Text, pos);
        // Each character below 0x100 turns back into the one byte it was read from. The UTF-8
        // bytes C4 85 arrive as two characters and leave as C4 85 again.
        if (ch < 0x100) {
            bytes += static_cast<char>(ch);
        } else {  // a character reference beyond the byte range
            // Such a character never was a single byte, so its UTF-8 sequence is kept: a reference
            // to U+0105 gives C4 85.
            bytes.append(latin1Text.substr(start, pos - start));
        }
    }
    return bytes;
}

std::string Utf8Field(std::string_view latin1Text) {
    std::string bytes = FileBytes(latin1Text);
    // Bytes that form valid UTF-8 are kept, and others are taken as Windows-1250. A lone B9 is not
    // valid UTF-8, so it is converted and becomes U+0105, while plain ASCII reads the same either
    // way.
    return platform::IsValidUtf8(bytes) ? bytes : platform::Cp1250ToUtf8(bytes);
}

// Does no UTF-8 check, so it suits only texts known to be Windows-1250: the bytes C4 85 would
// become two characters here, not one.
std::string Cp1250Field(std::string_view latin1Text) {
    return platform::Cp1250ToUtf8(FileBytes(latin1Text));
}

// Nodes on the path being written; a node met again there would never end.
thread_local std::set<const TXSDClass*>* gWriting = nullptr;

}  // namespace

// --- lists ---------------------------------------------------------------

bool TXSDStringList::SaveObjectToXml(xmlNode* AParentNode) {
    for (const auto& e : FEntries) {
        if (!e.Object) continue;
        xmlNode* item = AddChildElement(AParentNode, e.Object->ObjectTag());
        SetAttribute(item, "cpt", e.Key);
        if (!e.Object->SaveObjectToXml(item)) return false;
    }
    return true;
}

bool TXSDStringList::SaveTekstToXml(xmlNode* AParentNode) {
    SetText(AParentNode, Text());
    return true;
}

// Differs from the base writer only in the tag, a fixed "itm" instead of the object's own. Reading
// is not affected, since the readers walk the child elements without looking at their tags.
bool TXSDAttributeList::SaveObjectToXml(xmlNode* AParentNode) {
    for (const auto& e : FEntries) {
        if (!e.Object) continue;
        xmlNode* item = AddChildElement(AParentNode, "itm");
        SetAttribute(item, "cpt", e.Key);
        if (!e.Object->SaveObjectToXml(item)) return false;
    }
    return true;
}

// These lines carry a number and no object, so the base writer would skip them. A number of 0 is
// left out, and the loader puts 0 back.
bool TAtrybutySchemyList::SaveObjectToXml(xmlNode* AParentNode) {
    for (const auto& e : FEntries) {
        xmlNode* item = AddChildElement(AParentNode, "itm");
        if (e.Number != 0) SetAttribute(item, "clt", std::to_string(e.Number));
        SetAttribute(item, "cpt", e.Key);
    }
    return true;
}

int TXSDUniqueList::SaveObjectToXml(const TOrvikXSDXML* AOrvikXSDXML, xmlNode* AParentNode, bool) {
    if (!AParentNode) return -1;
    int written = 0;
    for (const auto& e : FEntries) {
        // The list is shared by the whole process, so constraints of other components are skipped.
        // The result counts just the items written, and SaveModelToXml stores it as the list's
        // count.
        if (!e.Object || e.Object->FXSDXML != AOrvikXSDXML) continue;
        xmlNode* item = AddChildElement(AParentNode, e.Object->ObjectTag());
        SetAttribute(item, "cpt", e.Key);
        if (!e.Object->SaveObjectToXml(item)) break;
        ++written;
    }
    return written;
}

// --- objects -------------------------------------------------------------

bool TXSDRestriction::SaveObjectToXml(xmlNode* AParentNode) {
    AddInt(AParentNode, "p51", static_cast<int>(FWhiteSpaces), ws_preserve);
    if (!FPattern.empty()) AddText(AParentNode, "L11", LinesText(FPattern));
    AddText(AParentNode, "p2", FBaseType);
    return true;
}

TXSDRestriction::TXSDRestriction(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TMainObj(AXSDXML) {
    int ws = ws_preserve;
    ReadInt(AParentNode, "p51", ws);
    // Checked before the cast, so that no number outside 0 to 2 ends up in the enum.
    if (ws < ws_preserve || ws > ws_collapse)
        throw std::runtime_error("p51: " + std::to_string(ws));
    FWhiteSpaces = static_cast<TWhiteSpaces>(ws);
    if (xmlNode* c = Child(AParentNode, "L11")) FPattern = SplitLines(UTF8ToText(NodeText(c)));
    ReadText(AParentNode, "p2", FBaseType);
}

bool TXSDAttribute::SaveObjectToXml(xmlNode* AParentNode) {
    // Tag numbers mean different things in different classes. Here p41 is the type's ordinal and
    // p2 the base type's text; in TXSDClass p2 is the ordinal and p41 a text.
    AddInt(AParentNode, "p41", static_cast<int>(FType), static_cast<int>(TXSDType::txsd1type));
    AddText(AParentNode, "p2", FBaseType);
    AddText(AParentNode, "p55", FMemberTypes);
    AddText(AParentNode, "p29", FName);
    AddBool(AParentNode, "p47", FUse);
    AddVariant(AParentNode, "p4", FDefault);
    AddVariant(AParentNode, "p8", FFixed);
    return true;
}

namespace {
TXSDType ReadXSDType(xmlNode* node, const char* tag, TXSDType byDefault) {
    int ordinal = static_cast<int>(byDefault);
    ReadInt(node, tag, ordinal);
    // txsd1type serves both as the default and as the highest ordinal accepted, so a type placed
    // after it in the enum would be refused on loading.
    if (ordinal < 0 || ordinal > static_cast<int>(TXSDType::txsd1type))
        throw std::runtime_error(std::string(tag) + ": " + std::to_string(ordinal));
    return static_cast<TXSDType>(ordinal);
}
}  // namespace

TXSDAttribute::TXSDAttribute(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TMainObj(AXSDXML) {
    FType = ReadXSDType(AParentNode, "p41", TXSDType::txsd1type);
    ReadText(AParentNode, "p2", FBaseType);
    ReadText(AParentNode, "p55", FMemberTypes);
    ReadText(AParentNode, "p29", FName);
    ReadBool(AParentNode, "p47", FUse);
    ReadVariant(AParentNode, "p4", FDefault);
    ReadVariant(AParentNode, "p8", FFixed);
}

bool TXSDUnique::SaveObjectToXml(xmlNode* AParentNode) {
    AddText(AParentNode, "p29", FName);
    AddText(AParentNode, "p30", FParentFulTitle);
    AddText(AParentNode, "p36", FSelector);
    if (!FFields.empty()) AddText(AParentNode, "L6", LinesText(FFields));
    return true;
}

TXSDUnique::TXSDUnique(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TMainObj(AXSDXML) {
    auto read = [&](const char* tag) {
        xmlNode* c = Child(AParentNode, tag);
        // These texts go through UTF8XMLToText, not the UTF8ToText that ReadText uses, so ReadText
        // cannot simply replace this helper.
        return c ? UTF8XMLToText(NodeText(c)) : std::string();
    };
    FName = read("p29");
    FParentFulTitle = read("p30");
    FSelector = read("p36");
    if (Child(AParentNode, "L6")) FFields = SplitLines(read("L6"));
}

bool TXSDEnumeration::SaveObjectToXml(xmlNode* AParentNode) {
    AddText(AParentNode, "p6", FDocumentation);
    AddVariant(AParentNode, "p48", FValue);
    return true;
}

TXSDEnumeration::TXSDEnumeration(TOrvikXSDXML* AXSDXML, xmlNode* AParentNode) : TMainObj(AXSDXML) {
    ReadText(AParentNode, "p6", FDocumentation);
    ReadVariant(AParentNode, "p48", FValue);
}

// Writes the node and, through its child list, the whole subtree. Tags and defaults must match
// ReadFromXml line by line: a field added to one has to be added to the other. The outermost call
// sets up the path set that nested calls share, so that a node contained in itself is found before
// the recursion runs without end.
bool TXSDClass::SaveObjectToXml(xmlNode* AParentNode) {
    std::set<const TXSDClass*> path;
    const bool outermost = gWriting == nullptr;
    if (outermost) gWriting = &path;
    // Clears the pointer on every way out, an exception included. Otherwise the next save on this
    // thread would use a set that no longer exists.
    struct Reset {
        bool active;
        ~Reset() {
            if (active) gWriting = nullptr;
        }
    } reset{outermost};
    // Only nodes on the current path count. A node listed twice under one parent is fine, because
    // it leaves the set after its first visit; a node reached again below itself throws.
    if (!gWriting->insert(this).second)
        throw std::runtime_error("element " + NodeName() + " contains itself");

    xmlNode* n = AParentNode;
    AddInt(n, "p2", static_cast<int>(FBaseType), static_cast<int>(TXSDType::txsd1type));
    AddText(n, "p29", FName1);
    AddText(n, "p39", FTitle);
    AddText(n, "p31", FPrzestrzenNazw);
    AddText(n, "p6", FDocumentation);
    AddText(n, "p56", FComment);
    AddText(n, "p41", FType);
    AddText(n, "p52", FXSDType);
    AddText(n, "p55", FMemberTypes);
    AddText(n, "p33", FRef);
    AddText(n, "p32", FRef2);
    AddBool(n, "p12", FIsChoicePackage);
    AddBool(n, "p3", FChoiceUse);
    AddBool(n, "p13", FIsComplexElement);
    AddBool(n, "p15", FIsSequencePackage);
    AddBool(n, "p16", FIsSimpleContent);
    AddBool(n, "p57", FIsComplexContent);
    AddBool(n, "p17", FIsSimpleType);
    AddBool(n, "p14", FIsExtension);
    AddBool(n, "p28", FMixed);
    AddBool(n, "p58", FIsGroupElement);
    AddInt(n, "p23", FMaxOccurs, -1);
    AddInt(n, "p27", FMinOccurs, -1);
    AddInt(n, "p26", FMinLength, -1);
    AddInt(n, "p22", FMaxLength, -1);
    AddInt(n, "p18", FLength, -1);
    AddInt(n, "p40", FTotalDigits, -1);
    AddInt(n, "p9", FFractionDigits, -1);
    AddInt(n, "p60", FObjectIndex, -1);
    AddVariant(n, "p4", FDefault);
    AddVariant(n, "p25", FMinInclusive);
    AddVariant(n, "p21", FMaxInclusive);
    AddVariant(n, "p24", FMinExclusive);
    AddVariant(n, "p20", FMaxExclusive);
    AddVariant(n, "p8", FFixed);
    bool ok = true;
    // The restriction goes straight into p35, without the key attribute that list items have. One
    // with all fields at their defaults leaves p35 empty, and the reader then creates no object.
    if (FRestriction) ok = FRestriction->SaveObjectToXml(AddChildElement(n, "p35"));
    // After the first failure the remaining lists are not attempted.
    ok = ok && SaveList(n, "L3", FAttributeList);
    ok = ok && SaveList(n, "L5", FEnumerations);
    ok = ok && SaveList(n, "L4", FChildList);
    if (ok && FUniqueList) ok = SaveList(n, "L14", *FUniqueList);
    // Takes the node off the path so that it may appear again in another branch.
    gWriting->erase(this);
    return ok;
}

// Expects a freshly built node, since missing tags leave fields at their initial values. Children
// are built by the constructor that calls this method, so the recursion goes as deep as the saved
// tree. Restrictions and list items are created through FXSDXML, which therefore must not be null
// when the element has any.
void TXSDClass::ReadFromXml(xmlNode* AParentNode) {
    xmlNode* n = AParentNode;
    FBaseType = ReadXSDType(n, "p2", TXSDType::txsd1type);
    ReadText(n, "p29", FName1);
    ReadText(n, "p39", FTitle);
    ReadText(n, "p31", FPrzestrzenNazw);
    ReadText(n, "p6", FDocumentation);
    ReadText(n, "p56", FComment);
    ReadText(n, "p41", FType);
    ReadText(n, "p52", FXSDType);
    ReadText(n, "p55", FMemberTypes);
    ReadText(n, "p33", FRef);
    ReadText(n, "p32", FRef2);
    ReadBool(n, "p12", FIsChoicePackage);
    ReadBool(n, "p3", FChoiceUse);
    ReadBool(n, "p13", FIsComplexElement);
    ReadBool(n, "p15", FIsSequencePackage);
    ReadBool(n, "p16", FIsSimpleContent);
    ReadBool(n, "p57", FIsComplexContent);
    ReadBool(n, "p17", FIsSimpleType);
    ReadBool(n, "p14", FIsExtension);
    ReadBool(n, "p28", FMixed);
    ReadBool(n, "p58", FIsGroupElement);
    ReadInt(n, "p23", FMaxOccurs);
    ReadInt(n, "p27", FMinOccurs);
    ReadInt(n, "p26", FMinLength);
    ReadInt(n, "p22", FMaxLength);
    ReadInt(n, "p18", FLength);
    ReadInt(n, "p40", FTotalDigits);
    ReadInt(n, "p9", FFractionDigits);
    ReadInt(n, "p60", FObjectIndex);
    ReadVariant(n, "p4", FDefault);
    ReadVariant(n, "p25", FMinInclusive);
    ReadVariant(n, "p21", FMaxInclusive);
    ReadVariant(n, "p24", FMinExclusive);
    ReadVariant(n, "p20", FMaxExclusive);
    ReadVariant(n, "p8", FFixed);
    xmlNode* r = Child(n, "p35");
    // "c6" is the restriction's own object tag and is accepted when p35 is absent.
    if (!r) r = Child(n, "c6");
    if (r && r->children) FRestriction = FXSDXML->NewObject<TXSDRestriction>(r);
    if (xmlNode* list = Child(n, "L3")) {
        CheckListCount(list, "AttributeList");
        // The attribute list ignores duplicates: of two items with equal keys the first is linked,
        // and the second is created but not listed by this node.
        for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item))
            FAttributeList.AddObject(ItemKey(item), FXSDXML->NewObject<TXSDAttribute>(item));
    }
    if (xmlNode* list = Child(n, "L5")) {
        CheckListCount(list, "Enumerations");
        for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item))
            FEnumerations.AddObject(ItemKey(item), FXSDXML->NewObject<TXSDEnumeration>(item));
    }
    // Unlike the lists above, this one is read without comparing its count, so a missing or
    // different count does not stop the load.
    if (xmlNode* list = Child(n, "L4")) {
        for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item))
            FChildList.AddObject(ItemKey(item), FXSDXML->NewObject<TXSDClass>(item));
    }
    if (xmlNode* list = Child(n, "L14"); list && !FUniqueList) {
        xmlNode* first = FirstChildElement(list);
        const TXSDUniqueList* unique = XSDUnitState().UniqueList.get();
        // The node's constraints are taken only if the name of the first is already in the
        // process-wide list. LoadModelFromXml therefore has to fill that list before it creates
        // any node.
        if (first && unique && unique->IndexOf(ItemKey(first)) >= 0) {
            FUniqueList = std::make_unique<TXSDUniqueListInternal>(FXSDXML);
            for (xmlNode* item = first; item; item = NextSiblingElement(item))
                FUniqueList->AddObject(ItemKey(item), FXSDXML->NewObject<TXSDUnique>(item));
        }
    }
}

// --- component -----------------------------------------------------------

bool TOrvikXSDXML::SaveModelToXml(xmlNode* AParentNode) {
    // Without a document element nothing is added to AParentNode.
    if (!AParentNode || !FDocumentElement) return false;
    try {
        xmlNode* c1 = AddChildElement(AParentNode, "c1");
        if (FVersion != 0) SetAttribute(c1, "p50", std::to_string(FVersion));
        if (FVersionDigx != 0) SetAttribute(c1, "p49", std::to_string(FVersionDigx));
        // Unlike the two versions above, a missing p59 is read back as -1, so a value of 0 returns
        // as -1.
        if (fObjectNameVersion > 0) SetAttribute(c1, "p59", std::to_string(fObjectNameVersion));
        if (TXSDUniqueList* unique = XSDUnitState().UniqueList.get()) {
            // The element has to exist before the call, as SaveObjectToXml writes into it and
            // returns -1 without a node.
            xmlNode* list = AddChildElement(c1, "L10");
            const int written = unique->SaveObjectToXml(this, list, IsProject());
            if (written > 0) {
                SetAttribute(list, "cnt", std::to_string(written));
            } else {
                // An L10 without a count would be refused on loading, so an empty one is removed.
                // It is unlinked first because xmlFreeNode does not detach a node from its parent.
                xmlUnlinkNode(list);
                xmlFreeNode(list);
            }
        }
        AddText(c1, "p10", FHTTPXSDFileName);
        // The name "xsd" is left out, and the loader then keeps the name the component already
        // has.
        if (FXsdName != "xsd") AddText(c1, "p54", FXsdName);
        AddText(c1, "p11", FInitialScript);
        AddText(c1, "p37", FTargetSpaceName);
        AddText(c1, "p7", FFileName);
        if (!SaveList(c1, "L9", FListOfXSDClass)) return false;
        if (!SaveList(c1, "L2", FAtrybutySchemy)) return false;
        return FDocumentElement->SaveObjectToXml(AddChildElement(c1, "c4"));
    } catch (const std::exception& e) {
        // Exceptions, such as the one for an element that contains itself, end as a message and a
        // false result. What was written under c1 before that stays in the caller's tree.
        DoMessageBox("Błąd serjalizacji modelu dla: " + FXsdName + ". " + e.what(), mbb_Error,
                     mbb_OK);
        return false;
    }
}

// Rebuilds the component from an ObjectModel element. The order matters: constraints come before
// classes and the document element, because nodes look them up while being read, and activation
// comes last.
bool TOrvikXSDXML::LoadModelFromXml(xmlNode* AParentNode) {
    try {
        if (!AParentNode) throw std::runtime_error("brak elementu \"ObjectModel\"");
        // Removes this component's earlier constraints so that loading again does not list them
        // twice. It happens before c1 is looked for, so they are gone even if the load then fails.
        XSDUnitState().EnsureUniqueList().ClearObjects(this);
        xmlNode* c1 = Child(AParentNode, "c1");
        if (!c1) throw std::runtime_error("brak elementu \"c1\"");
        auto attrInt = [&](const char* name, int byDefault) {
            return HasAttribute(c1, name) ? ParseInt(Attribute(c1, name)) : byDefault;
        };
        // Kept in 8 bits, so a saved 256 would read as 0. A missing attribute gives the default,
        // while one that is not an integer throws.
        FVersion = static_cast<std::uint8_t>(attrInt("p50", 0));
        FVersionDigx = static_cast<std::uint8_t>(attrInt("p49", 0));
        fObjectNameVersion = attrInt("p59", -1);
        if (xmlNode* list = Child(c1, "L10")) {
            CheckListCount(list, "ListaUnique");
            for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item)) {
                // The process-wide list owns these objects, hence make_unique rather than the
                // component's NewObject.
                XSDUnitState().EnsureUniqueList().AddObject(
                    ItemKey(item), std::make_unique<TXSDUnique>(this, item));
            }
        }
        ReadText(c1, "p54", FXsdName);
        ReadText(c1, "p11", FInitialScript);
        ReadText(c1, "p37", FTargetSpaceName);
        ReadText(c1, "p7", FFileName);
        if (xmlNode* list = Child(c1, "L9")) {
            CheckListCount(list, "ListOfXSDClass");
            for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item))
                FListOfXSDClass.AddObject(ItemKey(item), NewObject<TXSDClass>(item));
        }
        if (xmlNode* list = Child(c1, "L2")) {
            CheckListCount(list, "AtrybutySchemy");
            for (xmlNode* item = FirstChildElement(list); item; item = NextSiblingElement(item)) {
                // Either attribute name is accepted, "clt" first; with neither, the line gets 0,
                // matching the writer, which leaves 0 out.
                const char* number = HasAttribute(item, "clt")         ? "clt"
                                     : HasAttribute(item, "ClassType") ? "ClassType"
                                                                       : nullptr;
                FAtrybutySchemy.AddObject(ItemKey(item), nullptr,
                                          number ? ParseInt(Attribute(item, number)) : 0);
            }
        }
        if (xmlNode* c4 = Child(c1, "c4")) {
            FDocumentElement = NewObject<TXSDElement>(c4);
            // Set once the whole tree is built, so that the handlers can spread from the root to
            // all its descendants.
            FDocumentElement->SetOnGetValue(OnGetValue);
            FDocumentElement->SetOnGetCondition(OnGetCondition);
        }
        SetActive(true);
        return true;
    } catch (const std::exception& e) {
        // Every failure in the load, from a bad count to a bad number, leaves as one exception
        // type with the same opening text and the cause after it.
        throw std::runtime_error(std::string("Bląd przy odczycie modelu obiektów: ") + e.what());
    }
}

// Turns each child element into a "name=text" line. Values and IndexOfName can then find it by
// name, and as they split at the first "=", further ones in the text are kept.
void TOrvikXSDXML::ReadDefinitionEntries(xmlNode* List, TXSDStringList& Target) const {
    for (xmlNode* entry = FirstChildElement(List); entry; entry = NextSiblingElement(entry)) {
        std::string name = Utf8Field(NodeName(entry));
        // In versioned definitions "_cln_" in an element name stands for a colon, so a_cln_b
        // becomes a:b. FVersionDigx must therefore be set before this method is called.
        if (FVersionDigx != 0) {
            for (auto pos = name.find("_cln_"); pos != std::string::npos;
                 pos = name.find("_cln_", pos + 1))
                name.replace(pos, 5, ":");
        }
        // Entry texts given as child elements make one line each.
        std::string text;
        if (FirstChildElement(entry)) {
            for (xmlNode* c = FirstChildElement(entry); c; c = NextSiblingElement(c)) {
                // The break goes between lines and not after the last: children a and b give "a",
                // CR LF, "b".
                if (c != FirstChildElement(entry)) text += "\r\n";
                text += Utf8Field(NodeText(c));
            }
        } else {
            text = Utf8Field(NodeText(entry));
        }
        Target.Add(name + "=" + text);
    }
}

// Loads a definition in two passes over the same bytes: the first takes the versions, scripts and
// definitions, and the second, if there is an ObjectModel, the saved model. Info, Wartosci and
// Warunki are required, while the scripts and the model are optional.
void TOrvikXSDXML::LoadDigXFromStream(std::string_view Stream) {
    TXSDUnitState& unit = XSDUnitState();
    // The definitions are shared by the whole process and are emptied before parsing. A stream
    // that cannot be read therefore leaves them empty, and a new load replaces those of any other
    // component.
    unit.ConditionDefinitions.Clear();
    unit.ValueDefinitions.Clear();
    TXMLDocument doc;
    try {
        doc.LoadFromBytes(Stream, "ISO-8859-1");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Bląd w strumieniu danych: ") + e.what());
    }
    const auto missing = [](const char* element) {
        return std::runtime_error(std::string("Bląd w strumieniu danych: Brak elementu \"") +
                                  element + "\"");
    };
    xmlNode* root = doc.DocumentElement();
    xmlNode* info = Child(root, "Info");
    if (!info) throw missing("Info");
    // A version that is not a number counts as 0 here instead of failing the load, so its texts
    // are decoded as those of an unversioned definition.
    auto integer = [](xmlNode* node) {
        try {
            return ParseInt(NodeText(node));
        } catch (const std::exception&) {
            return 0;
        }
    };
    // Read before any text, because both the decoding below and the colon names in
    // ReadDefinitionEntries depend on FVersionDigx. Without its element, a version keeps the value
    // the component already had.
    if (xmlNode* v = Child(info, "Version")) FVersion = static_cast<std::uint8_t>(integer(v));
    if (xmlNode* v = Child(info, "VersionDigx"))
        FVersionDigx = static_cast<std::uint8_t>(integer(v));
    // Before definition versions these two texts were Windows-1250.
    const auto versioned = [this](const std::string& text) {
        return FVersionDigx != 0 ? Utf8Field(text) : Cp1250Field(text);
    };
    if (xmlNode* s = Child(Child(root, "Skrypty"), "SHTTPSciezka"))
        FHTTPXSDFileName = versioned(NodeText(s));
    if (xmlNode* s = Child(root, "SkryptPoczatkowy")) {
        if (FirstChildElement(s)) {
            std::vector<std::string> lines;
            // One child element may hold several lines, so each is split and all are joined again
            // with CR LF after every line. A script given directly as text keeps its own line
            // breaks.
            for (xmlNode* c = FirstChildElement(s); c; c = NextSiblingElement(c))
                for (auto& line : SplitLines(versioned(NodeText(c))))
                    lines.push_back(std::move(line));
            FInitialScript = LinesText(lines);
        } else {
            FInitialScript = versioned(NodeText(s));
        }
    }
    xmlNode* values = Child(root, "Wartosci");
    if (!values) throw missing("Wartosci");
    ReadDefinitionEntries(values, unit.ValueDefinitions);
    xmlNode* conditions = Child(root, "Warunki");
    if (!conditions) throw missing("Warunki");
    ReadDefinitionEntries(conditions, unit.ConditionDefinitions);
    if (Child(root, "ObjectModel")) {
        // The saved model is UTF-8 text throughout.
        TXMLDocument model;
        try {
            model.LoadFromBytes(Stream);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("Bląd w strumieniu danych: ") + e.what());
        }
        // The model carries its own versions, and LoadModelFromXml puts them in place of those
        // from Info, or 0 where c1 has none. The definitions above have been decoded by then, so
        // they still follow the version in Info.
        LoadModelFromXml(Child(model.DocumentElement(), "ObjectModel"));
    }
}

}  // namespace qo::formmodel
