#pragma once

#include <string>

#include <openssl/x509.h>

#include "platform/date_time.h"

namespace qo::edeklaracje {

// The multi-line description of the subject (Subject true) or the issuer of a certificate:
// "label = value" lines ending in CR LF, non-empty values only.
std::string NameDescription(X509* cert, bool Subject);
// The common name of the name (UTF-8), empty when absent.
std::string NameEntry(const X509_NAME* name, int nid);
// The qualified-certificate rule: a critical certificate-policies extension, or an extension
// whose encoded identifier carries the tail of id-pe-qcStatements.
bool IsQualifiedCertificate(X509* cert);
// A certificate time as a TDateTime (UTC).
platform::TDateTime AsnTimeToDateTime(const ASN1_TIME* time);

}  // namespace qo::edeklaracje
