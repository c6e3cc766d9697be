#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EDeklaracje/root_ca_installer.h"
#include "platform/ui/headless.h"
#include "tests/support/signing_certs.h"

namespace qo::edeklaracje {

// Temporary stores with a trusted test CA, the headless UI answering the passphrase and the
// built-in CA notice, and xmlsec1 to check what was signed.
class SigningTest : public ::testing::Test {
protected:
    SigningTest() {
        ResetRootCertificateInstaller();
        ui.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
        ui.AnswerBox("UWAGA!", "Program zainstaluje", platform::ui::MsgResult::OK);
        stores.Trust(ca.Root());
    }
    ~SigningTest() override { EXPECT_TRUE(failures.empty()) << failures.front(); }

    void AnswerPassphrase(const std::string& text, int times = 1) {
        for (int i = 0; i < times; ++i) ui.AnswerInput("Podpis elektroniczny", text);
    }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
        const auto path = stores.User().parent_path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // xmlsec1's verdict on a signed document against the test CA: "OK" or its output.
    std::string Verify(const std::string& signedDocument) const {
        const auto doc = Write("signed.xml", signedDocument);
        const auto caFile = Write("ca.pem", ca.Root().CertPem());
        const std::string command = "xmlsec1 --verify --trusted-pem '" + caFile.string() +
                                    "' --id-attr:Id Object --id-attr:Id SignedProperties '" +
                                    doc.string() + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string output;
        char buf[512];
        while (pipe && fgets(buf, sizeof buf, pipe.get())) output += buf;
        const int rc = pclose(pipe.release());
        return rc == 0 ? "OK" : output;
    }

    test::TempCertStores stores;
    test::SigningCA ca;
    platform::ui::HeadlessBackend ui;
    std::vector<std::string> failures;
};

}  // namespace qo::edeklaracje
