/*
 * Declares the functions that fill SignFunctionTable. They share one signature so that the table
 * can hold them and a caller can pick one by type without knowing which arguments it uses.
 * SignatureType is ignored by them all, since the choice of function already settles the type.
 * Changing a parameter here means changing TSignFunction and every other function with it.
 */
#pragma once

#include <string>
#include <vector>

#include "EDeklaracje/sign_function_table.h"

namespace qo::edeklaracje {

// The eight sign functions of SignFunctionTable, by signature type. A certificate function
// without a signer, or a block or wrapper function without fields, is a programming error
// (std::logic_error).
bool SignCert_EDEK(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                   TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                   const platform::StringList* SigData, std::string& SignedAttachment,
                   std::string& SignedData);
// Inserts the authorization block before the declaration's closing tag; gives false when that tag
// is not found. Signer and attachment names are unused.
bool SignPIT_EDEK(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                  TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                  const platform::StringList* SigData, std::string& SignedAttachment,
                  std::string& SignedData);
// Works like SignPIT_EDEK with the block of its own type, but accepts only the closing tag without
// a prefix.
bool SignMPO_EDEK(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                  TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                  const platform::StringList* SigData, std::string& SignedAttachment,
                  std::string& SignedData);
// Signs the XML as it is; attachments are not packed, unlike in SignCert_EDEK.
bool SignCert_UBD(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                  TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                  const platform::StringList* SigData, std::string& SignedAttachment,
                  std::string& SignedData);
// Wraps the document together with the authorization fields; needs no signer.
bool SignPIT_UBD(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                 TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                 const platform::StringList* SigData, std::string& SignedAttachment,
                 std::string& SignedData);
// The VAP wrapper has no settled form: it always fails, with error 1 in the signer when given.
bool SignMPO_UBD(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                 TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                 const platform::StringList* SigData, std::string& SignedAttachment,
                 std::string& SignedData);
// Signs the packed declaration, so the signature covers the archive.
bool SignCertZ_UBD(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                   TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                   const platform::StringList* SigData, std::string& SignedAttachment,
                   std::string& SignedData);
// Uses the same wrapper as SignPIT_UBD with its second argument set to true.
bool SignPITZ_UBD(const std::string& Data, const std::vector<std::string>& AttachmentFileNames,
                  TSignatureType SignatureType, TSignDataEDeklaracje* Signer,
                  const platform::StringList* SigData, std::string& SignedAttachment,
                  std::string& SignedData);

}  // namespace qo::edeklaracje
