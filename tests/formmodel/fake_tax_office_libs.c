/* Stand-ins for the tax-office directory library and the code-list library, built by the test
   suite with the export names of formmodel/tax_office_lib_abi.h. */
#include <string.h>

#include "formmodel/builder/tax_office_lib_abi.h"

/* Makes a function visible to whoever loads the library, even when the build hides symbols by
   default. */
#define EXPORT __attribute__((visibility("default")))

/* Gives the length without the closing zero, and copies only when text and zero both fit. For 2206
   a size of 5 is filled, while a size of 4 leaves the buffer untouched and still returns 4, so a
   caller can see how much room it needs. */
static int32_t Text(const char* text, char* result, int32_t size) {
    int32_t length = (int32_t)strlen(text);
    if (length < size) memcpy(result, text, (size_t)length + 1);
    return length;
}

#ifdef QO_FAKE_USADR
/* Columns are separated by tabs. The Opole row is one column shorter than the others and has no
   code at its end. */
static const char* const kRows[] = {
    "Urząd Skarbowy\tx\tKraków\tKrowodrza\t\t\t\t1207",
    "Urząd Skarbowy\tx\tOpole\tMiasto\t\t\t",
    "Urząd Skarbowy\tx\tSopot\t\t\t\t\t2213",
};
static const char* const kCodes[] = {"1207", "2206", "1471"};
/* The counts here and in the ileRek functions are written by hand and must match the arrays. */
static const qo_string_list kRowList = {3, kRows};
static const qo_string_list kCodeList = {3, kCodes};
/* The first entry has an empty name and is included in the count of 3. */
static const qo_tab_wyboru_ws kOffices[] = {
    {0, "", 0, {0}},
    {0, "Pierwszy Urząd Skarbowy w Gdańsku", 0, {0}},
    {0, "Urząd Skarbowy w Kole", 0, {0}},
};
static const qo_tab_wyboru_ws kHeads[] = {
    {0, "", 0, {0}},
    {0, "Naczelnik Urzędu Skarbowego w Bolesławcu", 0, {0}},
};

EXPORT const qo_string_list* listaUS(void) { return &kRowList; }
EXPORT const qo_string_list* listaKodowUS(void) { return &kCodeList; }
EXPORT const qo_tab_wyboru_ws* TabWyboru_USNazwaWS(void) { return kOffices; }
EXPORT int32_t ileRek_USNazwaWS(void) { return 3; }
EXPORT const qo_tab_wyboru_ws* TabWyboru_USNaczelnikWS(void) { return kHeads; }
EXPORT int32_t ileRek_USNaczelnikWS(void) { return 2; }
/* An unknown name gives an empty text and length 0. The code 3010 is absent from kCodes, while
   2206 is listed there. */
EXPORT int32_t DajKodUSWgNazwyUSWS(const char* nazwa, char* result, int32_t size) {
    if (strcmp(nazwa, "Pierwszy Urząd Skarbowy w Gdańsku") == 0) return Text("2206", result, size);
    if (strcmp(nazwa, "Urząd Skarbowy w Kole") == 0) return Text("3010", result, size);
    return Text("", result, size);
}
EXPORT int32_t DajKodUSWgNazwyNaczelnikaUSWS(const char* nazwa, char* result, int32_t size) {
    if (strcmp(nazwa, "Naczelnik Urzędu Skarbowego w Bolesławcu") == 0)
        return Text("0202", result, size);
    return Text("", result, size);
}
#endif

#ifdef QO_FAKE_UPOLIB_VERSION
/* The text comes from the macro that also switches this part on, so each build can report its own
   version. */
EXPORT int32_t SymbolUPOA(char* result, int32_t size) {
    return Text(QO_FAKE_UPOLIB_VERSION, result, size);
}
/* The code is given only if code_list contains the word enumeration, so a caller that passes no
   real list gets an empty text. */
EXPORT int32_t DajKodUrzedu(const char* name, const char* code_list, char* result, int32_t size) {
    return Text(
        strcmp(name, "Urząd z biblioteki") == 0 && strstr(code_list, "enumeration") ? "9901" : "",
        result, size);
}
#endif
