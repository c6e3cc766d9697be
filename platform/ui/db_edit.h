#pragma once

#include <string>

#include "platform/ui/control.h"

namespace qo::platform {
class DataSet;
class Field;
}  // namespace qo::platform

namespace qo::platform::ui {

// An edit bound to a field: it shows the field's display text, the edit text while focused,
// and writes what was typed back into the field (editing the record) when the focus leaves.
// A refused text raises from the exit handling, so the focus stays.
class DBEdit : public Edit {
public:
    DBEdit(Window& window, std::string name, Control* parent);
    ~DBEdit() override;

    void Bind(DataSet* data_set, std::string field_name);
    Field* GetField() const;
    // Shows the field's text again (after a change of the record).
    void Refresh();
    // Writes the typed text into the field.
    void UpdateRecord();

private:
    void ShowText(bool display);

    DataSet* data_set_ = nullptr;
    std::string field_name_;
    int listener_ = 0;
    bool modified_ = false;
    bool updating_ = false;
};

}  // namespace qo::platform::ui
