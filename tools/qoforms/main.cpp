// qoforms FILE: reads a form-data file and prints its forms, fields and the links between main
// and attached forms.
#include <exception>
#include <iostream>

#include "formmodel/formset/form_data_file.h"
#include "formmodel/formset/zestaw_formularzy.h"
#include "platform/string_list.h"
#include "tools/cli/cli.h"
#include "tools/qoforms/form_set_printer.h"

namespace {

using namespace qo::tools;

const ToolInfo kTool = {
    "qoforms",
    "Użycie: qoforms PLIK_DANYCH\n"
    "Wypisuje formularze pliku danych formularzy (sekcje [FORM_...]) z ich polami oraz\n"
    "powiązania formularzy głównych z załącznikami. Plik może być w Windows-1250, UTF-8 albo\n"
    "UTF-16 ze znacznikiem BOM.\n"
    "\n"
    "  --help, --version\n"
    "\n"
    "Kody wyjścia: 0 zrobione, 1 pliku nie da się odczytać jako danych formularzy,\n"
    "2 błędne wywołanie, 3 nie można odczytać pliku.\n"};

}  // namespace

int main(int argc, char** argv) {
    int rc = kDone;
    if (StandardOption(kTool, argc, argv, rc)) return rc;
    ParsedArgs args;
    if (!ParseArgs(kTool, argc, argv, 1, {}, args, rc)) return rc;
    if (args.positional.size() != 1) return UsageError(kTool, "podaj jeden plik danych.");
    const std::string& file = args.positional[0];
    std::string bytes;
    if (!ReadUserFile(kTool, file, bytes)) return kFileError;
    try {
        qo::platform::StringList lines;
        lines.SetText(qo::formmodel::DecodeFormDataBytes(bytes));
        qo::formmodel::TZestawFormularzy set;
        set.LoadFromStrings(lines);
        set.SetModified(false);
        std::cout << "Plik: " << file << '\n';
        PrintFormSet(std::cout, set);
    } catch (const std::exception& e) {
        return Fail(kTool, "„" + file + "”: " + e.what(), kJobFailed);
    }
    return kDone;
}
