// Saving from the outbox window: the remembered folder, names from titles kept inside the chosen
// folder, CR LF line breaks, and the question when a file of several cannot be written.

#include "EDeklaracje/outbox_saving.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "EDeklaracje/poczta_edeklaracje_form.h"
#include "EDeklaracje/xml_data.h"
#include "platform/ui/headless.h"
#include "tests/support/temp_registry.h"

namespace qo::edeklaracje {
namespace {

namespace fs = std::filesystem;

// Opened in binary so that the CR LF breaks are compared exactly as they were written.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OutboxSavingTest : public ::testing::Test {
protected:
    // The three titles try a path that climbs out of the folder, characters that do not belong in
    // a file name, and no title at all. The text puts LF before the title and CR after it, so with
    // the empty title the two meet as LF CR.
    OutboxSavingTest() : folder(registry.folder() / "zapis") {
        fs::create_directories(folder);
        backend.SetFailureReporter([this](const std::string& m) { failures.push_back(m); });
        for (const char* title : {"../../poza folderem", "PIT/11: korekta", ""}) {
            auto data = std::make_unique<TXMLData>();
            data->FTitle = title;
            data->FXML = std::string("<a>\n") + title + "\r</a>";
            list.Add(std::move(data));
        }
    }
    // The message is built only when the check fails, so front() is not called on an empty vector.
    ~OutboxSavingTest() override { EXPECT_TRUE(failures.empty()) << failures.front(); }

    qo::test::TempRegistry registry;
    platform::ui::HeadlessBackend backend;
    std::vector<std::string> failures;
    fs::path folder;
    TXMLDataList list;
};

TEST_F(OutboxSavingTest, SaveAllKeepsEveryFileInTheChosenFolder) {
    TPocztaEDeklaracje_Form form;
    form.SetXMLDataList(&list);
    // Answers are queued before the click, because the menu and the folder dialog are run inside
    // it.
    backend.AnswerPopup("pm_Save", "mi_SaveAll");
    backend.AnswerFolder("Wybierz folder dla plików XML", folder.string());
    form.Get<platform::ui::Button>("b_SaveXML").Click();

    std::vector<std::string> names;
    // The search starts one level above the chosen folder, so a file that slipped out there would
    // be listed with ../ in its name; one written further away would be missing from the list.
    for (const auto& e : fs::recursive_directory_iterator(registry.folder()))
        if (e.is_regular_file() && e.path().extension() == ".XML")
            names.push_back(fs::relative(e.path(), folder).string());
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    // Slashes and the colon become underscores, so the first title gives .._.._poza folderem, a
    // plain name that leads nowhere. The third has no title and is named by its position.
    EXPECT_EQ(names, (std::vector<std::string>{".._.._poza folderem.XML", "PIT_11_ korekta.XML",
                                               "XML 3.XML"}));
    EXPECT_EQ(Read(folder / "XML 3.XML"), "<a>\r\n</a>");  // LF CR is one break
    EXPECT_EQ(XMLSaveLastPath(), folder.string());
}

TEST_F(OutboxSavingTest, AFailedFileAsksWhetherToGoOn) {
    fs::create_directory(folder / ".._.._poza folderem.XML");  // a folder where the file goes
    TPocztaEDeklaracje_Form form;
    form.SetXMLDataList(&list);
    backend.AnswerPopup("pm_Save", "mi_SaveAll");
    backend.AnswerFolder("", folder.string());
    // The first file fails and two are still to be written, so the question comes up; after No,
    // the second must not exist.
    backend.AnswerBox("UWAGA!", "Czy kontynuować zapis kolejnych plików?",
                      platform::ui::MsgResult::No);
    form.Get<platform::ui::Button>("b_SaveXML").Click();
    EXPECT_FALSE(fs::exists(folder / "PIT_11_ korekta.XML"));
}

}  // namespace
}  // namespace qo::edeklaracje
