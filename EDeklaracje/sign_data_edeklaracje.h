#pragma once

#include <string>
#include <vector>

#include "EDeklaracje/cert_list.h"

namespace qo::edeklaracje {

// The certificate list that signs outbox documents with the chosen certificate.
class TSignDataEDeklaracje : public TCertList {
public:
    using TCertList::TCertList;

    // Signs the document, or with ZIP its declaration archive (with the UTF-8 BOM). A chosen
    // index out of range or empty data is a programming error (std::logic_error); signing
    // failures leave error 1 in LastError and give false.
    bool Sign(const std::string& DataToBeSigned, bool ZIP, std::string& SignedData);
    // Signs the document and packs the attachment files (an entry "path=description" names
    // the file at path) into the attachment archive.
    bool Sign(const std::string& DataToBeSigned,
              const std::vector<std::string>& AttachmentFileNames, std::string& SignedData,
              std::string& SignedAttachment);

private:
    void CheckAndSelect(const std::string& DataToBeSigned);
    bool SignDocument(const std::string& DataToBeSigned, std::string& SignedData);
    void Fail(const char* Format, const std::string& Detail);
};

}  // namespace qo::edeklaracje
