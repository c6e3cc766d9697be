#include "lib/report.h"

#include "lib/report_form.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/ui/app.h"

namespace qo::lib {

namespace ui = platform::ui;

namespace {

std::unique_ptr<TRaport>& ReportInstance() {
    static std::unique_ptr<TRaport> report;
    return report;
}

bool& ShownModeless() {
    static bool shown = false;
    return shown;
}

}  // namespace

TRaport::TRaport() { SortList.SetSorted(true); }

TRaport::~TRaport() {
    // No message loop runs any more: the windows go at once.
    window_.reset();
    retired_.clear();
    lines_.clear();
}

std::string TRaport::Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
}

int TRaport::Add(std::string_view s) {
    if (Silent) return -1;
    if (dodajNaglowek) {
        naglowek_ = "Raport: " + platform::FormatDateTime("dd-MM-yyyy hh:nn:ss", platform::Now());
        dodajNaglowek = false;
    }
    lines_.emplace_back(s);
    const int index = Count() - 1;
    Synchronize();
    return index;
}

void TRaport::AddStrings(const std::vector<std::string>& strings) {
    if (Silent) return;
    lines_.insert(lines_.end(), strings.begin(), strings.end());
    Synchronize();
}

void TRaport::Clear() {
    lines_.clear();
    SortList.Clear();
    if (window_ && !window_->Destroying()) {
        // Released: freed from the message queue, after the event that cleared the report. A
        // modal loop serves that queue too, so a window cleared from inside its own modal
        // showing waits until that showing has ended.
        retired_.push_back(std::move(window_));
        ui::App().Dispatch().Post([] {
            if (TRaport* r = RaportIfExists()) r->FreeRetired();
        });
    }
}

void TRaport::FreeRetired() {
    std::erase_if(retired_, [](const std::unique_ptr<Tform_Raport>& w) { return !w->IsModal(); });
}

void TRaport::Nowy() { dodajNaglowek = true; }

void TRaport::Synchronize() {
    if (!FHideMode) {
        if (!window_) window_ = std::make_unique<Tform_Raport>();
        window_->ShowNoActivate();
    }
    if (!window_) return;
    if (FHideMode) window_->Hide();
    for (std::size_t i = window_->memo1.size(); i < lines_.size(); ++i)
        window_->memo1.push_back(lines_[i] + "<br>");
    // A burst of lines causes one reload.
    window_->Timer1->SetEnabled(false);
    window_->Timer1->SetEnabled(true);
}

void TRaport::Refresh() {
    Synchronize();
    if (!window_) return;
    window_->LoadViewer();
    ui::App().ProcessMessages();
}

void TRaport::SetHideMode(bool value) {
    FHideMode = value;
    if (!window_) return;
    if (value)
        window_->Hide();
    else
        Synchronize();
}

TRaport& Raport() {
    auto& report = ReportInstance();
    if (!report) report = std::make_unique<TRaport>();
    return *report;
}

TRaport* RaportIfExists() { return ReportInstance().get(); }

void FreeRaport() {
    ResetRaport();
    ReportInstance().reset();
}

void AddRaport(std::string_view line) { Raport().Add(line); }

void RefreshRaport() {
    if (TRaport* r = RaportIfExists()) r->Refresh();
}

void ClearRaport() {
    if (TRaport* r = RaportIfExists()) r->Clear();
}

void ResetRaport() { ClearRaport(); }

void HideRaport() {
    TRaport& r = Raport();
    if (r.Window()) r.Window()->Hide();
    r.SetHideMode(true);
}

void ShowRaport() {
    TRaport& r = Raport();
    r.SetHideMode(false);
    if (Tform_Raport* w = r.Window()) {
        w->caption = "Raport";
        w->Show();
        w->BringToFront();
        ShownModeless() = true;
    }
}

void ShowRaportModal(std::string_view caption) {
    TRaport* r = RaportIfExists();
    if (Tform_Raport* w = r ? r->Window() : nullptr) {
        w->caption = caption;
        w->Show();
        w->BringToFront();
        w->Hide();
        w->ShowModal();
    }
    ShownModeless() = false;
}

bool RaportShownModeless() { return ShownModeless(); }

}  // namespace qo::lib
