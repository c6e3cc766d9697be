#include "lib/html_form.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "lib/apli_params.h"
#include "lib/resource_man.h"
#include "lib/wait_cursor.h"
#include "platform/text_case.h"
#include "platform/ui/app.h"

namespace qo::lib {

namespace ui = platform::ui;

namespace {

struct THTMLForms {
    std::vector<TForm_HTML*> open;
    // Windows made by ShowHTMLWindow belong to the application.
    std::vector<std::unique_ptr<TForm_HTML>> owned;
    std::optional<platform::StringList> linkTable;
};

THTMLForms& Forms() {
    static THTMLForms forms;
    return forms;
}

std::string UpperExtension(const std::string& name) {
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : platform::AnsiUpperCase(name.substr(dot));
}

void FreeOwned(TForm_HTML* form) {
    auto& owned = Forms().owned;
    std::erase_if(owned, [form](const std::unique_ptr<TForm_HTML>& f) { return f.get() == form; });
}

}  // namespace

TForm_HTML::TForm_HTML() : TOrvikForm("TForm_HTML") {
    name = "Form_HTML";
    caption = "Pomoc";
    client_width = 680;
    client_height = 442;
    position = ui::Position::Default;
    key_preview = true;
    show_hint = true;
    HTML = std::make_unique<TFrame_HTML>(*this);
    HTML->RxSpeedButton1->on_click = [this](ui::Button&) { Close(); };
    HTML->Viewer1->on_hot_spot_click = [this](ui::HtmlView&, const std::string& url,
                                              const std::string& target, bool& handled) {
        HTMLViewer1HotSpotTargetClick(target, url, handled);
    };
    HTML->Viewer1->on_stream_request = [this](ui::HtmlView&, const std::string& src) {
        if (FOnHTMLViewer1StreamRequest) {
            std::optional<std::string> stream;
            bool handled = false;
            FOnHTMLViewer1StreamRequest(HTML->Viewer1, src, stream, handled);
            if (handled) return stream;
        }
        return HTML->Viewer1StreamRequest(src);
    };
    HTML->Viewer1->on_processing = [this](ui::HtmlView&, bool started) {
        HTML->Viewer1Processing(started);
        if (!started && !HTML->DocumentTitle().empty()) caption = HTML->DocumentTitle();
    };
    on_close = [](ui::Window&, ui::CloseAction& action) { action = ui::CloseAction::Free; };
    on_hide = [this](ui::Window&) { HTML->FindDialog1.CloseDialog(); };
    on_key_press = [this](ui::Window&, char32_t& ch) {
        if (ch == static_cast<char32_t>(ui::kVkEscape) && FParentControl)
            FParentControl->BringToFront();
        if (ch == 6) HTML->Find();
    };
    on_release = [](ui::Window& w) {
        auto* form = static_cast<TForm_HTML*>(&w);
        ui::App().Dispatch().Post([form] { FreeOwned(form); });
    };
    AddHTMLWindow(this);
}

TForm_HTML::~TForm_HTML() { RemoveHTMLWindow(this); }

void TForm_HTML::HTMLViewer1HotSpotTargetClick(const std::string& Target, const std::string& URL,
                                               bool& Handled) {
    if (FOnHTMLViewer1HotSpotTargetClick) {
        FOnHTMLViewer1HotSpotTargetClick(HTML->Viewer1, Target, URL, Handled);
        if (Handled) return;
    }
    const std::string resolved = ResolveLink(URL);
    HTML->Viewer1HotSpotTargetClick(Target, resolved, Handled);
    if (Handled) return;
    auto sep = resolved.find('/');
    if (sep == std::string::npos) sep = resolved.find('\\');
    if (sep != std::string::npos && UpperExtension(resolved.substr(0, sep)) == ".HTA") {
        const std::string rest = resolved.substr(sep + 1);
        const std::string page = rest.substr(0, rest.find_first_of("#?"));
        std::string bookmark;
        if (const auto hash = rest.find('#'); hash != std::string::npos)
            bookmark = rest.substr(hash + 1, rest.find('?', hash) - hash - 1);
        ShowHTMLWindow(FParentControl, resolved.substr(0, sep), page, bookmark, HTML->NoHelpDoc(),
                       HTML->NoCopy(), HTML->NoPrint(), Target, {}, {});
        Handled = true;
    } else if (!Target.empty()) {
        ShowHTMLWindow(FParentControl, HTML->HTAFileName(), resolved, "", HTML->NoHelpDoc(),
                       HTML->NoCopy(), HTML->NoPrint(), Target, {}, {});
        Handled = true;
    } else if (resolved != URL) {
        // The viewer follows the link under its table value.
        HTML->Viewer1->LoadUrl(resolved);
        Handled = true;
    }
}

TForm_HTML* ShowHTMLWindow(ui::Window*, const std::string& FileName, const std::string& Page,
                           const std::string& Bookmark, bool NoHelpDoc, bool NoCopy, bool NoPrint,
                           const std::string& Target,
                           THTMLViewer1HotSpotTargetClick OnHotSpotTargetClick,
                           THTMLViewer1StreamRequestEvent OnStreamRequest) {
    const WaitCursorScope wait;
    TForm_HTML* window = FindHTMLWindow(FileName);
    // A window showing another target frame is not taken for this one.
    if (window && !Target.empty() && Target != window->HTML->CurrentTarget) window = nullptr;
    if (!window) {
        auto made = std::make_unique<TForm_HTML>();
        window = made.get();
        Forms().owned.push_back(std::move(made));
        window->HTML->SetNoHelpDoc(NoHelpDoc);
        window->HTML->SetNoCopy(NoCopy);
        window->HTML->SetNoPrint(NoPrint);
        window->FParentControl = ui::App().main_form;
    }
    window->FOnHTMLViewer1HotSpotTargetClick = std::move(OnHotSpotTargetClick);
    window->FOnHTMLViewer1StreamRequest = std::move(OnStreamRequest);
    if (!window->HTML->OpenHTML(nullptr, FileName, Page, Bookmark, "")) return nullptr;
    window->HTML->CurrentTarget = Target;
    window->Show();
    return window;
}

TForm_HTML* FindHTMLWindow(const std::string& FileName) {
    const bool archive = UpperExtension(FileName) == ".HTA";
    for (TForm_HTML* form : Forms().open) {
        if (archive ? platform::SameText(form->HTML->HTAFileName(), FileName)
                    : form->HTML->HTAFileName().empty())
            return form;
    }
    return nullptr;
}

void AddHTMLWindow(TForm_HTML* Form) {
    auto& open = Forms().open;
    if (std::find(open.begin(), open.end(), Form) == open.end()) open.push_back(Form);
}

void RemoveHTMLWindow(TForm_HTML* Form) { std::erase(Forms().open, Form); }

void CloseAllHTMLWindows() {
    const std::vector<TForm_HTML*> open = Forms().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (!(*it)->Releasing()) (*it)->Close();
    Forms().owned.clear();
}

void LoadLinkTableFrom(const tHTAFile& Archive) {
    auto& table = Forms().linkTable;
    if (table) return;
    table.emplace();
    try {
        std::ostringstream out;
        Archive.CopyToStream(&out, "LinkTable.htm");
        table->SetText(std::move(out).str());
    } catch (const std::exception&) {
        // Without the entry the table stays empty.
    }
}

const platform::StringList& LoadLinkTable() {
    auto& table = Forms().linkTable;
    if (table) return *table;
    // Only the built-in archive: a file of that name in the current folder is not trusted.
    tHTAFile archive;
    try {
        std::ostringstream res;
        if (RCDataExists("TEKSTY.HTA") && LoadRCDataToStream("TEKSTY.HTA", res)) {
            std::istringstream in(std::move(res).str());
            archive.LoadFromStream(&in);
        }
    } catch (const std::exception&) {
    }
    LoadLinkTableFrom(archive);
    return *table;
}

std::string ResolveLink(const std::string& URL) {
    const std::string value = LoadLinkTable().Values(URL);
    return value.empty() ? URL : value;
}

void UnloadHTMLForms() {
    Forms().linkTable.reset();
    CloseAllHTMLWindows();
}

}  // namespace qo::lib
