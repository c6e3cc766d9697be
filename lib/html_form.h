#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/html_frame.h"
#include "lib/orvik_form.h"
#include "platform/string_list.h"

namespace qo::lib {

using THTMLViewer1HotSpotTargetClick =
    std::function<void(platform::ui::Control* Sender, const std::string& Target,
                       const std::string& URL, bool& Handled)>;
using THTMLViewer1StreamRequestEvent =
    std::function<void(platform::ui::Control* Sender, const std::string& SRC,
                       std::optional<std::string>& Stream, bool& Handled)>;

// A top-level window holding one HTML frame. Each window enters the unit's list of open windows;
// links of the form archive "/" page open the window of that archive.
class TForm_HTML : public TOrvikForm {
public:
    TForm_HTML();
    ~TForm_HTML() override;

    void Print() { HTML->Print(); }
    // The window's link handling: its own handler, the link table, the frame, archive links.
    void HTMLViewer1HotSpotTargetClick(const std::string& Target, const std::string& URL,
                                       bool& Handled);

    std::unique_ptr<TFrame_HTML> HTML;
    platform::ui::Window* FParentControl = nullptr;
    THTMLViewer1HotSpotTargetClick FOnHTMLViewer1HotSpotTargetClick;
    THTMLViewer1StreamRequestEvent FOnHTMLViewer1StreamRequest;
};

// Shows a page of a file or an archive in the window that shows that archive (a new one when
// none does, or when it shows another target frame); the window, or none.
TForm_HTML* ShowHTMLWindow(platform::ui::Window* ParentControl, const std::string& FileName,
                           const std::string& Page, const std::string& Bookmark, bool NoHelpDoc,
                           bool NoCopy, bool NoPrint, const std::string& Target,
                           THTMLViewer1HotSpotTargetClick OnHotSpotTargetClick,
                           THTMLViewer1StreamRequestEvent OnStreamRequest);
TForm_HTML* FindHTMLWindow(const std::string& FileName);
void AddHTMLWindow(TForm_HTML* Form);
void RemoveHTMLWindow(TForm_HTML* Form);
// Closes every open window, last first, and frees the ones the application owns.
void CloseAllHTMLWindows();
// The link table from the built-in archive "TEKSTY.HTA", read once.
const platform::StringList& LoadLinkTable();
// Loads the table from an archive given by the caller (once per process, as LoadLinkTable).
void LoadLinkTableFrom(const tHTAFile& Archive);
std::string ResolveLink(const std::string& URL);
// Frees the link table and the open windows (the library's unload).
void UnloadHTMLForms();

}  // namespace qo::lib
