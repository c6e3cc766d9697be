#pragma once

#include <string>
#include <vector>

#include "lib/html_bank.h"
#include "platform/ui/html_view.h"

namespace qo::lib {

enum class THTMLBorderStyle { htFocused, htNone, htSingle };

// A section left for another, with the view's vertical position at that moment.
struct THistoryRec {
    int VertPos = 0;
};

// A read-only HTML view of its caption or of one section of a bank. Links "#:name" show another
// section, "help:name" open the help window on it and "back" goes back in its own history.
class THtmlLabel : public platform::ui::HtmlView {
public:
    THtmlLabel(platform::ui::Window& window, std::string name, platform::ui::Control* parent);
    ~THtmlLabel() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    const std::string& SectionName() const { return FSectionName; }
    void SetSectionName(const std::string& Value);
    THTMLBank* HTMLBank() const { return FHTMLBank; }
    void SetHTMLBank(THTMLBank* Value);

    void UpdateCaption();
    void GoBack();
    void AddToHistory(const std::string& ASectionName);
    // A click on a link of the shown text.
    void LinkClick(const std::string& URL, bool& Handled);

    // The view's vertical scroll position.
    int VertPos = 0;
    THTMLBorderStyle BorderStyle = THTMLBorderStyle::htNone;
    bool ScrollBars = false;

    // The history: section names with the position each was left at.
    std::vector<std::pair<std::string, THistoryRec>> HistoryList;
    int FHistoryListIndex = -1;

    static constexpr const char* kNoText =
        "<p><H4>Text jest niedostępny ! <br><br>Skontaktuj się z obsługą techniczną "
        "programu.</H2></p>";

private:
    std::string FCaption;
    std::string FSectionName;
    THTMLBank* FHTMLBank = nullptr;
};

}  // namespace qo::lib
