#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/hta_file.h"
#include "platform/ui/control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace qo::lib {

// Every "<ConvertGUID" made "<a" and every "</ConvertGUID" made "</a", up to the first zero
// byte; a text without the opening tag comes back as it is.
std::string ConvertGUID(std::string bytes);

// True when the shell may open the link: http, https or mailto at the start of the address.
bool IsShellLink(std::string_view url);

// The controls of an HTML frame inside a window: a toolbar, the viewer with its sub-viewer
// "MAIN" of help documents, and a popup menu. Pages come from an HTA archive, the in-memory
// file store, files of one folder or the resources; the viewer never fetches anything itself.
class TFrame_HTML {
public:
    explicit TFrame_HTML(platform::ui::Window& Owner, platform::ui::Control* Parent = nullptr);
    ~TFrame_HTML();
    TFrame_HTML(const TFrame_HTML&) = delete;
    TFrame_HTML& operator=(const TFrame_HTML&) = delete;

    bool OpenHTML(platform::ui::Control* Sender, const std::string& FileName,
                  std::string IndexFileName, const std::string& Bookmark,
                  const std::string& Target);
    bool OpenHTMLString(platform::ui::Control* Sender, const std::string& HTML,
                        const std::string& Bookmark);
    void CopyToClip();
    std::string DocumentTitle() const;
    std::string ActualLink() const;

    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value);
    const std::string& HTAFileName() const { return FHTAFileName; }
    void SetHTAFileName(const std::string& Value);
    const std::string& Path() const { return FPath; }
    void SetPath(const std::string& Value);
    const std::string& Bookmark() const { return FBookmark; }
    void SetBookmark(const std::string& Value) { FBookmark = Value; }
    bool NoHelpDoc() const { return FNoHelpDoc; }
    void SetNoHelpDoc(bool Value) { FNoHelpDoc = Value; }
    bool NoCopy() const { return FNoCopy; }
    void SetNoCopy(bool Value);
    bool NoPrint() const { return FNoPrint; }
    void SetNoPrint(bool Value);
    bool NoToolbar() const { return FNoToolbar; }
    void SetNoToolbar(bool Value);

    // The viewer's handlers, which a window may call from its own.
    std::optional<std::string> Viewer1StreamRequest(const std::string& SRC);
    void Viewer1HotSpotTargetClick(const std::string& Target, const std::string& URL,
                                   bool& Handled);
    void Viewer1Processing(bool Started);
    void Viewer1KeyDown(int Key, platform::ui::ShiftState Shift);
    void Viewer1RightClick();
    void Find();
    void ChangeFontSize(int Delta);
    void Print();

    platform::ui::Panel* Panel1;
    platform::ui::SpeedButton* buttonPrev;
    platform::ui::SpeedButton* buttonNext;
    platform::ui::SpeedButton* buttonFind;
    platform::ui::SpeedButton* buttonPowieksz;
    platform::ui::SpeedButton* buttonPomniejsz;
    platform::ui::SpeedButton* buttonPrint;
    platform::ui::SpeedButton* RxSpeedButton1;
    platform::ui::HtmlView* Viewer1;
    // The frame "MAIN" of a help document.
    platform::ui::HtmlView* MAIN;
    platform::ui::PopupMenu* PopupMenu1;
    platform::ui::PrintDialog PrintDialog1;
    platform::ui::FindDialog FindDialog1;
    // The document title the zoom commands show.
    std::string Caption;
    // The target frame the viewer shows.
    std::string CurrentTarget;

private:
    void UpdateHistoryButtons();
    void JumpToHelpDocument(const std::string& Value);
    std::optional<std::string> LoadPage(const std::string& SRC);

    platform::ui::Window& FOwner;
    std::string FURL;
    std::string FPath;
    std::string FHTAFileName;
    std::string FBookmark;
    bool FNoHelpDoc = false;
    bool FNoToolbar = false;
    bool FNoCopy = false;
    bool FNoPrint = false;
    std::string FileToRemove;
    std::unique_ptr<tHTAFile> HTAFile;
};

}  // namespace qo::lib
