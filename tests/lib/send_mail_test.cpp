#include "lib/send_mail.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lib/shell.h"
#include "platform/process_spawn.h"
#include "platform/ui/headless.h"

namespace qo::lib {
namespace {

namespace fs = std::filesystem;

class SendMail : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qo_mail_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "raport.html") << "<p>x</p>";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(SendMail, HandsTheMailToTheBackend) {
    platform::ui::HeadlessBackend ui;
    const std::string attachments = (dir_ / "raport.html").string() + "\r\n\r\n";
    SendMailMAPI("biuro@example.pl", "Raport", "Treść", attachments, true);
    ASSERT_EQ(ui.Mails().size(), 1u);
    const auto& mail = ui.Mails()[0];
    EXPECT_EQ(mail.recipient, "biuro@example.pl");
    EXPECT_EQ(mail.subject, "Raport");
    EXPECT_EQ(mail.body, "Treść");
    EXPECT_TRUE(mail.with_dialog);
    EXPECT_EQ(mail.attachments, std::vector<std::string>{(dir_ / "raport.html").string()});
    EXPECT_TRUE(ui.Failures().empty());
}

TEST_F(SendMail, MissingAttachmentIsReportedInABox) {
    platform::ui::HeadlessBackend ui;
    ui.AnswerBox("Drukowanie", "An attachment could not be located", platform::ui::MsgResult::OK);
    SendMailMAPI("a@b.pl", "s", "b", (dir_ / "brak.pdf").string(), false);
    EXPECT_TRUE(ui.Mails().empty());
    EXPECT_TRUE(ui.Failures().empty());
    EXPECT_TRUE(ui.TranscriptHas("Drukowanie"));
}

TEST_F(SendMail, StartsTheMailClientWithAnArgumentVector) {
    std::vector<std::string> seen;
    platform::ScopedSpawner spawner(
        [&](const std::string& program, const std::vector<std::string>& args) {
            seen = args;
            seen.insert(seen.begin(), program);
            return true;
        });
    SendMailMAPI("--attach=/etc/passwd", "Temat", "", (dir_ / "raport.html").string(), false);
    const std::vector<std::string> expected = {"xdg-email",
                                               "--subject",
                                               "Temat",
                                               "--attach",
                                               (dir_ / "raport.html").string(),
                                               "mailto:--attach%3D%2Fetc%2Fpasswd"};
    EXPECT_EQ(seen, expected);
}

TEST(MailErrorText, CodesOfTheMailSystem) {
    EXPECT_EQ(MailErrorText(1), "");
    EXPECT_EQ(MailErrorText(4), "Za mało miejsca na dysku na zapisanie załacznika");
    EXPECT_EQ(MailErrorText(6), "Dostęp zabroniony.");
    EXPECT_EQ(MailErrorText(23), "Błąd sieciowy");
    EXPECT_EQ(MailErrorText(26),
              "The operation was not supported by the underlying messaging system.");
    for (const int code : {0, 7, 27, -1}) EXPECT_EQ(MailErrorText(code), "Nieznany błąd.") << code;
}

TEST_F(SendMail, ShellCallsGoToTheBackendAfterTheSafetyCheck) {
    platform::ui::HeadlessBackend ui;
    EXPECT_TRUE(ShellOpen("https://e-deklaracje.mf.gov.pl/", "Target=\"_blank\""));
    EXPECT_FALSE(ShellOpen("file:///etc/passwd"));
    EXPECT_EQ(ui.ShellOpens(), std::vector<std::string>{"https://e-deklaracje.mf.gov.pl/"});
    EXPECT_TRUE(ui.TranscriptHas("Target=\"_blank\""));
}

}  // namespace
}  // namespace qo::lib
