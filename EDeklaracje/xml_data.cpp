/*
 * Keeps the documents waiting to be signed or sent and works out the state of each one. Incoming
 * XML is added to a process-wide list: a signature block embedded in it selects the signature
 * type, its fields are stored apart, and the block is cut from the document. Signing later walks
 * the list and calls the function registered for each type, with one shared signer if a
 * certificate is needed. Tags are found by text search, not by an XML parser, so prefixes and
 * nesting are not understood.
 */
#include "EDeklaracje/xml_data.h"

#include <utility>

#include "EDeklaracje/sign_function_table.h"
#include "lib/packed_string.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace qo::edeklaracje {

namespace {

// Offsets into the searched text. FindTag fills them in only once both tags are found, so a
// partial match still reads as not found.
struct TagSpan {
    std::size_t start = std::string::npos;  // "<" of the start tag
    std::size_t content = 0;                // just after the start tag
    std::size_t end = 0;                    // "<" of the end tag
    std::size_t after = 0;                  // just after the end tag
    bool found() const { return start != std::string::npos; }
};

// Positions are found in upper-cased copies (ASCII only, so they map onto the text byte for
// byte). The end tag is sought after the start tag, so a stray end tag before it is no match.
TagSpan FindTag(std::string_view Name, std::string_view XML) {
    const std::string text = platform::UpperCase(XML);
    const std::string name = platform::UpperCase(Name);
    TagSpan span;
    // The form without attributes is tried first over the whole text, so it wins even over an
    // earlier tag with attributes.
    std::size_t start = text.find("<" + name + ">");
    std::size_t content = std::string::npos;
    if (start != std::string::npos) {
        content = start + name.size() + 2;
    } else {
        // The space keeps a longer name that merely begins with Name from matching.
        start = text.find("<" + name + " ");
        if (start == std::string::npos) return span;
        const std::size_t close = text.find('>', start);
        if (close == std::string::npos) return span;
        content = close + 1;
    }
    const std::string endTag = "</" + name + ">";
    const std::size_t end = text.find(endTag, content);
    if (end == std::string::npos) return span;
    span.start = start;
    span.content = content;
    span.end = end;
    span.after = end + endTag.size();
    return span;
}

// "a,,b" gives three parts with an empty middle one; "a," gives only "a", and empty text gives
// none.
std::vector<std::string> SplitCommas(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

std::vector<std::string> SplitLines(std::string_view text) {
    platform::StringList lines;
    lines.SetText(text);
    std::vector<std::string> result;
    for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
    return result;
}

bool ReferenceTaken(const TXMLDataList& list, const std::string& ref) {
    return list.GetXMLDataByRefId(ref) != nullptr;
}

// "?" + yymmdd hhnnss + count + 1; the number goes up past any reference still in the list.
std::string NewTemporaryReference(const TXMLDataList& list) {
    const std::string stamp =
        "?" + platform::FormatDateTime("yymmdd hhnnss", platform::GetClock().Now());
    int number = list.Count() + 1;
    while (ReferenceTaken(list, stamp + std::to_string(number))) ++number;
    return stamp + std::to_string(number);
}

}  // namespace

TXMLData::TXMLData(std::string RefId) : FRefId(std::move(RefId)) {}

// A positive service status outranks the local flags. 150 means sending, 200 accepted, and 102 or
// 300 data still expected; the gaps such as 50, 199 or 400 count as not accepted. At zero or
// below, the local flags decide.
TXMLDataState TXMLData::State() const {
    if (FStatus > 0) {
        if (FStatus >= 100 && FStatus <= 198 && FStatus != 102) return ds_WhenSending;
        if (FStatus >= 200 && FStatus <= 298) return ds_SentAccept;
        if (FStatus == 102 || (FStatus >= 300 && FStatus <= 398)) return ds_DataExpect;
        return ds_IsNotAccept;
    }
    if (FWhenSending) return ds_WhenSending;
    if (!FSignedData.empty()) return ds_Signed;
    return ds_ToSign;
}

std::string TXMLData::SignedDataAsBase64() const { return lib::Base64Encode(FSignedData); }

bool TXMLData::SignData(TSignDataEDeklaracje* Signer) {
    const TSignFunction sign = SignFunctionTable[FSignatureType];
    if (!sign) return false;
    // Results of an earlier signing are dropped first, once it is known that the type has a
    // signing function.
    FSignedData.clear();
    FSignedAttachment.clear();
    const bool ok = sign(FXML, FAttachmentFileNames, FSignatureType, Signer, &FSigData,
                         FSignedAttachment, FSignedData);
    FLastError =
        Signer && CertificateSigning.LastError ? CertificateSigning.LastError(*Signer) : nullptr;
    return ok;
}

// The list takes ownership and returns the index of the new last entry.
int TXMLDataList::Add(std::unique_ptr<TXMLData> Data) {
    FList.push_back(std::move(Data));
    return Count() - 1;
}

void TXMLDataList::Clear() { FList.clear(); }

// Matches the final or the temporary reference. The pointer stays owned by the list and is valid
// until the entry is removed or the list cleared.
TXMLData* TXMLDataList::GetXMLDataByRefId(std::string_view RefId) const {
    for (const auto& data : FList)
        if (data->FRefId == RefId || data->FRefIdTemp == RefId) return data.get();
    return nullptr;
}

std::unique_ptr<TXMLData> TXMLDataList::Remove(std::string_view RefId) {
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if ((*it)->FRefId == RefId || (*it)->FRefIdTemp == RefId) {
            // Ownership is moved out first, because erase would otherwise destroy the document.
            std::unique_ptr<TXMLData> taken = std::move(*it);
            FList.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// Stops at the first failure; documents signed before it keep their signatures.
bool TXMLDataList::SignAll() {
    // Checked up front, so that no signer is made and no certificate asked for when no waiting
    // document needs one.
    bool needsCertificate = false;
    for (const auto& data : FList)
        if (data->ToSign() && IsCertificateType(data->FSignatureType)) needsCertificate = true;

    TSignDataEDeklaracje* signer = nullptr;
    if (needsCertificate) {
        if (!CertificateSigning.CreateSigner || !CertificateSigning.ChooseCertificate) {
            FLastError = TError::Create(ErrorSigning,
                                        "Podpisywanie certyfikatem kwalifikowanym nie jest "
                                        "dostępne: dokumentu nie można podpisać.");
            return false;
        }
        signer = CertificateSigning.CreateSigner();
    }
    // Frees the signer on every way out, including a failed choice of certificate.
    struct SignerGuard {
        TSignDataEDeklaracje* s;
        ~SignerGuard() {
            if (s && CertificateSigning.FreeSigner) CertificateSigning.FreeSigner(s);
        }
    } guard{signer};

    if (signer && !CertificateSigning.ChooseCertificate(*signer, *this)) return false;
    for (const auto& data : FList) {
        if (!data->ToSign()) continue;
        if (!data->SignData(signer)) {
            FLastError = data->FLastError;
            return false;
        }
    }
    return true;
}

TXMLDataList& GlobalXMLDataList() {
    static TXMLDataList list;
    return list;
}

// The text comes back as it stands in the XML, entities included. A missing tag and an empty one
// both give an empty string.
std::string GetXMLTagText(std::string_view Name, std::string_view XML) {
    const TagSpan span = FindTag(Name, XML);
    if (!span.found()) return {};
    return std::string(XML.substr(span.content, span.end - span.content));
}

// Cuts out the first match together with its tags; without a match the text is returned unchanged.
std::string RemoveXMLTag(std::string_view Name, std::string_view XML) {
    const TagSpan span = FindTag(Name, XML);
    if (!span.found()) return std::string(XML);
    return std::string(XML.substr(0, span.start)) + std::string(XML.substr(span.after));
}

// Spaces are removed before the comparisons, so spacing between attributes does not matter. The
// office code must be 0000 and the first POZYCJA tag, with or without a prefix, must end in the
// attribute typ="G".
bool IsBulkDocument(std::string_view XML) {
    std::string text = platform::UpperCase(XML);
    std::erase(text, ' ');
    if (text.find("KODURZEDU>0000<") == std::string::npos) return false;
    std::size_t pos = text.find("<POZYCJA");
    if (pos == std::string::npos) pos = text.find(":POZYCJA");
    if (pos == std::string::npos) return false;
    const std::size_t close = text.find('>', pos);
    if (close == std::string::npos || close < 7) return false;
    // For a tag with only that attribute, the bracket is at offset 15 from the tag's start and the
    // 7 characters compared begin at 8.
    return text.compare(close - 7, 7, "TYP=\"G\"") == 0;
}

bool AddXMLData(std::string_view XML, std::string_view AttachmentFileNames, std::string_view RefId,
                const std::string*& RefIdOut, std::string_view Title, std::int32_t Status) {
    TXMLDataList& list = GlobalXMLDataList();
    auto data = std::make_unique<TXMLData>();
    data->FXML = platform::Trim(XML);
    if (!AttachmentFileNames.empty()) data->FAttachmentFileNames = SplitLines(AttachmentFileNames);
    data->FTitle = std::string(Title);
    data->FStatus = Status;
    // A document that arrives already sent, such as with status 102, starts with one state query
    // counted.
    if (data->State() == ds_DataExpect) data->ReadStateCount = 1;

    if (!RefId.empty()) {
        data->FRefIdTemp = data->FRefId = std::string(RefId);
    } else {
        data->FRefIdTemp = NewTemporaryReference(list);
    }

    const bool bulk = IsBulkDocument(XML);
    // The first type in table order whose block is present and not empty wins. With no such block
    // the type keeps its initial value.
    for (int k = 0; k < SignatureTypeCount; ++k) {
        const std::string_view node = SignatureTypeNodeNames[k].old;
        if (node.empty()) continue;
        const std::string block = GetXMLTagText(node, data->FXML);
        if (block.empty()) continue;
        TSignatureType type = static_cast<TSignatureType>(k);
        // Changed before the fields are read, because the field names are looked up by the final
        // type.
        if (bulk && (type == stPIT_EDEK || type == stPIT_UBD)) type = stPITZ_UBD;
        data->FSignatureType = type;
        // A field missing from the block is stored as its name with an empty value.
        for (const std::string& field : SplitCommas(SignatureFieldsNames[type].old))
            data->FSigData.Add(field + "=" + GetXMLTagText(field, block));
        data->FXML = RemoveXMLTag(SignatureTypeNodeNames[type].old, data->FXML);
        break;
    }
    // Stands after the loop so that it also covers a type that no block has set.
    if (bulk && (data->FSignatureType == stCert_EDEK || data->FSignatureType == stCert_UBD))
        data->FSignatureType = stCertZ_UBD;

    // Taken before the move, which leaves data empty.
    TXMLData* added = data.get();
    list.Add(std::move(data));
    // Points into the stored entry, not to a copy, so it must not be used after that entry is
    // destroyed.
    RefIdOut = added->FRefId.empty() ? &added->FRefIdTemp : &added->FRefId;
    return true;
}

}  // namespace qo::edeklaracje
