#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EDeklaracje/error.h"
#include "EDeklaracje/signature_type.h"
#include "platform/string_list.h"

namespace qo::edeklaracje {

class TSignDataEDeklaracje;

// Derived from the status and the send flags, never stored.
enum TXMLDataState {
    ds_ToSign = 0,
    ds_Signed = 1,
    ds_WhenSending = 2,
    ds_DataExpect = 3,
    ds_SentAccept = 4,
    ds_IsNotAccept = 5,
};

// One outbox document. Texts hold the caller's bytes unchanged (declarations and titles come as
// UTF-8); attachment names are UTF-8 paths.
class TXMLData {
public:
    explicit TXMLData(std::string RefId = "");

    TXMLDataState State() const;
    // True when the real reference is the temporary one (the caller supplied it).
    bool IsTempID() const { return !FRefId.empty() && FRefId == FRefIdTemp; }
    bool SignError() const { return !FSignErrorText.empty(); }
    std::string SignedDataAsBase64() const;
    // Signs through SignFunctionTable; Signer is null for the authorization-data types.
    bool SignData(TSignDataEDeklaracje* Signer);
    // Still to sign: state below ds_WhenSending.
    bool ToSign() const { return State() < ds_WhenSending; }

    std::string FTitle;
    std::string FXML;  // trimmed, its authorization element cut out
    std::string FSignedData;
    std::string FSignedAttachment;
    std::vector<std::string> FAttachmentFileNames;
    std::string FUPO;  // the whole last reply to a status request
    std::int32_t FStatus = 0;
    std::string FStatusTxt;
    std::string FRefIdTemp;
    std::string FRefId;
    TSignatureType FSignatureType = stCert_EDEK;
    platform::StringList FSigData;  // name=value lines, in the type's field order
    IErrorPtr FLastError;
    bool FWhenSending = false;  // set when a send thread takes the document, never cleared
    // Set when a send went out but no answer came back: the document is never posted again by
    // itself; a status request by its reference settles it.
    bool FSentWithoutReply = false;
    std::string FSignErrorText;
    std::int32_t ReadStateCount = 0;
};

// The outbox: owns its documents, in the order added.
class TXMLDataList {
public:
    TXMLDataList() = default;
    TXMLDataList(const TXMLDataList&) = delete;
    TXMLDataList& operator=(const TXMLDataList&) = delete;

    int Add(std::unique_ptr<TXMLData> Data);
    void Clear();
    int Count() const { return static_cast<int>(FList.size()); }
    TXMLData* Items(int Index) const { return FList.at(static_cast<std::size_t>(Index)).get(); }
    // First document whose real or temporary reference equals the text (case matters).
    TXMLData* GetXMLDataByRefId(std::string_view RefId) const;
    // Takes that document out of the list and hands it over; null when absent.
    std::unique_ptr<TXMLData> Remove(std::string_view RefId);

    IErrorPtr LastError() const { return FLastError; }
    std::int32_t CertIndex() const { return FCertIndex; }
    void SetCertIndex(std::int32_t Value) { FCertIndex = Value; }
    // Signs every document still to sign; the certificate is chosen once for all of them.
    bool SignAll();

    std::string FCertName;
    std::string FIssuer;

private:
    std::vector<std::unique_ptr<TXMLData>> FList;
    std::int32_t FCertIndex = -1;
    IErrorPtr FLastError;
};

// The library's one outbox, from load to unload.
TXMLDataList& GlobalXMLDataList();

// Text between the start tag (also one with attributes) and the end tag of the first element of
// that name, case ignored; empty when either is missing.
std::string GetXMLTagText(std::string_view Name, std::string_view XML);
// The text without that element (start tag, content and end tag); unchanged when it is missing.
std::string RemoveXMLTag(std::string_view Name, std::string_view XML);
// A collective document: office code "0000" and a first position of type G.
bool IsBulkDocument(std::string_view XML);

// The common body of the add functions. RefIdOut points to the new record's reference (the
// temporary one unless RefId was given).
bool AddXMLData(std::string_view XML, std::string_view AttachmentFileNames, std::string_view RefId,
                const std::string*& RefIdOut, std::string_view Title, std::int32_t Status);

}  // namespace qo::edeklaracje
