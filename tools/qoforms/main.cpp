// qoforms FILE: reads a form-data file and prints its forms, fields and the links between main
// and attached forms.
#include <exception>
#include <iostream>

#include "formmodel/formset/form_data_file.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "platform/string_list.h"
#include "tools/qoforms/form_set_printer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Użycie: qoforms PLIK_DANYCH\n";
        return 2;
    }
    try {
        qo::platform::StringList lines;
        lines.SetText(qo::formmodel::ReadFormDataFile(argv[1]));
        qo::formmodel::TZestawFormularzy set;
        set.LoadFromStrings(lines);
        set.SetModified(false);
        std::cout << "Plik: " << argv[1] << '\n';
        qo::tools::PrintFormSet(std::cout, set);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
