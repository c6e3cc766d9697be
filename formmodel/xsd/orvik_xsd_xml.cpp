/*
 * Runs the life of one form model: it is created, activated, built from schemas at most once by
 * ValidateXSD, and written out as XML by ReturnXML. The model objects belong to FAllElements,
 * while the class list and FDocumentElement only point at them. Paths, reported errors and the
 * unique list live outside the object in XSDUnitState(), so the constructor, destructor and each
 * generation reset their share of it. The remaining methods answer questions about enumeration
 * types for file dialogs and choice lists, or pass events and messages on to handlers set by the
 * host.
 */
#include "formmodel/xsd/orvik_xsd_xml.h"

#include "formmodel/xml_text_helpers.h"
#include "formmodel/xsd/xsd_unit_state.h"
#include "platform/text_case.h"
#include "platform/ui/message_box.h"

namespace qo::formmodel {

using platform::AnsiSameText;
using platform::VarToStr;

namespace {

constexpr const char* kCaption = "UWAGA!";

// Part of an enumeration value that names a file extension; empty when skipped.
std::string ExtensionOf(const std::string& value) {
    // "image/png" gives "png". A value without a slash counts as an extension only up to four
    // characters: "pdf" stays, "document" gives an empty text.
    const auto slash = value.find('/');
    if (slash != std::string::npos) return value.substr(slash + 1);
    return value.size() < 5 ? value : std::string();
}

}  // namespace

TOrvikXSDXML::TOrvikXSDXML()
    : FListOfFiles(this),
      FListOfXSDClass(this),
      FAtrybutySchemy(this),
      FSciezkiPlikow(this, true, TDuplicates::dupIgnore),
      FAdditionalNameSpace(this, true, TDuplicates::dupIgnore) {
    // This state is not a member, so creating a component also discards a path or reported errors
    // left by earlier work.
    TXSDUnitState& unit = XSDUnitState();
    unit.CurrentPath.clear();
    unit.ReportedErrors.Clear();
}

TOrvikXSDXML::~TOrvikXSDXML() {
    TXSDUnitState& unit = XSDUnitState();
    unit.PathStack.clear();
    // Must happen while the model objects still exist, since the list holds entries belonging to
    // this component.
    if (unit.UniqueList) unit.UniqueList->ClearObjects(this);
    // A borrowed pointer into FAllElements, cleared before its target goes. The objects are then
    // destroyed newest first, an order that clearing the vector would not promise, so those
    // created earlier outlive the later ones.
    FDocumentElement = nullptr;
    while (!FAllElements.empty()) FAllElements.pop_back();
    unit.CurrentPath.clear();
}

void TOrvikXSDXML::SetActive(bool Value) {
    // Setting the same value again must not touch the attachments; only a real switch to inactive
    // empties them. The model itself stays.
    if (Value == FActive) return;
    FActive = Value;
    if (!Value) FAttachmentList.clear();
}

bool TOrvikXSDXML::LoadXSD(const std::string& AXSDFileName) {
    // Only remembers the name; nothing is read or checked at this point, so true does not mean
    // that the file exists.
    FFileName = AXSDFileName;
    return true;
}

std::string TOrvikXSDXML::ValidateXSD(bool CreateXML, TClearUniqeObject ClearUniqeObject,
                                      const std::string&, const std::string&) {
    // The attachments and the unique list are reset even if the component turns out to be inactive
    // below.
    FAttachmentList.clear();
    TXSDUnitState& unit = XSDUnitState();
    // The unique list is left alone altogether only for a loaded model (version other than 0) with
    // cuoNoClear. Otherwise a missing list is created, and an existing one is cleared for this
    // owner (cuoOwns), for all owners (cuoAll) or not at all.
    if (!(FVersionDigx != 0 && ClearUniqeObject == cuoNoClear)) {
        if (!unit.UniqueList) {
            unit.EnsureUniqueList();
        } else if (ClearUniqeObject == cuoOwns) {
            unit.UniqueList->ClearObjects(this);
        } else if (ClearUniqeObject == cuoAll) {
            unit.UniqueList->ClearObjects(nullptr);
        }
    }
    // The refusal travels in the same string as the XML, so a caller has to check Active() to tell
    // them apart.
    if (!FActive) return "Proszę aktywować komponent";
    // A second call reuses the model: building again would add to the same lists.
    if (FVersionDigx == 0 && !FDocumentElement && FListOfXSDClass.Empty()) BuildFromSchemas();
    // A failed build is not reported here; its reasons are in BuildErrors().
    return CreateXML ? ReturnXML() : std::string();
}

std::string TOrvikXSDXML::ReturnXML() {
    TXSDUnitState& unit = XSDUnitState();
    TXMLDocument doc;
    doc.Activate();
    unit.PathStack.clear();
    if (FDocumentElement) {
        const std::string name = FDocumentElement->FullTitle();
        // libxml copies the name, so the local string may go out of scope; the document owns the
        // new root node.
        xmlDocSetRootElement(doc.Doc(), xmlNewNode(nullptr, platform::ToXmlChar(name.c_str())));
    }
    unit.CurrentPath.clear();
    // Needs the root set above, which the element fills in. Without a document element the saved
    // document has no root.
    if (FDocumentElement) FDocumentElement->ReturnXML(doc.DocumentElement(), -1, std::string());
    std::string text = doc.SaveToString();
    FLogicalXMLBody = FormatXMLText(text, false, false, false);
    // Cleared after the run, so the next generation starts with no errors marked as reported.
    unit.ReportedErrors.Clear();
    return text;
}

std::vector<std::pair<std::string, TXSDClass*>> TOrvikXSDXML::CreateClassList() const {
    std::vector<std::pair<std::string, TXSDClass*>> list;
    for (int i = 0; i < FListOfXSDClass.Count(); ++i)
        list.emplace_back(FListOfXSDClass.Strings(i), FListOfXSDClass.Classes(i));
    return list;
}

// For a type with "image/png" and "image/jpeg" the result is "Wszystkie
// |*.png;*.jpg;*.jpeg|image/png|*.png|image/jpeg|*.jpg;*.jpeg|Wszystkie pliki |*.*". An unknown
// type gives just the last pair.
std::string TOrvikXSDXML::MakeFileFilter(const std::string& XsdDataType) const {
    const std::string all = "Wszystkie pliki |*.*";
    if (XsdDataType.empty()) return all;
    std::string filter, patterns;
    for (int i = 0; i < FListOfXSDClass.Count(); ++i) {
        const TXSDClass* node = FListOfXSDClass.Classes(i);
        if (!node || !AnsiSameText(node->FTitle, XsdDataType)) continue;
        for (const auto& e : node->FEnumerations.Entries()) {
            const auto* en = static_cast<const TXSDEnumeration*>(e.Object);
            if (!en) continue;
            const std::string value = VarToStr(en->FValue);
            const std::string ext = ExtensionOf(value);
            if (ext.empty()) continue;
            std::string pattern;
            if (AnsiSameText(ext, "tif") || AnsiSameText(ext, "tiff")) {
                pattern = "*.tif;*.tiff";
            } else if (AnsiSameText(ext, "jpg") || AnsiSameText(ext, "jpeg")) {
                pattern = "*.jpg;*.jpeg";
            } else {
                pattern = "*." + ext;
            }
            if (!filter.empty()) filter += "|";
            filter += value + "|" + pattern;
            if (!patterns.empty()) patterns += ";";
            patterns += pattern;
        }
        // Only the first class with this title counts, even if it has no usable values.
        break;
    }
    // Goes in front of the single values, so the dialog offers all fitting files first.
    if (!patterns.empty()) filter = "Wszystkie |" + patterns + "|" + filter;
    if (!filter.empty()) filter += "|";
    return filter + all;
}

int TOrvikXSDXML::GetFilterIndex(const std::string& XsdDataType,
                                 const std::string& AFiledValue) const {
    // -1 stands for "no match" throughout.
    if (XsdDataType.empty() || AFiledValue.empty()) return -1;
    for (int i = 0; i < FListOfXSDClass.Count(); ++i) {
        const TXSDClass* node = FListOfXSDClass.Classes(i);
        if (!node || !AnsiSameText(node->FTitle, XsdDataType)) continue;
        const auto& entries = node->FEnumerations.Entries();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto* en = static_cast<const TXSDEnumeration*>(entries[k].Object);
            if (en && AnsiSameText(VarToStr(en->FValue), AFiledValue))
                return static_cast<int>(k) + 2;
        }
        return -1;
    }
    return -1;
}

// Unlike the filter methods, this goes through all classes and merges the values of each one that
// matches; dupIgnore drops repeated lines.
std::string TOrvikXSDXML::GetList1(const std::string& typeName, bool SortedList) const {
    TXSDStringList lines(nullptr, SortedList, TDuplicates::dupIgnore);
    for (int i = 0; i < FListOfXSDClass.Count(); ++i) {
        const TXSDClass* node = FListOfXSDClass.Classes(i);
        if (!node) continue;
        std::string full = node->FullTitle();
        std::string bare;
        for (char ch : full)
            if (ch != ':') bare += ch;
        // A type can be asked for in three forms: "tns:TKraj", "tnsTKraj" or the title alone.
        if (!AnsiSameText(bare, typeName) && !AnsiSameText(full, typeName) &&
            !AnsiSameText(node->FTitle, typeName))
            continue;
        for (const auto& e : node->FEnumerations.Entries()) {
            const auto* en = static_cast<const TXSDEnumeration*>(e.Object);
            if (!en) continue;
            const std::string value = VarToStr(en->FValue);
            if (!en->FDocumentation.empty()) {
                // The description goes left of "=" and the value right. Without a description the
                // value fills both sides, and an entry lacking both is left out.
                lines.Add(en->FDocumentation + "=" + value);
            } else if (!value.empty()) {
                lines.Add(value + "=" + value);
            }
        }
    }
    return lines.Text();
}

void TOrvikXSDXML::DoGetValue(TXSDClass* Sender, const std::string& AValueDef,
                              std::uint16_t ATypeVar, int AItemIndex, bool& AUse, Variant& AValue) {
    // With no handler, AUse and AValue keep what the caller put in, so the caller must set its
    // defaults first. The two dispatchers below likewise do nothing without a handler.
    if (OnGetValue) OnGetValue(Sender, AValueDef, ATypeVar, AItemIndex, AUse, AValue);
}

void TOrvikXSDXML::DoGetCondition(TXSDClass* Sender, const std::string& ACondition, int AItemIndex,
                                  bool& AUse) {
    if (OnGetCondition) OnGetCondition(Sender, ACondition, AItemIndex, AUse);
}

void TOrvikXSDXML::DoErrors(TXSDClass* Sender, const std::string& Name, TXSDClass* Element,
                            int ItemIndex, const std::vector<std::string>& Errors) {
    if (OnErrors) OnErrors(Sender, Name, Element, ItemIndex, Errors);
}

void TOrvikXSDXML::ShowErrorMessage(const std::string& Text) {
    DoMessageBox(Text, mbb_Error, mbb_OK);
}

TMessageBoxResult TOrvikXSDXML::DoMessageBox(const std::string& Text, TMessageBoxType MessageType,
                                             TMessageBoxButtons MessageButtons) {
    // A handler replaces the built-in box completely, and its answer is returned unchanged.
    if (OnMessageBox) return OnMessageBox(this, Text, kCaption, MessageType, MessageButtons);
    namespace ui = platform::ui;
    ui::MessageBoxRequest request;
    request.text = Text;
    request.caption = kCaption;
    // Every type other than mbb_Error gets the information icon.
    request.icon = MessageType == mbb_Error ? ui::MsgIcon::Error : ui::MsgIcon::Information;
    switch (MessageButtons) {
        case mbb_OK:
            request.buttons = ui::MsgButtons::OK;
            break;
        case mbb_YesNo:
            request.buttons = ui::MsgButtons::YesNo;
            break;
        case mbb_YesNoCancel:
            request.buttons = ui::MsgButtons::YesNoCancel;
            break;
        case mbb_OKCancel:
            request.buttons = ui::MsgButtons::OKCancel;
            break;
    }
    switch (ui::MessageBox(request)) {
        case ui::MsgResult::Yes:
            return mbr_Yes;
        case ui::MsgResult::No:
            return mbr_No;
        case ui::MsgResult::Cancel:
            return mbr_Cancel;
        // Any result other than Yes, No or Cancel counts as OK.
        default:
            return mbr_OK;
    }
}

}  // namespace qo::formmodel
