/*
 * Runs an HTML viewer with a toolbar, a popup menu and a hidden second view for help documents.
 * Opening a file, an archive or a string ends in SetURL, which tells the viewer what to load; the
 * viewer then asks back through Viewer1StreamRequest, and LoadPage finds the bytes, which are
 * unpacked and turned into UTF-8 on the way. The archive and the folder path are shared state and
 * must be set before SetURL, because pages are looked up in them by name. Clicks on links in both
 * views pass through one handler.
 */
#include "lib/html_frame.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/folders.h"
#include "lib/mem_file_buffer.h"
#include "lib/resource_man.h"
#include "lib/shell.h"
#include "lib/unique_name.h"
#include "lib/wait_cursor.h"
#include "lib/z4y_file.h"
#include "platform/codepage.h"
#include "platform/text_case.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"

namespace qo::lib {

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Six bytes that mark a packed page. The byte FF cannot occur in valid UTF-8, so the mark does not
// clash with UTF-8 text. The Z ends the last hex escape because it is no hex digit; a letter from
// A to F there would be read as part of it.
constexpr std::string_view kZ4YStart = "\xFF\xFF\xFFZ4Y";

std::string UpperExtension(const std::string& name) {
    return platform::AnsiUpperCase(fs::path(name).extension().string());
}

// Replaces the text from the last dot on, or appends when there is no extension. A dot before the
// last separator belongs to a folder: in "a.b/page" the dot is at 1 and the separator at 3, so the
// extension is appended, while "help.hta" with ".HTM" gives "help.HTM".
std::string ChangeExtension(const std::string& name, const std::string& ext) {
    const auto dot = name.find_last_of('.');
    const auto sep = name.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name + ext;
    return name.substr(0, dot) + ext;
}

// The file of that name inside the folder; none when the name would leave it.
std::optional<fs::path> FileInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return std::nullopt;
    // relative_path drops a root, so "/x/page.htm" is looked up as "x/page.htm" under the folder.
    // The canonical form resolves ".." and symbolic links before the comparison that follows.
    const fs::path file = fs::weakly_canonical(base / fs::path(name).relative_path(), ec);
    if (ec) return std::nullopt;
    // Compares whole path components, and the file is inside only when the components of base are
    // all matched. With base "/a/html" the file "/a/html2/p" fails at "html2", though it would
    // pass as a plain text prefix.
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (end != base.end() || !fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::string ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Walks the text pair by pair, copying what lies between the tags. "<ConvertGUID
// x>t</ConvertGUID>" gives "<a", then " x>t", then "</a" and the last ">", so attributes survive
// and the result is an ordinary link.
std::string ConvertGUID(std::string bytes) {
    static constexpr std::string_view kOpen = "<ConvertGUID";
    static constexpr std::string_view kClose = "</ConvertGUID";
    const std::string_view text(
        bytes.data(), bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    if (text.find(kOpen) == std::string_view::npos) return bytes;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto open = text.find(kOpen, pos);
        if (open == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        out += "<a";
        pos = open + kOpen.size();
        const auto close = text.find(kClose, pos);
        // With no closing tag left, pos already stands after the opening one, and the append below
        // the loop copies the remainder unchanged.
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, close - pos));
        out += "</a";
        pos = close + kClose.size();
    }
    out.append(text.substr(pos));
    // The part from the first zero byte on was not searched but still belongs to the result.
    out.append(bytes, text.size(), std::string::npos);
    return out;
}

bool IsShellLink(std::string_view url) {
    const auto starts = [url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               platform::SameText(url.substr(0, scheme.size()), scheme);
    };
    return starts("http://") || starts("https://") || starts("mailto:");
}

// The controls are made through the window and kept here as plain pointers. The handlers capture
// this, so the frame must stay at its address and be alive whenever a control raises an event.
TFrame_HTML::TFrame_HTML(ui::Window& Owner, ui::Control* Parent) : FOwner(Owner) {
    Panel1 = &Owner.Add<ui::Panel>("Panel1", Parent);
    Panel1->align = ui::Align::Top;
    Panel1->height = 29;
    int next = 2;  // back, forward, search, larger, smaller, print, close from the left
    // Puts a button 24 units after the one before, giving lefts of 2, 26, 50 and so on up to 146
    // for the seventh. The order of the calls is therefore the order on the bar.
    auto button = [&](const char* name, const char* hint) {
        auto& b = Owner.Add<ui::SpeedButton>(name, Panel1);
        b.hint = hint;
        b.left = next;
        b.top = 3;
        next += 24;
        b.width = 24;
        b.height = 23;
        return &b;
    };
    buttonPrev = button("buttonPrev", "Poprzednia");
    buttonNext = button("buttonNext", "Następna");
    buttonFind = button("buttonFind", "Szukanie tekstu na widocznej stronie");
    buttonPowieksz = button("buttonPowieksz", "Powiększenie czcionek");
    buttonPomniejsz = button("buttonPomniejsz", "Pomniejszenie czcionek");
    buttonPrint = button("buttonPrint", "Drukowanie tekstu");
    RxSpeedButton1 = button("RxSpeedButton1", "Zamknięcie okienka");

    Viewer1 = &Owner.Add<ui::HtmlView>("Viewer1", Parent);
    Viewer1->align = ui::Align::Client;
    Viewer1->default_background = ui::kClWhite;
    Viewer1->default_font_name = "Times New Roman";
    Viewer1->pre_font_name = "Courier New";
    Viewer1->history_max = 20;
    MAIN = &Owner.Add<ui::HtmlView>("MAIN", Viewer1);
    MAIN->visible = false;

    PopupMenu1 = &Owner.Add<ui::PopupMenu>("PopupMenu1", Parent);
    auto& items = PopupMenu1->Items();
    items.Add("Poprzedniastrona1", "< Poprzednia strona").on_click = [this](ui::MenuItem&) {
        Viewer1->GoBack();
    };
    items.Add("Nastepnastrona1", "Następna strona >").on_click = [this](ui::MenuItem&) {
        Viewer1->GoForward();
    };
    items.AddSeparator("N1");
    items.Add("Kopiujtekst1", "Kopiuj tekst").on_click = [this](ui::MenuItem&) { CopyToClip(); };
    items.Add("Szukajtekst1", "Szukaj tekst").on_click = [this](ui::MenuItem&) { Find(); };
    items.AddSeparator("N2");
    items.Add("Powiksz1", "Powiększ").on_click = [this](ui::MenuItem&) { ChangeFontSize(3); };
    items.Add("Pomniejsz1", "Pomniejsz").on_click = [this](ui::MenuItem&) { ChangeFontSize(-3); };
    items.AddSeparator("N3");
    items.Add("Drukuj1", "Drukuj").on_click = [this](ui::MenuItem&) { Print(); };
    // The menu copies the state of the toolbar buttons just before it shows, so the history state
    // is worked out in one place, UpdateHistoryButtons.
    PopupMenu1->on_popup = [this](ui::PopupMenu& menu) {
        menu.Find("Nastepnastrona1")->enabled = buttonNext->enabled;
        menu.Find("Poprzedniastrona1")->enabled = buttonPrev->enabled;
    };

    buttonPrev->on_click = [this](ui::Button&) { Viewer1->GoBack(); };
    buttonNext->on_click = [this](ui::Button&) { Viewer1->GoForward(); };
    buttonFind->on_click = [this](ui::Button&) { Find(); };
    buttonPowieksz->on_click = [this](ui::Button&) { ChangeFontSize(3); };
    buttonPomniejsz->on_click = [this](ui::Button&) { ChangeFontSize(-3); };
    buttonPrint->on_click = [this](ui::Button&) { Print(); };

    PrintDialog1.allow_page_numbers = true;
    PrintDialog1.owner = &Owner;
    FindDialog1.down = true;
    FindDialog1.hide_whole_word = true;
    FindDialog1.hide_up_down = true;
    FindDialog1.owner = &Owner;
    FindDialog1.on_find = [this](ui::FindDialog& dialog) {
        if (Viewer1->Find(dialog.find_text, dialog.match_case)) return;
        std::string text = "Nie znaleziono tekstu %s!";
        // A single replacement, so a "%s" typed by the user appears in the message as typed.
        text.replace(text.find("%s"), 2, dialog.find_text);
        ui::MessageBox(text, "Informacja", ui::kMbIconInformation, &FOwner);
    };

    // Both views share the page source and the link rules; history and progress are followed for
    // Viewer1 alone.
    for (ui::HtmlView* view : {Viewer1, MAIN}) {
        view->on_stream_request = [this](ui::HtmlView&, const std::string& src) {
            return Viewer1StreamRequest(src);
        };
        view->on_hot_spot_click = [this](ui::HtmlView&, const std::string& url,
                                         const std::string& target, bool& handled) {
            Viewer1HotSpotTargetClick(target, url, handled);
        };
    }
    Viewer1->on_history_change = [this](ui::HtmlView&) { UpdateHistoryButtons(); };
    Viewer1->on_processing = [this](ui::HtmlView&, bool started) { Viewer1Processing(started); };
}

TFrame_HTML::~TFrame_HTML() {
    // The page stored by OpenHTMLString lives in the in-memory store, outside this object, and
    // would otherwise remain there.
    if (!FileToRemove.empty()) DeleteMemFile(FileToRemove);
}

// Returns true whether or not the page can be found, since a missing page shows up only when the
// viewer asks for it. Sender and target are not used.
bool TFrame_HTML::OpenHTML(ui::Control*, const std::string& FileName, std::string IndexFileName,
                           const std::string& Bookmark, const std::string&) {
    // A name without the .HTA extension clears the archive. Otherwise LoadPage would go on looking
    // in the old one and not reach the folder.
    SetHTAFileName(UpperExtension(FileName) == ".HTA" ? FileName : std::string());
    // Without an index page the file itself is the page: "/docs/a.htm" sets the path to its folder
    // "/docs" and opens "a.htm". A given index page leaves the path as it was.
    if (!FileName.empty() && IndexFileName.empty()) {
        const fs::path file(FileName);
        SetPath(file.parent_path().string());
        IndexFileName = file.filename().string();
    }
    SetURL(Bookmark.empty() ? IndexFileName : IndexFileName + "#" + Bookmark);
    return true;
}

bool TFrame_HTML::OpenHTMLString(ui::Control*, const std::string& HTML,
                                 const std::string& Bookmark) {
    // The previous string's page is dropped first, so a frame keeps at most one such page in the
    // store.
    if (!FileToRemove.empty()) DeleteMemFile(FileToRemove);
    FileToRemove.clear();
    const std::string name = MakeUniqueName() + ".htm";
    platform::StringList lines;
    lines.SetText(HTML);
    std::string bytes;
    // Lines are stored in code page 1250 with CR LF ends; Viewer1StreamRequest turns bytes that
    // are not valid UTF-8 back from that code page.
    for (int i = 0; i < lines.Count(); ++i) bytes += platform::Utf8ToCp1250(lines[i]) + "\r\n";
    // The page must be in the store before SetURL, because the viewer gets it by this name.
    StoreMemFile(name, std::string_view(bytes));
    FileToRemove = name;
    SetURL(Bookmark.empty() ? name : name + "#" + Bookmark);
    return true;
}

void TFrame_HTML::SetURL(const std::string& Value) {
    Viewer1->LoadUrl(Value);
    JumpToHelpDocument(Value);
    FURL = Value;
}

// Opens the archive's own help document in MAIN at the anchor of the address. Does nothing without
// a loaded archive list, with help documents switched off, or when the archive holds no page named
// after itself.
void TFrame_HTML::JumpToHelpDocument(const std::string& Value) {
    if (!HTAFile || !HTAFile->HTAList || FNoHelpDoc) return;
    const std::string htm = ChangeExtension(HTAFile->FFileName, ".HTM");
    const std::string html = ChangeExtension(HTAFile->FFileName, ".HTML");
    if (HTAFile->HTAList->IndexOfName(htm) < 0 && HTAFile->HTAList->IndexOfName(html) < 0) return;
    std::string anchor;
    // Takes the text between "#" and "?": in "a.htm#x?y" they stand at 5 and 7, so the length is 1
    // and the anchor "x". Without "?" the length becomes huge and substr stops at the end.
    if (const auto hash = Value.find('#'); hash != std::string::npos)
        anchor = Value.substr(hash + 1, Value.find('?', hash) - hash - 1);
    FBookmark = htm + "#" + anchor;
    MAIN->ClickLink(FBookmark);
    // Focusing never fails the jump.
    Viewer1->SetFocus();
    MAIN->SetFocus();
}

void TFrame_HTML::SetHTAFileName(const std::string& Value) {
    // Setting the same name again keeps the loaded archive and does not read it a second time.
    if (Value == FHTAFileName) return;
    Viewer1->Clear();
    FHTAFileName = Value;
    if (Value.empty()) {
        HTAFile.reset();
        return;
    }
    // The object is reused after Clear. If none of the sources below has the archive, it stays set
    // but empty, and LoadPage still asks it alone.
    if (HTAFile)
        HTAFile->Clear();
    else
        HTAFile = std::make_unique<tHTAFile>();
    HTAFile->FFileName = Value;
    // Archives come from the named file or from the program's own stores, never from the
    // current folder by a bare name.
    std::error_code ec;
    const fs::path file(Value);
    if (file.is_absolute() && fs::is_regular_file(file, ec)) {
        HTAFile->LoadFromFile(file);
    } else if (const auto inHtml = FileInFolder(GetAppDir() + "HTML", Value)) {
        HTAFile->LoadFromFile(*inHtml);
    } else if (const std::string* mem = GetMemFile(file.filename().string())) {
        std::istringstream in(*mem);
        HTAFile->LoadFromStream(&in);
    } else if (RCDataExists(Value)) {
        std::ostringstream buf;
        LoadRCDataToStream(Value, buf);
        std::istringstream in(std::move(buf).str());
        HTAFile->LoadFromStream(&in);
    }
}

void TFrame_HTML::SetPath(const std::string& Value) { FPath = IncludePathDelimiter(Value); }

void TFrame_HTML::SetNoCopy(bool Value) {
    FNoCopy = Value;
    PopupMenu1->Find("Kopiujtekst1")->visible = !Value;
    Viewer1->no_selection = Value;
}

void TFrame_HTML::SetNoPrint(bool Value) {
    FNoPrint = Value;
    PopupMenu1->Find("Drukuj1")->visible = !Value;
    // The separator above the print command goes with it, or the menu would end in a bare line.
    PopupMenu1->Find("N3")->visible = !Value;
    buttonPrint->visible = !Value;
}

void TFrame_HTML::SetNoToolbar(bool Value) {
    FNoToolbar = Value;
    Panel1->visible = !Value;
}

// An archive, once set, is the sole source. Otherwise the first hit wins: in-memory store, then
// folder, then resources, so a stored page hides a file of the same name.
std::optional<std::string> TFrame_HTML::LoadPage(const std::string& SRC) {
    if (HTAFile) {
        std::ostringstream out;
        HTAFile->CopyToStream(&out, SRC);
        return std::move(out).str();
    }
    if (const std::string* mem = GetMemFile(SRC)) return *mem;
    if (const auto file = FileInFolder(FPath, SRC)) return ReadWholeFile(*file);
    std::ostringstream res;
    if (RCDataExists(SRC) && LoadRCDataToStream(SRC, res)) return std::move(res).str();
    return std::nullopt;
}

// Answers the viewer's request for a page. The anchor is cut off since sources know bare names:
// "a.htm#x" asks for "a.htm". Missing, empty and unreadable pages all come back as none.
std::optional<std::string> TFrame_HTML::Viewer1StreamRequest(const std::string& SRCWithAnchor) {
    const std::string SRC = SRCWithAnchor.substr(0, SRCWithAnchor.find('#'));
    std::optional<std::string> buffer;
    try {
        buffer = LoadPage(SRC);
        if (!buffer || buffer->empty()) return std::nullopt;
        // A packed page is replaced by the block unpacked from it; the checks on tags and encoding
        // must see the unpacked text.
        if (std::string_view(*buffer).substr(0, kZ4YStart.size()) == kZ4YStart) {
            std::istringstream copy(*buffer);
            TZ4YFile z4y(&copy, false);
            std::ostringstream block;
            std::string id;
            z4y.LoadBlock(block, id);
            buffer = std::move(block).str();
        }
    } catch (const std::exception&) {
        // A page that cannot be read shows as none.
        return std::nullopt;
    }
    std::string page = ConvertGUID(std::move(*buffer));
    if (!platform::IsValidUtf8(page)) page = platform::Cp1250ToUtf8(page);
    return page;
}

// Handled stays as it came for an ordinary page link, which leaves the link to the viewer.
void TFrame_HTML::Viewer1HotSpotTargetClick(const std::string& Target, const std::string& URL,
                                            bool& Handled) {
    if (IsShellLink(URL)) {
        const WaitCursorScope wait;
        ShellExecuteOpen(URL, Target.empty() ? std::string() : "Target=\"" + Target + "\"");
        Handled = true;
    } else if (URL.rfind("cmd:", 0) == 0 || ui::IsRemoteAddress(URL)) {
        // Other schemes are never handed to the shell nor loaded.
        Handled = true;
    }
}

void TFrame_HTML::UpdateHistoryButtons() {
    buttonNext->enabled = Viewer1->CanGoForward();
    buttonPrev->enabled = Viewer1->CanGoBack();
}

// Start and end must come in pairs, because one switches the wait cursor on and the other off.
// While loading, history, print and search are disabled; print and search return only if a file is
// shown.
void TFrame_HTML::Viewer1Processing(bool Started) {
    if (Started) {
        WaitCursorOn();
        buttonNext->enabled = buttonPrev->enabled = false;
        buttonPrint->enabled = buttonFind->enabled = false;
        return;
    }
    UpdateHistoryButtons();
    buttonPrint->enabled = buttonFind->enabled = !Viewer1->CurrentFile().empty();
    WaitCursorOff();
}

void TFrame_HTML::Viewer1KeyDown(int Key, ui::ShiftState Shift) {
    if (!Shift.ctrl) return;
    // 67 and 99 are the codes of C and c, 70 and 102 those of F and f.
    if (Key == 67 || Key == 99 || Key == ui::kVkInsert) CopyToClip();
    if (Key == 70 || Key == 102) buttonFind->Click();
}

void TFrame_HTML::Viewer1RightClick() { PopupMenu1->Popup(ui::App().GetBackend().PointerPos()); }

void TFrame_HTML::CopyToClip() {
    if (Viewer1->SelLength() == 0) {
        ui::MessageBox("Zaznacz tekst do zapamiętania w schowku Windows.", "Informacja",
                       ui::kMbIconInformation, &FOwner);
        return;
    }
    Viewer1->CopyToClipboard();
}

void TFrame_HTML::Find() { FindDialog1.Execute(); }

void TFrame_HTML::ChangeFontSize(int Delta) {
    Viewer1->default_font_size += Delta;
    // The new default size needs a reload to reach the page already shown.
    Viewer1->Reload();
    if (!DocumentTitle().empty()) Caption = DocumentTitle();
    Viewer1->SetFocus();
    MAIN->SetFocus();
}

void TFrame_HTML::Print() {
    // The page count is taken before the dialog opens, since it sets the limits and the proposed
    // range there.
    const int pages = Viewer1->PrinterPageCount();
    PrintDialog1.min_page = 1;
    PrintDialog1.max_page = pages;
    PrintDialog1.from_page = 1;
    PrintDialog1.to_page = pages;
    if (!PrintDialog1.Execute()) return;
    if (PrintDialog1.print_range == ui::PrintRange::PageNums)
        Viewer1->Print(PrintDialog1.from_page, PrintDialog1.to_page);
    else
        Viewer1->Print(1, 9999);
}

std::string TFrame_HTML::DocumentTitle() const { return Viewer1->DocumentTitle(); }

std::string TFrame_HTML::ActualLink() const { return Viewer1->CurrentFile(); }

}  // namespace qo::lib
