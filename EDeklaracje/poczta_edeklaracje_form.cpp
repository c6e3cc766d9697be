/*
 * Runs the window that takes a list of XML documents through three pages: a preview before
 * signing, a preview of the signed data, and a grid of sending progress. Buttons and posted
 * messages switch the pages, whose tabs are hidden. Sending is done by worker threads: SendNext
 * starts them, ThreadEnded posts a message when one is done, and SendThreadTerminate joins it and
 * posts the request for the next SendNext. FSendThreadListLock guards the list of running workers
 * and FRecordLock guards the document records. SetXMLDataList has to come before signing or
 * sending, since those steps use the list without a null check.
 */
#include "EDeklaracje/poczta_edeklaracje_form.h"

#include <algorithm>

#include "EDeklaracje/engine_mode.h"
#include "EDeklaracje/outbox_html.h"
#include "EDeklaracje/outbox_saving.h"
#include "EDeklaracje/send_thread.h"
#include "EDeklaracje/send_timing.h"
#include "EDeklaracje/xml_data.h"
#include "formmodel/preview/pretty_print.h"
#include "formmodel/preview/xml_to_html.h"
#include "platform/clock.h"
#include "platform/module_paths.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/html_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/timer.h"

namespace qo::edeklaracje {

namespace ui = platform::ui;

namespace {

// Parameters of WM_OUTBOX, told apart in Message. Posting them instead of calling the step
// directly lets the current handler return first.
constexpr std::intptr_t MsgSendNext = 1;
constexpr std::intptr_t MsgShowErrors = 2;
constexpr std::intptr_t MsgFocus = 3;
constexpr std::intptr_t MsgGoSending = 4;
// Has a message number of its own because its parameter is a TSendThread pointer, which could not
// share the parameter with the small Msg codes.
constexpr unsigned WM_THREAD_ENDED = ui::kWmUser + 2;
constexpr std::int64_t CloseWaitMs = 10000;

const char* const WaitingFormText = "Proszę czekać, trwa tworzenie formularza.";
// A longer form view is cut to this many bytes and ends with a notice that there is too much data
// to show.
constexpr std::size_t MaxFormViewChars = 1000000;
constexpr std::size_t SignedLineLength = 250;
constexpr std::size_t SignedLineLimit = 300;
constexpr std::size_t Base64LineLength = 200;

// A reference that is empty or starts with '?' counts as none: "?12" gives false, "A12" gives
// true.
bool HasRealReference(const std::string& RefId) { return !RefId.empty() && RefId[0] != '?'; }

// The XML re-indented for reading; text that does not parse is shown as it is.
std::string PrettyXML(const std::string& XML) {
    // Success is judged by the output, not by a return value, so an empty result for whatever
    // reason falls back to the input text.
    std::string pretty;
    formmodel::PrettyPrintXML(XML, pretty);
    return pretty.empty() ? XML : pretty;
}

// Gives the heading ShowSignedPreview puts after the document title. A type without a case gives
// an empty string, and the heading then ends after the dash.
std::string SigningKind(TSignatureType Type) {
    switch (Type) {
        case stCert_EDEK:
        case stCert_UBD:
            return "Podpisano ceryfikatem";
        case stPIT_EDEK:
        case stPIT_UBD:
            return "Podpisano danymi XML";
        case stMPO_EDEK:
        case stMPO_UBD:
            return "Podpisano danymi MPO";
        case stCertZ_UBD:
            return "Dokument zbiorczy podpisano ceryfikatem";
        case stPITZ_UBD:
            return "Dokument zbiorczy podpisano danymi XML";
    }
    return "";
}

}  // namespace

// The controls are built before the window events are attached, because the handlers dereference
// the control pointers set in BuildControls.
TPocztaEDeklaracje_Form::TPocztaEDeklaracje_Form() : Window("TPocztaEDeklaracje_Form") {
    const std::uint8_t mode = EngineMode();
    FUseSynapse = !(mode == em_WSDL || mode == em_SecureBB);
    BuildControls();
    on_message = [this](Window&, unsigned Msg, std::intptr_t Param) { Message(Msg, Param); };
    on_close_query = [this](Window&, bool& CanClose) { CloseQuery(CanClose); };
    on_close = [this](Window&, ui::CloseAction&) { FormClose(); };
    // The focus is posted rather than set here, so it is handled after the show event has
    // returned.
    on_show = [this](Window&) { PostMessage(WM_OUTBOX, MsgFocus); };
}

// Ends the workers before the members go away, since each worker was given this form and one of
// its documents. The flag keeps SendNext from starting more, and the wait has no time limit.
TPocztaEDeklaracje_Form::~TPocztaEDeklaracje_Form() {
    FSendThreadsTerminate = true;
    {
        std::lock_guard lock(FSendThreadListLock);
        for (TSendThread* t : FSendThreadList) t->Terminate();
    }
    // The count drops in SendThreadTerminate, which runs from a posted message, so the wait has to
    // keep serving messages; a plain block would not end. The list lock is released first because
    // both SendThreadCount and SendThreadTerminate take it.
    ServeUntil([this] { return SendThreadCount() == 0; }, -1);
    // From here on SendThreadTerminate still joins a worker but leaves errors and controls alone,
    // which matters for messages handled by the next call.
    FDestroying = true;
    ui::App().ProcessMessages();
    FThreads.clear();
}

// Creates the controls and wires their events. The name strings are more than labels:
// SetXMLDataList and the popup handlers look controls and menu items up by them, so a rename has
// to be made in both places.
void TPocztaEDeklaracje_Form::BuildControls() {
    caption = "Poczta: e-Deklaracje";
    client_width = 706;
    client_height = 539;
    min_width = 500;
    min_height = 350;
    position = ui::Position::ScreenCenter;

    auto& header = Add<ui::Panel>("p_Header");
    header.align = ui::Align::Top;
    pc_Main = &Add<ui::PageControl>("pc_Main");
    auto page = [this](const char* Name) {
        auto& sheet = Add<ui::TabSheet>(Name, pc_Main);
        sheet.tab_visible = false;
        pc_Main->AddPage(sheet);
        return &sheet;
    };
    ts_XML = page("ts_XML");
    ts_SignedData = page("ts_SignedData");
    ts_Send = page("ts_Send");

    tc_XML = &Add<ui::TabControl>("tc_XML", ts_XML);
    // Index 0 is the XML text and index 1 the form view. ShowXMLPreview, the view menu and the
    // transform callback all test for 1, so the order of the two tabs must stay.
    tc_XML->tabs = {"HTML", "Formularz"};
    tc_XML->SetTabIndex(0);
    tc_XML->on_change = [this](ui::TabControl&) { ShowXMLPreview(); };
    auto& xmlTop = Add<ui::Panel>("p_XMLTop", ts_XML);
    Add<ui::Label>("l_XML", &xmlTop).caption = "  Lista danych do podpisania:";
    lb_XML = &Add<ui::ListBox>("lb_XML", &xmlTop);
    lb_XML->on_click = [this](ui::ListBox&) { ShowXMLPreview(); };
    Add<ui::Splitter>("sp_XML", ts_XML);
    hv_XML = &Add<ui::HtmlView>("hv_XML", ts_XML);
    auto& viewMenu = Add<ui::PopupMenu>("pm_View");
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
        std::function<void()> action;
    } viewItems[] = {
        {"mi_ZoomIn", "Powiększ", "Ctrl+Num +", [this] { Zoom(3); }},
        {"mi_ZoomOut", "Pomniejsz", "Ctrl+Num -", [this] { Zoom(-3); }},
        {"mi_Copy", "Kopiuj", "Ctrl+C", [this] { CopyPage(); }},
        {"mi_Find", "Szukaj", "Ctrl+F", [this] { FindInPage(); }},
        {"mi_Print", "Drukuj", "Ctrl+P", [this] { PrintPage(); }},
    };
    for (const auto& item : viewItems) {
        ui::MenuItem& mi = viewMenu.Items().Add(item.name, item.caption);
        mi.shortcut = item.shortcut;
        // The action is copied into the handler because viewItems is a local array that ends with
        // this function.
        mi.on_click = [action = item.action](ui::MenuItem&) { action(); };
    }
    // Worked out each time the menu opens, since the answer depends on the page and tab active at
    // that moment.
    viewMenu.on_popup = [this](ui::PopupMenu& Menu) {
        const bool formView = pc_Main->ActivePage() == ts_XML && tc_XML->TabIndex() == 1;
        Menu.Find("mi_ZoomIn")->enabled = !formView;
        Menu.Find("mi_ZoomOut")->enabled = !formView;
    };
    // The viewers' shortcuts work wherever the focus is on their pages.
    key_preview = true;
    // Setting Key to 0 marks the key as used, so the focused control does not act on it too. The
    // sending page is left out because it has no viewer to zoom, search or print.
    on_key_down = [this, &viewMenu](ui::Window&, int& Key, ui::ShiftState Shift) {
        if (pc_Main->ActivePage() != ts_Send && viewMenu.DoShortcut(Key, Shift)) Key = 0;
    };
    auto& saveMenu = Add<ui::PopupMenu>("pm_Save");
    saveMenu.Items().Add("mi_SaveSelected", "Wybrany XML").on_click = [this](ui::MenuItem&) {
        SaveSelected();
    };
    saveMenu.Items().Add("mi_SaveAll", "Wszystkie XML-e").on_click = [this](ui::MenuItem&) {
        SaveAll();
    };
    saveMenu.on_popup = [this](ui::PopupMenu& Menu) {
        Menu.Find("mi_SaveAll")->enabled = FXMLDataList && FXMLDataList->Count() > 1;
    };
    // One menu serves the save buttons of both pages. FSaveSigned is set before the popup, and
    // SaveSelected and SaveAll read it to choose the list, the text and the file extension.
    auto popupSave = [this, &saveMenu](bool Signed) {
        FSaveSigned = Signed;
        saveMenu.Popup(ui::App().GetBackend().PointerPos());
    };
    Add<ui::Button>("b_SaveXML", ts_XML).caption = "Zapisz XML";
    Get<ui::Button>("b_SaveXML").on_click = [popupSave](ui::Button&) { popupSave(false); };
    b_Sign = &Add<ui::Button>("b_Sign", ts_XML);
    b_Sign->caption = "Podpisz";
    b_Sign->default_button = true;
    b_Sign->on_click = [this](ui::Button&) { Sign(); };

    auto& signedTop = Add<ui::Panel>("p_SignedDataTop", ts_SignedData);
    Add<ui::Label>("l_SignedData", &signedTop).caption =
        "  Lista danych podpisanych i gotowych do wysłania:";
    lb_SignedData = &Add<ui::ListBox>("lb_SignedData", &signedTop);
    lb_SignedData->on_click = [this](ui::ListBox&) { ShowSignedPreview(); };
    Add<ui::Splitter>("sp_SignedData", ts_SignedData);
    hv_SignedData = &Add<ui::HtmlView>("hv_SignedData", ts_SignedData);
    Add<ui::Button>("bSaveXMLSig", ts_SignedData).caption = "Zapisz XML.Sign";
    Get<ui::Button>("bSaveXMLSig").on_click = [popupSave](ui::Button&) { popupSave(true); };
    auto& back = Add<ui::Button>("BitBtn4", ts_SignedData);
    back.caption = "Cofnij";
    back.cancel_button = true;
    // SetXMLDataList adds the same entries to both lists in the same order, so the selected
    // position can be carried over as it is. The preview is redrawn here for that selection.
    back.on_click = [this](ui::Button&) {
        lb_XML->SetItemIndex(lb_SignedData->ItemIndex());
        pc_Main->SetActivePage(ts_XML);
        ShowXMLPreview();
    };
    b_Send = &Add<ui::Button>("b_Send", ts_SignedData);
    b_Send->caption = "Wyślij";
    b_Send->default_button = true;
    b_Send->on_click = [this](ui::Button&) { Send(); };

    sg_Send = &Add<ui::StringGrid>("sg_Send", ts_Send);
    // Five columns, in the order of GridCell: title, state, reference, status and description. The
    // style handler and GridCell both rely on the status being column 3.
    sg_Send->col_widths = {104, 67, 199, 44, 353};
    sg_Send->default_row_height = 35;
    // Colours the status column below the header: "200" is bold green, "404" bold red, "301" stays
    // plain. The digit test comes before stol, which throws on text that is not a number; "-1"
    // fails the test and stays plain.
    sg_Send->on_get_cell_style = [](ui::StringGrid& Grid, int Col, int Row, ui::CellStyle& Style) {
        if (Row < Grid.fixed_rows || Col != 3) return;
        const std::string& text = Grid.Cell(Col, Row);
        if (text == "200") {
            Style.bold = true;
            Style.font_color = ui::kClGreen;
        } else if (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit) &&
                   std::stol(text) >= 400) {
            Style.bold = true;
            Style.font_color = ui::kClRed;
        }
    };
    b_BreakResume = &Add<ui::Button>("b_BreakResume", ts_Send);
    b_BreakResume->caption = "Przerwij";
    b_BreakResume->on_click = [this](ui::Button&) { BreakResume(); };
    cb_ResumeContinue = &Add<ui::CheckBox>("cb_ResumeContinue", ts_Send);
    cb_ResumeContinue->caption = "&do skutku";
    cb_ResumeContinue->visible = false;
    bClose = &Add<ui::Button>("bClose", ts_Send);
    bClose->caption = "Zamknij";
    bClose->on_click = [this](ui::Button&) { CloseButton(); };

    // Fires once per start. SendThreadTerminate restarts it for each failed worker, so errors
    // arriving close together end up in a single ShowErrors.
    tm_Error = &Add<ui::Timer>("tm_Error", nullptr, 100);
    tm_Error->on_timer = [this](ui::Timer& T) {
        T.SetEnabled(false);
        ShowErrors();
    };
    // Keeps ticking until the last worker is gone and then closes the window. While it is enabled,
    // UpdateBreakResume keeps the break button and the repeat check box disabled.
    tm_Close = &Add<ui::Timer>("tm_Close", nullptr, 100);
    tm_Close->on_timer = [this](ui::Timer& T) {
        if (SendThreadCount() != 0) return;
        T.SetEnabled(false);
        Close();
    };
    // Switches once to the form view after a delay. SetXMLDataList starts it, and a change of page
    // cancels it so that the switch does not happen behind another page.
    tm_View = &Add<ui::Timer>("tm_View", nullptr, 1000);
    tm_View->on_timer = [this](ui::Timer& T) {
        T.SetEnabled(false);
        tc_XML->SetTabIndex(1);
        ShowXMLPreview();
    };
    pc_Main->on_change = [this](ui::PageControl&) { tm_View->SetEnabled(false); };
    pc_Main->SetActivePage(ts_XML);
}

// A set of bits. 1 hides and clears the repeat check box, 2 stops UpdateBreakResume from changing
// the break button's caption and visibility, and 4 lets the window close itself after a run. So 5
// means no repeat box and closing at the end.
void TPocztaEDeklaracje_Form::SetSWNParam(std::uint16_t Value) {
    FSWNParam = Value;
    if (FSWNParam & 1) {
        cb_ResumeContinue->visible = false;
        cb_ResumeContinue->SetChecked(false);
    }
}

// Untitled documents are numbered from 1, so index 0 becomes "XML 1".
std::string TPocztaEDeklaracje_Form::ItemText(int Index) const {
    const std::string& title = FXMLDataList->Items(Index)->FTitle;
    return title.empty() ? "XML " + std::to_string(Index + 1) : title;
}

// Unlike ItemText, leaves the number out when the list holds a single document.
std::string TPocztaEDeklaracje_Form::RowTitle(int Index) const {
    const std::string& title = FXMLDataList->Items(Index)->FTitle;
    if (!title.empty()) return title;
    return FXMLDataList->Count() > 1 ? "Dane XML " + std::to_string(Index + 1) : "Dane XML";
}

// Takes over the document list and decides where the window starts. The pointer is stored and the
// list is not copied, so it must stay valid as long as the form uses it. Documents to be signed or
// already signed fill both list boxes; with none of those but some already on their way, sending
// starts by itself.
void TPocztaEDeklaracje_Form::SetXMLDataList(TXMLDataList* List) {
    FXMLDataList = List;
    lb_XML->Clear();
    lb_SignedData->Clear();
    bool sending = false;
    for (int i = 0; i < List->Count(); ++i) {
        const TXMLData& data = *List->Items(i);
        const TXMLDataState state = data.State();
        if (state == ds_ToSign || state == ds_Signed) {
            // A document marked as to be signed but holding a real reference goes to the sending
            // side, so it is not offered for signing again.
            if (state == ds_ToSign && HasRealReference(data.FRefId)) {
                sending = true;
            } else {
                // The index in FXMLDataList is kept as item data because positions can differ: if
                // document 0 is being sent and document 1 is to be signed, list item 0 carries
                // index 1.
                lb_XML->Add(ItemText(i), i);
                lb_SignedData->Add(ItemText(i), i);
            }
        } else if (state == ds_WhenSending) {
            sending = true;
        }
    }
    if (lb_XML->Count() > 0) {
        if (lb_XML->Items()[0].text.find("*** WERSJA TESTOWA ***") != std::string::npos)
            tm_View->SetEnabled(true);
        lb_XML->SetItemIndex(0);
        ShowXMLPreview();
    } else if (sending) {
        // Reached when nothing is listed for signing. It is posted so that this method finishes,
        // including the visibility changes below, before the page switches.
        PostMessage(WM_OUTBOX, MsgGoSending);
    }
    // The lists and splitters help to choose between documents, so they are hidden when there is
    // one or none.
    const bool several = List->Count() > 1;
    for (const char* name : {"p_XMLTop", "sp_XML", "p_SignedDataTop", "sp_SignedData"})
        FindControl(name)->visible = several;
}

// Fills the viewer of the first page for the active tab. The form tab shows one document; the XML
// tab shows the selected one, or every listed one when nothing is selected.
void TPocztaEDeklaracje_Form::ShowXMLPreview() {
    if (!FXMLDataList) return;
    const int count = FXMLDataList->Count();
    const int selected = lb_XML->ItemIndex();
    if (tc_XML->TabIndex() == 1) {
        // List position is translated into a document index, and no selection means document 0.
        // The check below covers an empty list, where 0 is not less than a count of 0.
        const int index =
            selected >= 0
                ? static_cast<int>(lb_XML->Items()[static_cast<std::size_t>(selected)].data)
                : 0;
        if (index < count) ShowFormView(FXMLDataList->Items(index)->FXML);
        return;
    }
    std::string html =
        "<html><head><title>XML do wysłania</title></head><body style=\"font-family:"
        "Verdana\"><h1>";
    if (lb_XML->Count() == 1) html += "\"" + EscapeHTML(lb_XML->Items()[0].text) + "\"<br>";
    html += "Dane XML przed podpisaniem:</h1>";
    // Several documents and no selection give a table of links first. The anchors use the list
    // position, here and in the loop below, so the two have to be numbered alike.
    if (count > 1 && selected < 0) {
        for (int i = 0; i < lb_XML->Count(); ++i)
            html += "<a href=\"#xml" + std::to_string(i) + "\">" +
                    EscapeHTML(ItemText(
                        static_cast<int>(lb_XML->Items()[static_cast<std::size_t>(i)].data))) +
                    "</a><br>";
    }
    for (int i = 0; i < lb_XML->Count(); ++i) {
        if (selected >= 0 && i != selected) continue;
        const int index = static_cast<int>(lb_XML->Items()[static_cast<std::size_t>(i)].data);
        html += "<a name=\"xml" + std::to_string(i) + "\"></a>";
        if (count > 1) html += "<h2>" + EscapeHTML(ItemText(index)) + "</h2>";
        // Escaping comes after the re-indenting, so the viewer shows the XML tags as text instead
        // of treating them as markup.
        html += "<table border=\"0\" bgcolor=\"#FFF7D2\"><tr><td>" +
                EscapeHTML(PrettyXML(FXMLDataList->Items(index)->FXML)) + "</td></tr></table>";
    }
    hv_XML->LoadFromString(html + "</body></html>");
}

// Shows one document as a form, keeping the last result. The converter is created on first use and
// reused. FLastXML tells which document FLastHTML belongs to, so a repeated call with the same XML
// redraws without another transform.
void TPocztaEDeklaracje_Form::ShowFormView(const std::string& XML) {
    if (!FXMLToHTML) {
        FXMLToHTML = std::make_unique<formmodel::TXMLToHTML>();
        FXMLToHTML->SetReadOnlyDir((platform::LibraryModulePath().parent_path() / "XSD").string());
        FXMLToHTML->ValidateInData = true;
        FXMLToHTML->RemoveBlancNode = true;
        FXMLToHTML->OnEndTransform = [this](void*, const std::string& Html,
                                            const std::string& ErrMsg, int ErrCount) {
            // On errors the message itself is stored as the result, so it appears in place of the
            // form and comes back on a redraw.
            if (ErrCount == 0) {
                FLastHTML =
                    Html.size() > MaxFormViewChars
                        ? Html.substr(0, MaxFormViewChars) + "... Zbyt dużo danych do wyświetlenia!"
                        : Html;
            } else {
                FLastHTML = ErrMsg;
            }
            // The user may have gone back to the XML tab before the result came. It is then stored
            // without being shown, and the next call displays it.
            if (tc_XML->TabIndex() == 1) hv_XML->LoadFromString(FLastHTML);
        };
    }
    // The earlier transform is cancelled before the stored XML changes, so the result is not tied
    // to the wrong document. FLastHTML is emptied to mark the work as unfinished, and the waiting
    // text is loaded before RunTransform so that it cannot overwrite the result.
    if (XML != FLastXML) {
        FXMLToHTML->Cancel();
        FLastXML = XML;
        FLastHTML.clear();
        hv_XML->LoadFromString(WaitingFormText);
        FXMLToHTML->SetXML(XML);
        FXMLToHTML->RunTransform("");
        return;
    }
    hv_XML->LoadFromString(FLastHTML.empty() ? WaitingFormText : FLastHTML);
}

// Shows each chosen document twice, as signed text and as the Base64 form of it. The choice
// follows lb_SignedData: the selected entry, or all entries when none is selected.
void TPocztaEDeklaracje_Form::ShowSignedPreview() {
    if (!FXMLDataList) return;
    const int count = FXMLDataList->Count();
    const int selected = lb_SignedData->ItemIndex();
    std::string html =
        "<html><head><title>Podpisany XML do wysłania</title></head><body style=\"font-family:"
        "Verdana\"><h1>Podpisane dane są gotowe do wysłania.</h1>";
    // FSignedWithCertificate is set by Sign before it calls this method; the holder and issuer are
    // left out when another kind of signature was used.
    if (FSignedWithCertificate && !FXMLDataList->FCertName.empty())
        html +=
            "<p>Do podpisywania użyto certyfikat wystawiony:</p><table><tr><td>dla:</td><td>"
            "<b>" +
            EscapeHTML(FXMLDataList->FCertName) + "</b></td></tr><tr><td>przez:</td><td><b>" +
            EscapeHTML(FXMLDataList->FIssuer) + "</b></td></tr></table>";
    html += "<p>Podgląd danych:</p>";
    auto indexOf = [this](int Item) {
        return static_cast<int>(lb_SignedData->Items()[static_cast<std::size_t>(Item)].data);
    };
    // Numbers an untitled document when there are several: index 1 gives "XML 2", while a single
    // one is just "XML".
    auto titleOf = [this, count](int Index) {
        const std::string& title = FXMLDataList->Items(Index)->FTitle;
        return EscapeHTML(!title.empty() ? title
                          : count > 1    ? "XML " + std::to_string(Index + 1)
                                         : "XML");
    };
    if (count > 1 && selected < 0) {
        for (int i = 0; i < lb_SignedData->Count(); ++i) {
            const std::string anchor = std::to_string(i);
            html += titleOf(indexOf(i)) + ": <a href=\"#sig" + anchor +
                    "\">podpisane</a> <a href=\"#b64" + anchor + "\">zakodowane</a><br>";
        }
    }
    for (int i = 0; i < lb_SignedData->Count(); ++i) {
        if (selected >= 0 && i != selected) continue;
        const int index = indexOf(i);
        const TXMLData& data = *FXMLDataList->Items(index);
        const std::string title = titleOf(index);
        const std::string anchor = std::to_string(i);
        // Long lines are broken before escaping, so a break cannot fall inside an HTML entity.
        html += "<a name=\"sig" + anchor + "\"></a><h2>" + title + " - " +
                SigningKind(data.FSignatureType) + "</h2><table bgcolor=\"#FFF7D2\"><tr><td>" +
                EscapeHTML(BreakLongLines(data.FSignedData, SignedLineLength, SignedLineLimit)) +
                "</td></tr></table><a name=\"b64" + anchor + "\"></a><h2>" + title +
                " - Podpisano i zakodowano xBase64</h2><table bgcolor=\"#FFF7D2\"><tr><td>" +
                EscapeHTML(
                    BreakLongLines(data.SignedDataAsBase64(), Base64LineLength, Base64LineLength)) +
                "</td></tr></table>";
    }
    hv_SignedData->LoadFromString(html + "</body></html>");
}

// Signs the whole list at once and moves on if that succeeds; otherwise the page stays and the
// last error, if there is one, is shown.
void TPocztaEDeklaracje_Form::Sign() {
    // Reset first, so that an index of 0 or more after SignAll means a certificate was chosen in
    // this pass and not in an earlier one.
    FXMLDataList->SetCertIndex(-1);
    if (FXMLDataList->Count() == 0) return;
    if (FXMLDataList->SignAll()) {
        FSignedWithCertificate = FXMLDataList->CertIndex() >= 0;
        lb_SignedData->SetItemIndex(lb_XML->ItemIndex());
        ShowSignedPreview();
        pc_Main->SetActivePage(ts_SignedData);
        // The handler picks the control from the active page, so this follows the page change.
        PostMessage(WM_OUTBOX, MsgFocus);
    } else if (IErrorPtr error = FXMLDataList->LastError()) {
        ui::MessageBox(error->GetText(), "UWAGA!", ui::kMbOk | ui::kMbIconError, this);
    }
}

// The grid is filled and shown before the run starts, because SendNext sleeps and serves messages
// while it creates workers.
void TPocztaEDeklaracje_Form::Send() {
    RebuildGrid();
    pc_Main->SetActivePage(ts_Send);
    StartSending();
}

void TPocztaEDeklaracje_Form::Message(unsigned Msg, std::intptr_t Param) {
    if (Msg == WM_THREAD_ENDED) {
        SendThreadTerminate(reinterpret_cast<TSendThread*>(Param));
        return;
    }
    if (Msg != WM_OUTBOX) return;
    switch (Param) {
        case MsgSendNext:
            SendNext();
            break;
        case MsgShowErrors:
            ShowErrors();
            break;
        // The list gets the focus if it can be used, otherwise the default button of the page. On
        // the sending page the focus is left where it is.
        case MsgFocus:
            if (pc_Main->ActivePage() == ts_XML)
                FocusControl(lb_XML->Usable() ? static_cast<ui::Control*>(lb_XML) : b_Sign);
            else if (pc_Main->ActivePage() == ts_SignedData)
                FocusControl(lb_SignedData->Usable() ? static_cast<ui::Control*>(lb_SignedData)
                                                     : b_Send);
            break;
        case MsgGoSending:
            // Starts sending the way a user would: the button's page is made active and the click
            // then runs Send.
            pc_Main->SetActivePage(ts_SignedData);
            b_Send->Click();
            break;
        default:
            break;
    }
}

int TPocztaEDeklaracje_Form::DocumentCount() const { return FXMLDataList->Count(); }

int TPocztaEDeklaracje_Form::SendThreadCount() const {
    std::lock_guard lock(FSendThreadListLock);
    return static_cast<int>(FSendThreadList.size());
}

// FIsSend alone would not do, since workers can still be running after StopRun has cleared it, and
// the window may be about to close through tm_Close.
bool TPocztaEDeklaracje_Form::WaitsForUser() const {
    return !FIsSend && !tm_Close->Enabled() && SendThreadCount() == 0;
}

void TPocztaEDeklaracje_Form::Synchronize(const std::function<void()>& Job) {
    ui::App().Dispatch().Invoke(Job);
}

// Waits for Done while still serving the dispatcher, so posted work goes on during the wait. A
// negative timeout means no limit. With 10000 and a start at 5000, it gives up once the clock
// reaches 15000, and the result is then a last check of Done.
bool TPocztaEDeklaracje_Form::ServeUntil(const std::function<bool()>& Done,
                                         std::int64_t TimeoutMs) {
    ui::Dispatcher& dispatcher = ui::App().Dispatch();
    const std::int64_t start = platform::MonotonicMs();
    for (;;) {
        if (dispatcher.WaitUntil(Done, 1)) return true;
        if (TimeoutMs >= 0 && platform::MonotonicMs() - start >= TimeoutMs) return Done();
        platform::Sleep(1);
    }
}

// Compares addresses, not contents, so two documents with equal text remain distinct.
bool TPocztaEDeklaracje_Form::HasRunningWorker(const TXMLData& Data) const {
    std::lock_guard lock(FSendThreadListLock);
    return std::any_of(FSendThreadList.begin(), FSendThreadList.end(),
                       [&](const TSendThread* t) { return &t->XMLData() == &Data; });
}

bool TPocztaEDeklaracje_Form::IsInListOfSentData(const TXMLData* Data) const {
    return std::find(FListOfSentData.begin(), FListOfSentData.end(), Data) != FListOfSentData.end();
}

// Signed, sending and awaiting-reply documents count as unfinished; one still to be signed does
// not. Takes FRecordLock, a std::mutex that cannot be locked twice by one thread, so callers must
// not hold it.
bool TPocztaEDeklaracje_Form::AllFinished() const {
    std::lock_guard lock(const_cast<std::mutex&>(FRecordLock));
    for (int i = 0; i < FXMLDataList->Count(); ++i) {
        const TXMLDataState state = FXMLDataList->Items(i)->State();
        if (state == ds_Signed || state == ds_WhenSending || state == ds_DataExpect) return false;
    }
    return true;
}

// Marks the document as being sent before its worker exists. FThreads owns the worker, while
// FSendThreadList holds plain pointers to those counted as running. The two locks are taken one
// after the other, not nested.
void TPocztaEDeklaracje_Form::CreateSendThread(TXMLData& Data) {
    {
        std::lock_guard lock(FRecordLock);
        Data.FWhenSending = true;
    }
    std::lock_guard lock(FSendThreadListLock);
    FThreads.push_back(std::make_unique<TSendThread>(*this, Data));
    FSendThreadList.push_back(FThreads.back().get());
}

void TPocztaEDeklaracje_Form::StartSending() { BeginRun(false); }

// Starts a pass over the list. KeepLoopCount is true for an automatic repeat, so FSendLoop goes on
// counting; a start by the user sets it back to 0.
void TPocztaEDeklaracje_Form::BeginRun(bool KeepLoopCount) {
    RebuildGrid();
    tm_Close->SetEnabled(false);
    if (!KeepLoopCount) FSendLoop = 0;
    FIsSend = true;
    bClose->enabled = false;
    if (!(FSWNParam & 1) && !(FSWNParam & 2)) cb_ResumeContinue->visible = true;
    UpdateBreakResume();
    bool all = true;
    for (int i = 0; i < FXMLDataList->Count(); ++i)
        if (!IsInListOfSentData(FXMLDataList->Items(i))) all = false;
    // Cleared only when it holds the whole list, that is after a full pass. With three documents
    // and two entered, it is kept and the run goes on with the third.
    if (all) FListOfSentData.clear();
    SendNext();
}

// Starts workers until the thread limit is reached or no document is left, and ends the pass once
// no worker runs. It is called again through MsgSendNext after a worker ends, so it must cope with
// a run that is partly done.
void TPocztaEDeklaracje_Form::SendNext() {
    if (FSendThreadsTerminate || !FIsSend || FStopping || SendThreadCount() >= MaxSendThreads())
        return;
    for (int i = 0; i < FXMLDataList->Count(); ++i) {
        // Tested again on each round because ProcessMessages below can run handlers that stop the
        // run.
        if (FSendThreadsTerminate || !FIsSend || FStopping) return;
        TXMLData& data = *FXMLDataList->Items(i);
        if (IsInListOfSentData(&data) || HasRunningWorker(data)) continue;
        TXMLDataState state;
        {
            // The state is copied under the lock, which is then released, because CreateSendThread
            // takes the same lock.
            std::lock_guard lock(FRecordLock);
            state = data.State();
        }
        if (state == ds_SentAccept || state == ds_IsNotAccept) continue;
        if (SendThreadCount() >= MaxSendThreads()) break;
        CreateSendThread(data);
        platform::Sleep(1);
        ui::App().ProcessMessages();
    }
    // The messages served in the loop may have ended the run, and then the end of the pass must
    // not be handled here.
    if (!FIsSend || FStopping) return;
    bool all = true;
    for (int i = 0; i < FXMLDataList->Count(); ++i)
        if (!IsInListOfSentData(FXMLDataList->Items(i))) all = false;
    // No worker is left, so the pass is over. The run is stopped before the decision to repeat, as
    // BeginRun sets its flags anew.
    if (SendThreadCount() == 0) {
        StopSending();
        bool again = false;
        if (all) {
            // The check box repeats without a limit on passes. Otherwise FSendLoop counts them:
            // with a limit of 3, the values 1 and 2 allow another pass and 3 does not. Both stop
            // on a user break or when nothing is unfinished.
            if (cb_ResumeContinue->Checked()) {
                again = !FUserBreak && !AllFinished();
            } else {
                ++FSendLoop;
                again = FSendLoop < MaxSendLoops && !FUserBreak && !AllFinished();
            }
        } else {
            again = cb_ResumeContinue->Checked() && !AllFinished();
        }
        // Calls SendNext again from inside itself. It also switches off the closing timer that
        // StopSending may have started.
        if (again) BeginRun(true);
    }
    UpdateBreakResume();
}

void TPocztaEDeklaracje_Form::StopSending() { StopRun(true); }

// Asks the workers to end, waits a moment and marks the run as over. Workers may still be running
// on return, so callers that need them gone have to wait for SendThreadCount. AllowClosingTimer
// lets bit 4 of FSWNParam close the window afterwards.
void TPocztaEDeklaracje_Form::StopRun(bool AllowClosingTimer) {
    {
        std::lock_guard lock(FSendThreadListLock);
        for (auto it = FSendThreadList.rbegin(); it != FSendThreadList.rend(); ++it)
            (*it)->Terminate();
    }
    // The pause serves messages, and a waiting MsgSendNext could start new workers while FIsSend
    // is still true; FStopping blocks that. A condition that stays false makes the pause last the
    // full time.
    FStopping = true;
    ServeUntil([] { return false; }, SendSecondMs());
    FStopping = false;
    FIsSend = false;
    UpdateBreakResume();
    if (AllowClosingTimer && (FSWNParam & 4)) tm_Close->SetEnabled(true);
    RebuildGrid();
}

// Just posts, so the join happens in the message handler and not in the caller, as a thread cannot
// join itself.
void TPocztaEDeklaracje_Form::ThreadEnded(TSendThread* Thread) {
    PostMessage(WM_THREAD_ENDED, reinterpret_cast<std::intptr_t>(Thread));
}

// Takes a finished worker off both lists, joins it and decides how the run goes on. The pointer is
// looked up in FThreads before it is used, so a second message for a worker already removed does
// nothing.
void TPocztaEDeklaracje_Form::SendThreadTerminate(TSendThread* Thread) {
    {
        std::lock_guard lock(FSendThreadListLock);
        std::erase(FSendThreadList, Thread);
    }
    auto owned = std::find_if(FThreads.begin(), FThreads.end(),
                              [&](const auto& t) { return t.get() == Thread; });
    if (owned == FThreads.end()) return;
    // Ownership moves to a local variable before the erase, so the worker lives to the end of this
    // method, where its document and detached state are still read.
    std::unique_ptr<TSendThread> thread = std::move(*owned);
    FThreads.erase(owned);
    thread->Join();
    if (FDestroying) return;
    // CloseQuery detaches workers that outlast the stop. They are joined like the rest, but their
    // errors are dropped and they do not trigger further sending.
    if (!thread->Detached()) {
        IErrorPtr error;
        {
            std::lock_guard lock(FRecordLock);
            error = thread->XMLData().FLastError;
        }
        if (error) {
            if (!FSendThreadsTerminate) tm_Error->Restart();
            // Errors with the same id and text are kept once, so three workers failing alike lead
            // to one message.
            const bool known = std::any_of(FLastErrors.begin(), FLastErrors.end(), [&](auto& e) {
                return e->GetId() == error->GetId() && e->GetText() == error->GetText();
            });
            if (!known) FLastErrors.push_back(error);
        }
        // While errors wait to be shown, the next document is held back; ShowErrors posts the
        // request after the user has answered.
        if (FLastErrors.empty() && !FSendThreadsTerminate) PostMessage(WM_OUTBOX, MsgSendNext);
    }
    UpdateBreakResume();
}

// Called from the timer and from MsgShowErrors, so it may find nothing to show. The errors are
// moved to a local list first, which lets those arriving while a message box is open collect for
// the next call.
void TPocztaEDeklaracje_Form::ShowErrors() {
    std::vector<IErrorPtr> errors = std::move(FLastErrors);
    FLastErrors.clear();
    if (errors.empty()) return;
    // A lone connection error is a question: OK goes on with sending, anything else breaks the
    // run.
    if (errors.size() == 1 && errors[0]->GetId() == ErrorConnection) {
        const std::string text =
            "Nie można nawiązać połączenia z serwerem. Proszę usunąć blokadę.\r\nSzczegóły "
            "błędu: " +
            errors[0]->GetText();
        if (ui::MessageBox(text, "UWAGA!", ui::kMbOkCancel | ui::kMbIconError, this) ==
            ui::MsgResult::OK) {
            PostMessage(WM_OUTBOX, MsgSendNext);
        } else {
            // Set before StopSending, because the grid rebuilt there reads it to show the
            // documents as interrupted.
            FUserBreak = true;
            StopSending();
        }
        return;
    }
    if (errors.size() == 1) {
        ui::MessageBox(errors[0]->GetText(), "UWAGA!", ui::kMbOk, this);
    } else {
        std::string text;
        for (const IErrorPtr& e : errors) text += (text.empty() ? "" : "\r\n\r\n") + e->GetText();
        ui::MessageBox(text, "UWAGA! Wystąpiły następujące błędy:", ui::kMbOk, this);
    }
    // SendThreadTerminate held sending back while errors were waiting, so it is resumed here.
    PostMessage(WM_OUTBOX, MsgSendNext);
}

// Sets the buttons from the run state, the parameter bits and the closing timer. It can take both
// locks, through AllFinished and SendThreadCount, so call it with neither held. Closing is offered
// once no worker is left.
void TPocztaEDeklaracje_Form::UpdateBreakResume() {
    if (!(FSWNParam & 2)) {
        if (FIsSend) {
            b_BreakResume->caption = "Przerwij";
            b_BreakResume->cancel_button = true;
            b_BreakResume->visible = true;
        } else {
            b_BreakResume->caption = "Kontynuuj";
            b_BreakResume->cancel_button = false;
            b_BreakResume->default_button = false;
            b_BreakResume->visible = !AllFinished();
            if (!(FSWNParam & 1)) cb_ResumeContinue->visible = b_BreakResume->visible;
        }
    }
    b_BreakResume->enabled = !tm_Close->Enabled();
    cb_ResumeContinue->enabled = !tm_Close->Enabled();
    bClose->enabled = SendThreadCount() == 0;
}

// One button for both directions. A break leaves the window open even if bit 4 of FSWNParam is
// set.
void TPocztaEDeklaracje_Form::BreakResume() {
    if (FIsSend) {
        FSendThreadsTerminate = true;
        StopRun(false);
    } else {
        // Both flags are cleared before the start: with the first still set, SendNext would return
        // at once, and the second would prevent repeats and show rows as interrupted.
        FSendThreadsTerminate = false;
        FUserBreak = false;
        StartSending();
    }
}

// Gives the text of one cell; row 0 is the header and row 3 shows document 2. It reads the records
// without locking, so the caller must hold FRecordLock, as both grid methods do.
std::string TPocztaEDeklaracje_Form::GridCell(int Col, int Row) const {
    if (Row == 0) {
        static const char* const Titles[] = {"dane", "stan", "identyfikator", "status", "opis"};
        return Titles[Col];
    }
    const int index = Row - 1;
    const TXMLData& data = *FXMLDataList->Items(index);
    switch (Col) {
        case 0:
            return RowTitle(index);
        case 1: {
            // A signing error is tested before the state, so it hides whatever the state would
            // show.
            if (data.SignError()) return "błąd podpisywania";
            switch (data.State()) {
                case ds_WhenSending:
                    return FUserBreak ? "przerwane" : "nadawanie";
                case ds_DataExpect:
                    return FUserBreak ? "odbieranie przerwane" : "odbieranie";
                case ds_SentAccept:
                    return "przyjęte";
                case ds_IsNotAccept:
                    return "odrzucone";
                default:
                    return FUserBreak ? "przerwane" : "oczekiwanie";
            }
        }
        case 2:
            return data.FRefId;
        case 3:
            return std::to_string(data.FStatus);
        default:
            // Shown while there is no status yet; once FStatus is set, the status text takes over.
            if (data.FSentWithoutReply && data.FStatus == 0)
                return "Brak odpowiedzi serwera: dokument mógł zostać przyjęty, nie został "
                       "wysłany ponownie. Proszę sprawdzić jego status.";
            return data.FStatusTxt;
    }
}

// Finds the document by address and rewrites its row, one below its index because of the header.
void TPocztaEDeklaracje_Form::UpdateGridRow(const TXMLData& Data) {
    std::lock_guard lock(FRecordLock);
    for (int i = 0; i < FXMLDataList->Count(); ++i)
        if (FXMLDataList->Items(i) == &Data)
            for (int col = 0; col < 5; ++col) sg_Send->SetCell(col, i + 1, GridCell(col, i + 1));
}

void TPocztaEDeklaracje_Form::RebuildGrid() {
    std::lock_guard lock(FRecordLock);
    // Without a document list there is just the header row, so GridCell does not reach for a
    // document.
    const int rows = FXMLDataList ? FXMLDataList->Count() + 1 : 1;
    sg_Send->SetSize(5, rows);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < 5; ++col) sg_Send->SetCell(col, row, GridCell(col, row));
}

// Records a document as dealt with in this pass, which makes SendNext skip it. The check keeps
// entries unique.
void TPocztaEDeklaracje_Form::AddToListOfSentData(TXMLData& Data) {
    if (!IsInListOfSentData(&Data)) FListOfSentData.push_back(&Data);
    UpdateBreakResume();
}

void TPocztaEDeklaracje_Form::CloseButton() {
    // Disabled before the wait, since messages are still served during it. The wait ends after
    // CloseWaitMs even if workers remain.
    bClose->enabled = false;
    {
        ui::Cursor previous = ui::App().ScreenCursor();
        ui::App().SetScreenCursor(ui::Cursor::HourGlass);
        ServeUntil([this] { return SendThreadCount() == 0; }, CloseWaitMs);
        ui::App().SetScreenCursor(previous);
    }
    // With no run and no user break the dialog ends as OK directly; otherwise Close goes the
    // normal way through CloseQuery and FormClose.
    if (!FIsSend && !FUserBreak)
        SetModalResult(ui::ModalResult::OK);
    else
        Close();
}

// Refuses to close during a run. If the user agrees to break it, the run is stopped and tm_Close
// closes the window later, when the workers are gone.
void TPocztaEDeklaracje_Form::CloseQuery(bool& CanClose) {
    if (!FIsSend) return;
    CanClose = false;
    if (ui::MessageBox("Czy przerwać wysyłanie?", "UWAGA!", ui::kMbYesNo | ui::kMbIconQuestion,
                       this) != ui::MsgResult::Yes)
        return;
    // The comparison depends on the order of TXMLDataState: ds_WhenSending and everything after it
    // counts as reached. One document awaiting a reply leaves FUserBreak false, and FormClose
    // reports OK; if none got beyond signing, it reports Cancel.
    bool reached = false;
    {
        std::lock_guard lock(FRecordLock);
        for (int i = 0; i < FXMLDataList->Count(); ++i)
            if (FXMLDataList->Items(i)->State() >= ds_WhenSending) reached = true;
    }
    FUserBreak = !reached;
    FSendThreadsTerminate = true;
    StopRun(false);
    tm_Close->SetEnabled(true);
    {
        // Affects the workers that did not end during StopRun's pause; see SendThreadTerminate for
        // what detaching changes.
        std::lock_guard lock(FSendThreadListLock);
        for (TSendThread* t : FSendThreadList) t->Detach();
    }
    UpdateBreakResume();
}

// Settles the modal result and waits without limit for the workers. The timers are stopped before
// the wait, because it serves messages and tm_Close could otherwise call Close again.
void TPocztaEDeklaracje_Form::FormClose() {
    FSendThreadsTerminate = true;
    tm_Error->SetEnabled(false);
    tm_Close->SetEnabled(false);
    SetModalResult(pc_Main->ActivePage() == ts_Send && !FUserBreak ? ui::ModalResult::OK
                                                                   : ui::ModalResult::Cancel);
    {
        std::lock_guard lock(FSendThreadListLock);
        for (TSendThread* t : FSendThreadList) t->Terminate();
    }
    ServeUntil([this] { return SendThreadCount() == 0; }, -1);
}

std::string TPocztaEDeklaracje_Form::SaveText(int Index) const {
    const TXMLData& data = *FXMLDataList->Items(Index);
    return FSaveSigned ? data.FSignedData : data.FXML;
}

void TPocztaEDeklaracje_Form::SaveSelected() {
    ui::ListBox* list = FSaveSigned ? lb_SignedData : lb_XML;
    // No selection means the first entry; an empty list ends the method at the next check.
    const int item = list->ItemIndex() >= 0 ? list->ItemIndex() : 0;
    if (item >= list->Count()) return;
    const ui::ListItem entry = list->Items()[static_cast<std::size_t>(item)];
    ui::FileDialog dialog;
    dialog.kind = ui::FileDialogKind::Save;
    dialog.default_ext = "XML";
    dialog.overwrite_prompt = true;
    dialog.path_must_exist = true;
    dialog.filter = FSaveSigned ? "Plik Sign|*.Sign|Plik tekstowy|*.txt|Wszystkie|*.*"
                                : "Plik XML|*.XML|Plik tekstowy|*.txt|Wszystkie|*.*";
    dialog.initial_dir = XMLSaveLastPath();
    dialog.file_name =
        SaveFileName("", entry.text, FSaveSigned ? ".Sign" : ".XML").filename().string();
    dialog.owner = this;
    if (!dialog.Execute()) return;
    // The folder is remembered after the write, so a write that throws leaves the earlier folder
    // in place.
    const std::filesystem::path path(dialog.file_name);
    WriteOutboxFile(path, SaveText(static_cast<int>(entry.data)));
    SetXMLSaveLastPath(path.parent_path().string());
}

void TPocztaEDeklaracje_Form::SaveAll() {
    const std::optional<std::string> folder =
        ui::BrowseForFolder("Wybierz folder dla plików XML", XMLSaveLastPath());
    if (!folder) return;
    SetXMLSaveLastPath(*folder);
    ui::ListBox* list = FSaveSigned ? lb_SignedData : lb_XML;
    // Each file has its own try block, so one failure need not end the loop. The user is asked
    // whether to go on only while further files remain.
    for (int i = 0; i < list->Count(); ++i) {
        const ui::ListItem entry = list->Items()[static_cast<std::size_t>(i)];
        try {
            WriteOutboxFile(SaveFileName(*folder, entry.text, FSaveSigned ? ".XML.Sign" : ".XML"),
                            SaveText(static_cast<int>(entry.data)));
        } catch (const std::exception& e) {
            if (i + 1 < list->Count() &&
                ui::MessageBox(
                    std::string(e.what()) + "\r\n\r\nCzy kontynuować zapis kolejnych plików?",
                    "UWAGA!", ui::kMbYesNo | ui::kMbIconQuestion, this) != ui::MsgResult::Yes)
                return;
        }
    }
}

// Every page except the signed data page gives the first page's viewer.
ui::HtmlView& TPocztaEDeklaracje_Form::PageViewer() const {
    return pc_Main->ActivePage() == ts_SignedData ? *hv_SignedData : *hv_XML;
}

void TPocztaEDeklaracje_Form::Zoom(int Points) {
    ui::HtmlView& viewer = PageViewer();
    // The size does not fall below 1: from 2, a step of -3 gives 1, and a step of 3 back gives 4.
    viewer.default_font_size = std::max(1, viewer.default_font_size + Points);
    viewer.Reload();
}

void TPocztaEDeklaracje_Form::CopyPage() {
    ui::HtmlView& viewer = PageViewer();
    // With nothing selected the whole page is copied. The selection is cleared afterwards in
    // either case.
    if (viewer.SelLength() == 0) viewer.SelectAll();
    viewer.CopyToClipboard();
    viewer.ClearSelection();
}

// The dialog is created once and kept. Its handler asks for the viewer at each search, so it
// follows a change of page while the dialog exists.
void TPocztaEDeklaracje_Form::FindInPage() {
    if (!FFindDialog) {
        FFindDialog = std::make_unique<ui::FindDialog>();
        FFindDialog->down = true;
        FFindDialog->hide_whole_word = true;
        FFindDialog->owner = this;
        FFindDialog->on_find = [this](ui::FindDialog& Dialog) {
            if (!PageViewer().Find(Dialog.find_text, Dialog.match_case))
                ui::MessageBox("Nie znaleziono tekstu " + Dialog.find_text + "!", "Informacja",
                               ui::kMbOk | ui::kMbIconInformation, this);
        };
    }
    FFindDialog->Execute();
}

void TPocztaEDeklaracje_Form::PrintPage() {
    ui::HtmlView& viewer = PageViewer();
    ui::PrintDialog dialog;
    // The range starts out as the whole document. The page numbers count only if the user picks
    // that option; other choices print from page 1 to the last.
    dialog.min_page = 1;
    dialog.max_page = viewer.PrinterPageCount();
    dialog.from_page = 1;
    dialog.to_page = dialog.max_page;
    dialog.allow_page_numbers = true;
    dialog.owner = this;
    if (!dialog.Execute()) return;
    if (dialog.print_range == ui::PrintRange::PageNums)
        viewer.Print(dialog.from_page, dialog.to_page);
    else
        viewer.Print(1, dialog.max_page);
}

}  // namespace qo::edeklaracje
