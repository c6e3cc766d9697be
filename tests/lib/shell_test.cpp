#include "lib/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_spawn.h"

namespace qo::lib {
namespace {

namespace fs = std::filesystem;

struct Call {
    std::string program;
    std::vector<std::string> args;
};

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qo_shell_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "raport.html") << "<p>x</p>";
        std::ofstream(dir_ / "skrypt.sh") << "#!/bin/sh\n";
        ::chmod((dir_ / "skrypt.sh").c_str(), 0755);
        std::ofstream(dir_ / "app.desktop") << "[Desktop Entry]\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::vector<Call> calls_;
    platform::ScopedSpawner spawner_{
        [this](const std::string& program, const std::vector<std::string>& args) {
            calls_.push_back({program, args});
            return true;
        }};
};

TEST_F(Shell, OpensOnlyWebLinksMailLinksAndPlainFiles) {
    const std::string report = (dir_ / "raport.html").string();
    struct Case {
        std::string target;
        const char* program;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://www.podatki.gov.pl/", "xdg-open"},
        {"HTTP://example.pl/a?b=c", "xdg-open"},
        {"mailto:biuro@example.pl", "xdg-email"},
        {report, "xdg-open"},
        {dir_.string(), "xdg-open"},
        {"", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.pl/plik", nullptr},
        {(dir_ / "skrypt.sh").string(), nullptr},
        {(dir_ / "app.desktop").string(), nullptr},
        {(dir_ / "brak.txt").string(), nullptr},
        {"--help", nullptr},
    };
    for (const Case& c : cases) {
        calls_.clear();
        EXPECT_EQ(ShellOpen(c.target, "Target=\"x\""), c.program != nullptr) << c.target;
        if (c.program == nullptr) {
            EXPECT_TRUE(calls_.empty()) << c.target;
        } else {
            ASSERT_EQ(calls_.size(), 1u) << c.target;
            EXPECT_EQ(calls_[0].program, c.program) << c.target;
            EXPECT_EQ(calls_[0].args, std::vector<std::string>{c.target}) << c.target;
        }
    }
}

TEST_F(Shell, RelativeFileIsOpenedByItsAbsolutePath) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    EXPECT_TRUE(ShellExecuteOpen("raport.html"));
    fs::current_path(previous);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].args[0], (dir_ / "raport.html").string());
}

TEST_F(Shell, MailToLinks) {
    struct Case {
        const char* name;
        const char* recipient;
        const char* subject;
        const char* body;
        const char* attachment;
        const char* link;
    };
    const Case cases[] = {
        {"recipient only", "biuro@example.pl", "", "", "", "mailto:biuro@example.pl"},
        {"subject and body", "a@b.pl", "Raport z wysyłki", "Linia 1\r\nLinia 2", "",
         "mailto:a@b.pl?subject=Raport%20z%20wysy%C5%82ki&body=Linia%201%0ALinia%202"},
        {"body only", "a@b.pl", "", "x", "", "mailto:a@b.pl?body=x"},
        {"attachment", "a@b.pl", "", "", "/tmp/raport.html",
         "mailto:a@b.pl?Attach=%2Ftmp%2Fraport.html"},
        {"fields cannot add fields", "a@b.pl?cc=x@y.pl", "s&Attach=/etc/passwd", "b=1&c", "",
         "mailto:a@b.pl%3Fcc%3Dx@y.pl?subject=s%26Attach%3D%2Fetc%2Fpasswd&body=b%3D1%26c"},
        {"percent and hash encoded", "a@b.pl", "100% #1", "", "",
         "mailto:a@b.pl?subject=100%25%20%231"},
    };
    for (const Case& c : cases) {
        calls_.clear();
        EXPECT_EQ(MakeMailToLink(c.recipient, c.subject, c.body, c.attachment), c.link) << c.name;
        EXPECT_TRUE(OpenMailTo(c.recipient, c.subject, c.body, c.attachment)) << c.name;
        ASSERT_EQ(calls_.size(), 1u) << c.name;
        EXPECT_EQ(calls_[0].program, "xdg-email") << c.name;
        EXPECT_EQ(calls_[0].args, std::vector<std::string>{c.link}) << c.name;
    }
    EXPECT_EQ(EscapeMailText("a b\r\nc"), "a%20b%0Ac");
}

TEST_F(Shell, ShowFileInExplorerOpensTheFolder) {
    EXPECT_TRUE(ShowFileInExplorer((dir_ / "raport.html").string()));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].args, std::vector<std::string>{dir_.string()});
    EXPECT_FALSE(ShowFileInExplorer((dir_ / "brak" / "x.txt").string()));
    EXPECT_FALSE(ShowFileInExplorer(""));
}

TEST(ShellSpawn, StartsARealProgramWithoutAShell) {
    EXPECT_TRUE(platform::SpawnDetached("true", {"; rm -rf /nonexistent"}));
    EXPECT_FALSE(platform::SpawnDetached("qo-no-such-program", {}));
}

}  // namespace
}  // namespace qo::lib
