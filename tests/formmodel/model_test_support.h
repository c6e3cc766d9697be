#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formmodel/xsd/orvik_xsd_xml.h"
#include "platform/xml_handles.h"

namespace qo::formmodel::test {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("qo_formmodel_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The folder and every folder below it, in a stable order.
inline std::vector<std::filesystem::path> FoldersUnder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> folders{dir};
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin() + 1, folders.end());
    return folders;
}

// Keeps the texts of the boxes a model shows.
inline std::vector<std::string>& RecordBoxes(TOrvikXSDXML& model, std::vector<std::string>& boxes) {
    model.OnMessageBox = [&boxes](void*, const std::string& text, const std::string& caption,
                                  TMessageBoxType, TMessageBoxButtons) {
        boxes.push_back(caption + ": " + text);
        return mbr_OK;
    };
    return boxes;
}

// Builds the model of a schema set from its main file, looking for the further
// schema files in `folders`.
inline void BuildModel(TOrvikXSDXML& model, const std::filesystem::path& mainFile,
                       std::vector<std::filesystem::path> folders) {
    model.SchemaFolders = std::move(folders);
    model.LoadXSD(mainFile.string());
    model.SetActive(true);
    model.ValidateXSD(false, cuoAll);
}

// The saved model of `model` under an "ObjectModel" element, as indented XML.
inline std::string SavedModelText(TOrvikXSDXML& model) {
    platform::XmlDocPtr doc(xmlNewDoc(platform::ToXmlChar("1.0")));
    xmlNode* root = xmlNewNode(nullptr, platform::ToXmlChar("ObjectModel"));
    xmlDocSetRootElement(doc.get(), root);
    if (!model.SaveModelToXml(root)) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &mem, &size, "UTF-8", 1);
    platform::XmlCharPtr owned(mem);
    return std::string(platform::FromXmlChar(owned.get()), static_cast<std::size_t>(size));
}

// Reads a saved model written by SavedModelText into `model`.
inline void LoadSavedModel(TOrvikXSDXML& model, const std::string& text) {
    platform::XmlErrorCollector errors;
    platform::XmlDocPtr doc = platform::ParseXmlMemory(text, errors);
    if (!doc) throw std::runtime_error(errors.Text());
    model.LoadModelFromXml(xmlDocGetRootElement(doc.get()));
}

}  // namespace qo::formmodel::test
