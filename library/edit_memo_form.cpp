#include "library/edit_memo_form.h"

namespace qo::library {

TEditMemo_Form::TEditMemo_Form()
    : Window("TEditMemo_Form"),
      Memo1(Add<platform::ui::Memo>("Memo1")),
      b_Akceptuj(Add<platform::ui::Button>("b_Akceptuj")),
      b_Anuluj(Add<platform::ui::Button>("b_Anuluj")) {
    position = platform::ui::Position::OwnerFormCenter;
    b_Akceptuj.caption = "Akceptuj";
    b_Akceptuj.modal_result = platform::ui::ModalResult::OK;
    b_Anuluj.caption = "Anuluj";
    b_Anuluj.modal_result = platform::ui::ModalResult::Cancel;
    b_Anuluj.cancel_button = true;
}

bool TEditMemo_Form::Edit(platform::ui::Window* Owner, const std::string& Caption,
                          std::string& Lines) {
    TEditMemo_Form form;
    form.owner = Owner;
    form.caption = Caption;
    form.Memo1.SetTextSilently(Lines);
    if (form.ShowModal() != platform::ui::ModalResult::OK) return false;
    Lines = form.Memo1.Text();
    return true;
}

}  // namespace qo::library
