#include "platform/cert_folders.h"

#include <openssl/x509.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/test_tls.h"

namespace qo::platform {
namespace {

std::string Der(const X509* cert) {
    unsigned char* out = nullptr;
    const int n = i2d_X509(cert, &out);
    std::string der(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    OPENSSL_free(out);
    return der;
}

std::string CommonName(const X509* cert) {
    char name[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name);
    return name;
}

TEST(CertFolders, ReadsPemAndDerFilesOfUserThenMachine) {
    test::TestCA a("A"), b("B"), c("C"), d("D");
    test::TempCertFolders folders;
    folders.Add("Root", "two.pem", a.Root().CertPem() + b.Root().CertPem());
    folders.Add("Root", "one.cer", Der(c.Root().cert.get()));
    folders.Add("Root", "notes.txt", "no certificate here");
    folders.Add("Root", "machine.crt", d.Root().CertPem(), true);
    folders.Add("CA", "other.pem", a.Root().CertPem());

    std::vector<std::string> names;
    for (const auto& cert : ReadCertificateFolder(folders.User() / "Root"))
        names.push_back(CommonName(cert.get()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));

    const auto root = ReadStoreCertificates("Root");
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(CommonName(root.back().get()), "D");  // the machine's come last
    EXPECT_EQ(ReadStoreCertificates("CA").size(), 1u);
    EXPECT_TRUE(ReadStoreCertificates("Disallowed").empty());
    EXPECT_TRUE(ReadCertificateFolder(folders.User() / "missing").empty());
}

TEST(CertFolders, DefaultsBesideTheRegistry) {
    const CertFolderConfig config = CertFolderConfig::Default();
    EXPECT_EQ(config.machine, "/etc/OrvikSD/certs");
    EXPECT_EQ(config.user.filename(), "certs");
    EXPECT_EQ(config.user.parent_path().filename(), "OrvikSD");
}

}  // namespace
}  // namespace qo::platform
