#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "formmodel/dialog_types.h"
#include "formmodel/xsd/xml_document.h"
#include "formmodel/xsd/xsd_lists.h"
#include "formmodel/xsd/xsd_nodes.h"

namespace qo::formmodel {

// Supplier of schema files: the bytes of the file named by URL, or nothing to let
// the component read it from its schema folders.
using TGetStreamEvent =
    std::function<std::optional<std::string>(void* Sender, const std::string& URL)>;

enum TClearUniqeObject { cuoNoClear, cuoOwns, cuoAll };

// The XSD-driven model of one declaration form.
class TOrvikXSDXML {
public:
    TOrvikXSDXML();
    ~TOrvikXSDXML();
    TOrvikXSDXML(const TOrvikXSDXML&) = delete;
    TOrvikXSDXML& operator=(const TOrvikXSDXML&) = delete;

    // Creates a model object owned by this component.
    template <class T, class... Args>
    T* NewObject(Args&&... args) {
        auto object = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = object.get();
        FAllElements.push_back(std::move(object));
        return raw;
    }

    // Builds the model from the schemas when no saved model is loaded, then
    // writes the declaration when CreateXML is set.
    std::string ValidateXSD(bool CreateXML, TClearUniqeObject ClearUniqeObject,
                            const std::string& aTKodKrajuClass = {},
                            const std::string& aTKodKrajuUEClass = {});
    std::string ReturnXML();
    bool LoadXSD(const std::string& AXSDFileName);
    void DoLoad(TXMLDocument& XMLDoc, const std::string& AFileName);
    std::string DajPrzestrzenNazw(const std::string& fileName) const;

    void LoadDigXFromStream(std::string_view Stream);
    bool LoadModelFromXml(xmlNode* AParentNode);
    bool SaveModelToXml(xmlNode* AParentNode);

    // A copy of the class list (keys and borrowed nodes).
    std::vector<std::pair<std::string, TXSDClass*>> CreateClassList() const;
    bool AttachmentExists() const { return !FAttachmentList.empty(); }
    std::string MakeFileFilter(const std::string& XsdDataType) const;
    int GetFilterIndex(const std::string& XsdDataType, const std::string& AFiledValue) const;
    std::string GetList1(const std::string& typeName, bool SortedList) const;

    void AddRealInternalFileName(const std::string& ARealFileName) {
        FRealInternalFiles.push_back(ARealFileName);
    }
    int RealInternalFileCount() const { return static_cast<int>(FRealInternalFiles.size()); }
    const std::string& GetRealInternalFileName(int index) const {
        return FRealInternalFiles.at(index);
    }
    void SetRealInternalFileName(int index, const std::string& Value) {
        FRealInternalFiles.at(index) = Value;
    }

    // Dispatchers handed to the nodes built from schemas.
    void DoGetValue(TXSDClass* Sender, const std::string& AValueDef, std::uint16_t ATypeVar,
                    int AItemIndex, bool& AUse, Variant& AValue);
    void DoGetCondition(TXSDClass* Sender, const std::string& ACondition, int AItemIndex,
                        bool& AUse);
    void DoErrors(TXSDClass* Sender, const std::string& Name, TXSDClass* Element, int ItemIndex,
                  const std::vector<std::string>& Errors);

    // Without an OnMessageBox handler the box is shown by the UI layer, owned by no window.
    void ShowErrorMessage(const std::string& Text);
    TMessageBoxResult DoMessageBox(const std::string& Text, TMessageBoxType MessageType,
                                   TMessageBoxButtons MessageButtons);

    // Properties.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    std::uint8_t Version() const { return FVersion; }
    void SetVersion(std::uint8_t Value) { FVersion = Value; }
    std::uint8_t VersionDigx() const { return FVersionDigx; }
    void SetVersionDigx(std::uint8_t Value) { FVersionDigx = Value; }
    const std::string& XSDFileName() const { return FFileName; }
    void SetXSDFileName(const std::string& Value) { FFileName = Value; }
    int UnboundedValue() const { return FUnboundedValue; }
    void SetUnboundedValue(int Value) { FUnboundedValue = Value; }
    const std::string& HTTPXSDFileName() const { return FHTTPXSDFileName; }
    void SetHTTPXSDFileName(const std::string& Value) { FHTTPXSDFileName = Value; }
    const std::string& InitialScript() const { return FInitialScript; }
    void SetInitialScript(const std::string& Value) { FInitialScript = Value; }
    const std::string& LogicalXMLBody() const { return FLogicalXMLBody; }
    bool UseTrim() const { return FUseTrim; }
    void SetUseTrim(bool Value) { FUseTrim = Value; }
    bool IsProject() const { return false; }
    int ObjectNameVersion() const { return fObjectNameVersion; }
    TXSDElement* DocumentElement() const { return FDocumentElement; }
    const std::vector<std::string>& AttachmentList() const { return FAttachmentList; }
    std::vector<std::string>& AttachmentList() { return FAttachmentList; }

    // Folders where schema files named by the schemas are looked for (by their file
    // name only). Empty: the folder of the main schema.
    std::vector<std::filesystem::path> SchemaFolders;
    // Why the last build from schemas produced no model; empty after a good build.
    const std::vector<std::string>& BuildErrors() const { return FBuildErrors; }

    TErrorsEvent OnErrors;
    TGetValueEvent OnGetValue;
    TGetConditionEvent OnGetCondition;
    TGetStreamEvent OnGetXSDStream;
    TMessageBoxEvent OnMessageBox;

    // Fields, in the order of the design; the schema walk, the model reader and the
    // generation share them.
    int FUnboundedValue = 300;
    std::string FHTTPXSDFileName;
    std::string FInitialScript;
    std::string FLogicalXMLBody;
    bool FUseTrim = true;
    bool FActive = false;
    std::string FTargetSpaceName;
    std::string FFileName;
    TXSDStringList FListOfFiles;
    TListOfXSDClass FListOfXSDClass;
    TAtrybutySchemyList FAtrybutySchemy;
    TXSDStringList FSciezkiPlikow;
    TXSDStringList FAdditionalNameSpace;
    std::vector<std::string> FRealInternalFiles;
    std::string FXsdName = "xsd";
    std::string FXsd0Name;
    std::uint8_t FVersion = 0;
    std::uint8_t FVersionDigx = 0;
    std::vector<std::unique_ptr<TMainObj>> FAllElements;
    TXSDElement* FDocumentElement = nullptr;
    int fObjectNameVersion = -1;
    std::vector<std::string> FAttachmentList;

private:
    friend class TSchemaWalker;

    void BuildFromSchemas();
    std::filesystem::path ResolveSchemaFile(const std::string& AFileName) const;
    bool SchemaFileExists(const std::string& FilePart) const;
    void ReadDefinitionEntries(xmlNode* List, TXSDStringList& Target) const;

    std::vector<std::string> FBuildErrors;
};

}  // namespace qo::formmodel
