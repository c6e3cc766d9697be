#pragma once

// Pieces of making an X.509 certificate that the tools and tests share: a fresh serial number,
// the validity window and extensions written in OpenSSL's configuration syntax.

#include <string>

#include <openssl/x509.h>

namespace qo::platform {

// A random positive 64-bit serial number, version 3 and validity from `fromSeconds` to
// `toSeconds` relative to now.
void StartCertificate(X509* cert, long fromSeconds, long toSeconds);

// Adds an extension such as "critical,CA:TRUE" for NID_basic_constraints; `issuer` (the
// certificate itself when self-issued) serves the key-identifier extensions. Throws
// std::runtime_error when OpenSSL cannot read the value.
void AddX509Extension(X509* cert, X509* issuer, int nid, const std::string& value);

}  // namespace qo::platform
