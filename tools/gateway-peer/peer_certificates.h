#pragma once

// The peer's own certificate authority and its server certificate for 127.0.0.1 and
// localhost, made on the first start in the peer's folder and reused afterwards.

#include <filesystem>
#include <string>

namespace qo::peer {

struct PeerCertificates {
    std::filesystem::path caCertificate;  // PEM, for the caller's Root folder
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};

// Creates ca.pem, ca-key.pem, server.pem and server-key.pem in `dir` when missing or when
// the server certificate has expired; keys are written with mode 0600. Throws
// std::runtime_error with a Polish message on failure.
PeerCertificates EnsureCertificates(const std::filesystem::path& dir);

}  // namespace qo::peer
