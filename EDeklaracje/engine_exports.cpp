#include "EDeklaracje/engine_exports.h"

#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EDeklaracje/attachment_files.h"
#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/outbox_window.h"
#include "EDeklaracje/send_data_edeklaracje.h"
#include "EDeklaracje/xml_data.h"
#include "EDeklaracje/zip_routines.h"
#include "lib/resource_man.h"
#include "lib/xml_tag.h"
#include "platform/codepage.h"
#include "platform/module_paths.h"

namespace qo::edeklaracje {

namespace {

constexpr QO_LongBool LongTrue = -1;
constexpr QO_WordBool WordTrue = -1;

std::string_view Text(const char* p) { return p ? std::string_view(p) : std::string_view(); }

// Strings handed out by _GetStatus and _ExtractDaneAutoryzujace: valid until the next call of
// the same function on the same thread.
struct StatusResults {
    std::string refId, statusTxt, upo, errors;
};
thread_local StatusResults statusResults;
thread_local std::string extractedXML, extractedData;

// The record of status requests for references not in the outbox.
TXMLData& ScratchRecord() {
    static TXMLData record;
    return record;
}

bool AddWithAttachments(std::string_view xml, std::string_view attachments, std::string_view refId,
                        std::int32_t status, std::string_view title, const char** refIdOut) {
    if (!attachments.empty() && !CheckAttachmentFiles(attachments)) return false;
    const std::string* ref = nullptr;
    const bool ok = AddXMLData(xml, attachments, refId, ref, title, status);
    if (ok && refIdOut) *refIdOut = ref->c_str();
    return ok;
}

// The kind of service asked after a 300 from the first: UBD after the gateway and back.
TSignatureType OtherServiceKind(TSignatureType type) {
    return type < stCert_UBD ? stCert_UBD : stCert_EDEK;
}

std::string ReadTestDeclaration() {
    std::ostringstream out;
    lib::LoadRCDataToStream("TESTXML", out);
    return out.str();
}

}  // namespace

extern "C" {

QO_LongBool qo_AddXML(const char* xml, const char* Title, const char** refId) {
    try {
        return AddWithAttachments(Text(xml), {}, {}, 0, Text(Title), refId) ? LongTrue : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_AddXML2(const char* xml, const char* refId, int32_t status, const char* Title,
                       const char** refIdOut) {
    try {
        std::string text(Text(xml));
        const std::string attachments = lib::GetXMLTag(text, "Ex_AttachmentFileNames");
        if (!attachments.empty()) text = lib::SetXMLTag(text, "Ex_AttachmentFileNames", "");
        return AddWithAttachments(text, attachments, Text(refId), status, Text(Title), refIdOut)
                   ? LongTrue
                   : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_AddXML3(const char* xml, const char16_t* AttachmentFileNames, const char* Title,
                       const char** refId) {
    try {
        const std::string names =
            AttachmentFileNames ? platform::Utf16ToUtf8(AttachmentFileNames) : std::string();
        return AddWithAttachments(Text(xml), names, {}, 0, Text(Title), refId) ? LongTrue : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_ShowWizardNew(uintptr_t, QO_HWND wnd, QO_LongBool testWebService, uint16_t Param,
                             TChangeStatusEvent OnChangeStatus) {
    try {
        return ShowPocztaEDeklaracje(wnd, GlobalXMLDataList(), testWebService != 0, Param,
                                     OnChangeStatus)
                   ? LongTrue
                   : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_ShowWizard(uintptr_t instance, QO_HWND wnd, const char* xml, const char*,
                          const char** refIdOut, const char** statusTxtOut,
                          QO_LongBool testWebService) {
    QO_LongBool result = 0;
    try {
        GlobalXMLDataList().Clear();
        const char* ref = nullptr;
        if (qo_AddXML(xml, "Dane XML", &ref))
            result = qo_ShowWizardNew(instance, wnd, testWebService, 7, nullptr);
        if (refIdOut) *refIdOut = ref;
        const std::string key = ref ? std::string(ref) : std::string();
        const char* upo = nullptr;
        const char* errors = nullptr;
        int32_t status = 0;
        qo_GetStatus(key.c_str(), refIdOut, &status, statusTxtOut, &upo, testWebService, 0,
                     &errors);
    } catch (...) {
        return 0;
    }
    return result;
}

QO_LongBool qo_GetStatus(const char* RefId, const char** RefIdOut, int32_t* status,
                         const char** statusTxtOut, const char** UPO, QO_LongBool testWebService,
                         QO_LongBool OnLine, const char** Errors) {
    try {
        if (RefIdOut) *RefIdOut = nullptr;
        if (status) *status = 0;
        if (statusTxtOut) *statusTxtOut = nullptr;
        if (UPO) *UPO = nullptr;
        if (Errors) *Errors = nullptr;

        const std::string key(Text(RefId));
        TXMLData* record = GlobalXMLDataList().GetXMLDataByRefId(key);
        bool ok = record != nullptr || (OnLine && (key.empty() || key[0] != '?'));
        if (!record && ok) {
            record = &ScratchRecord();
            record->FRefIdTemp = record->FRefId = key;
        }
        if (ok && OnLine) {
            try {
                TSendDataEDeklaracje sender;
                sender.SetGatewayTest(testWebService != 0);
                sender.SetNrRef(record->FRefId);
                sender.SetSignatureType(record->FSignatureType);
                ok = sender.RefreshStatusAndUPO();
                const bool first = ok;
                if (ok && sender.Status() == 300) {
                    sender.SetSignatureType(OtherServiceKind(record->FSignatureType));
                    ok = sender.RefreshStatusAndUPO();
                }
                if (first) {
                    record->FUPO = sender.OutputData();
                    record->FStatus = sender.Status();
                    record->FStatusTxt = sender.StatusOpis();
                    record->FSentWithoutReply = false;
                }
            } catch (const std::exception&) {
            }
        }
        if (ok) {
            statusResults.refId = record->FRefId;
            statusResults.statusTxt = platform::Utf8ToCp1250(record->FStatusTxt);
            statusResults.upo = platform::Utf8ToCp1250(record->FUPO);
            if (RefIdOut) *RefIdOut = statusResults.refId.c_str();
            if (status) *status = record->FStatus;
            if (statusTxtOut) *statusTxtOut = statusResults.statusTxt.c_str();
            if (UPO) *UPO = statusResults.upo.c_str();
        }
        if (record && record->FLastError && Errors) {
            statusResults.errors = platform::Utf8ToCp1250(record->FLastError->GetText());
            *Errors = statusResults.errors.c_str();
        }
        return ok ? LongTrue : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_RemoveXML(const char* refId) {
    try {
        if (!refId) {
            GlobalXMLDataList().Clear();
            return LongTrue;
        }
        return GlobalXMLDataList().Remove(refId) ? LongTrue : 0;
    } catch (...) {
        return 0;
    }
}

QO_WordBool qo_SetEngineMode(uint8_t Mode) {
    SetEngineMode(Mode);
    return WordTrue;
}

QO_WordBool qo_TestEngineMode(uint8_t Mode, QO_Boolean RemoveAuthorization, QO_HWND Owner) {
    try {
        GlobalXMLDataList().Clear();
        std::string xml = ReadTestDeclaration();
        if (RemoveAuthorization) {
            std::size_t from = xml.find("<podp:DaneAutoryzujace");
            if (from == std::string::npos) from = xml.find("<podpis:DaneAutoryzujaceVAP");
            const std::size_t to = xml.find("</Deklaracja>");
            if (from != std::string::npos && to != std::string::npos && from < to)
                xml.erase(from, to - from);
        }
        qo_SetEngineMode(Mode);
        std::vector<std::string> refs;
        for (int i = 1; i <= 5; ++i) {
            const char* ref = nullptr;
            const std::string title = "Dane testowe " + std::to_string(i);
            qo_AddXML2(xml.c_str(), "", 0, title.c_str(), &ref);
            refs.emplace_back(ref ? ref : "");
        }
        bool result = qo_ShowWizardNew(reinterpret_cast<uintptr_t>(platform::LibraryModuleHandle()),
                                       Owner, 1, 7, nullptr) != 0;
        for (const std::string& key : refs) {
            const char* ref = nullptr;
            const char* text = nullptr;
            const char* upo = nullptr;
            const char* errors = nullptr;
            int32_t status = 0;
            qo_GetStatus(key.c_str(), &ref, &status, &text, &upo, 1, 0, &errors);
            if (!ref || !*ref || (status != 200 && status < 300)) {
                result = false;
                break;
            }
            qo_RemoveXML(ref);
        }
        return result ? WordTrue : 0;
    } catch (...) {
        return 0;
    }
}

QO_LongBool qo_ExtractDaneAutoryzujace(const char* FullXML, const char** XML,
                                       const char** DaneAutoryzajace) {
    try {
        const std::string_view full = Text(FullXML);
        for (const TSignatureTypeNodeName& node : SignatureTypeNodeNames) {
            const std::string_view name = node.old;
            if (name.empty()) continue;
            std::string data = GetXMLTagText(name, full);
            if (data.empty()) continue;
            extractedData = std::move(data);
            extractedXML = RemoveXMLTag(name, full);
            if (XML) *XML = extractedXML.c_str();
            if (DaneAutoryzajace) *DaneAutoryzajace = extractedData.c_str();
            return LongTrue;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

int32_t qo_ZIPDataSize(const char16_t* const* FileNames, int32_t High) {
    try {
        if (High < 0 || !FileNames) return 0;
        std::vector<std::string> names;
        for (int32_t i = 0; i <= High; ++i)
            names.push_back(FileNames[i] ? platform::Utf16ToUtf8(FileNames[i]) : std::string());
        std::string zip;
        ZipFiles(names, false, zip);
        return static_cast<int32_t>(zip.size());
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

void* OwnEngineExport(const char* Name) {
    struct Entry {
        const char* name;
        void* address;
    };
    static const Entry table[] = {
        {"_AddXML", reinterpret_cast<void*>(&qo_AddXML)},
        {"_AddXML2", reinterpret_cast<void*>(&qo_AddXML2)},
        {"_AddXML3", reinterpret_cast<void*>(&qo_AddXML3)},
        {"_ShowWizard", reinterpret_cast<void*>(&qo_ShowWizard)},
        {"_ShowWizardNew", reinterpret_cast<void*>(&qo_ShowWizardNew)},
        {"_GetStatus", reinterpret_cast<void*>(&qo_GetStatus)},
        {"_RemoveXML", reinterpret_cast<void*>(&qo_RemoveXML)},
        {"_SetEngineMode", reinterpret_cast<void*>(&qo_SetEngineMode)},
        {"_TestEngineMode", reinterpret_cast<void*>(&qo_TestEngineMode)},
        {"_ExtractDaneAutoryzujace", reinterpret_cast<void*>(&qo_ExtractDaneAutoryzujace)},
    };
    for (const Entry& e : table)
        if (std::strcmp(e.name, Name) == 0) return e.address;
    return nullptr;
}

}  // namespace qo::edeklaracje
