#include "platform/ui/db_edit.h"

#include "platform/data_fields.h"
#include "platform/data_set.h"

namespace qo::platform::ui {

DBEdit::DBEdit(Window& window, std::string name, Control* parent)
    : Edit(window, std::move(name), parent) {
    on_change = [this](Edit&) {
        if (!updating_) modified_ = true;
    };
    on_enter = [this](Control&) { ShowText(false); };
    on_exit = [this](Control&) {
        UpdateRecord();
        ShowText(true);
    };
}

DBEdit::~DBEdit() { Bind(nullptr, {}); }

void DBEdit::Bind(DataSet* data_set, std::string field_name) {
    if (data_set_) data_set_->RemoveListener(listener_);
    data_set_ = data_set;
    field_name_ = std::move(field_name);
    listener_ = 0;
    if (data_set_)
        listener_ = data_set_->AddListener([this](DataSet&, DataEvent event, Field* field) {
            if (updating_) return;
            if (event != DataEvent::RecordChanged || field == GetField()) Refresh();
        });
    Refresh();
}

Field* DBEdit::GetField() const { return data_set_ ? data_set_->FindField(field_name_) : nullptr; }

void DBEdit::Refresh() { ShowText(!Focused()); }

void DBEdit::ShowText(bool display) {
    Field* field = GetField();
    updating_ = true;
    SetTextSilently(field && data_set_->Active() ? field->GetText(display) : std::string());
    updating_ = false;
    modified_ = false;
}

void DBEdit::UpdateRecord() {
    Field* field = GetField();
    if (!field || !modified_) return;
    updating_ = true;
    try {
        data_set_->Edit();
        field->SetText(Text());
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
    modified_ = false;
}

}  // namespace qo::platform::ui
