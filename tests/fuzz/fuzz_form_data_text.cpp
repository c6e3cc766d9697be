// Form data text from a host: loading and the typed field views must never crash or leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "formmodel/formset/form_data_file.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qo::formmodel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qo::platform::StringList lines;
    lines.SetText(DecodeFormDataBytes(bytes));
    TZestawFormularzy set;
    set.LoadFromStrings(lines);
    for (int i = 0; i < set.Count(); ++i) {
        TFormulData& form = *set.Items(i);
        for (int k = 0; k < form.FieldCount(); ++k) {
            const TFormulField& field = form.Fields(k);
            (void)field.AsBits();
            (void)field.ValueVisible();
            try {
                (void)field.AsCurrency();
            } catch (const std::exception&) {
            }
            try {
                (void)field.AsDate();
            } catch (const std::exception&) {
            }
            try {
                (void)field.AsNumber();
            } catch (const std::exception&) {
            }
        }
    }
    set.Clear();
    return 0;
}
