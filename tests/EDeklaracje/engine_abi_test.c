/* Drives the engine functions of libQendroOrvikLib.so as a C program does: dlopen, dlsym and the
 * C header only, with no network. Argument: the library. With a second argument, the host of a
 * document service already set up for the library (hosts and Root certificate), it also reads
 * the status of the reference given as the third argument on-line. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "QendroOrvikLib.h"
#include "tests/support/c_host_checks.h"

/* Returns 2 when no library is named, 1 when loading or a check fails and 0 on success. */
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    /* Sym looks names up through `lib`, so this comes first. RTLD_NOW makes an unresolved symbol
       fail here and not in the middle of a check. */
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    static const char* exports[] = {
        "_AddXML",    "_AddXML2",   "_AddXML3",       "_ShowWizard",     "_ShowWizardNew",
        "_GetStatus", "_RemoveXML", "_SetEngineMode", "_TestEngineMode", "_ExtractDaneAutoryzujace",
        "ZIPDataSize"};
    /* All names are looked up before the first call, so each absent one is reported and no null
       pointer gets called. */
    for (size_t i = 0; i < sizeof exports / sizeof exports[0]; ++i) Sym(exports[i]);
    if (failures) return 1;

    /* dlsym gives no type, so these signatures must agree with the exports by hand. */
    QO_LongBool (*addXML)(const char*, const char*, const char**) = Sym("_AddXML");
    QO_LongBool (*getStatus)(const char*, const char**, int32_t*, const char**, const char**,
                             QO_LongBool, QO_LongBool, const char**) = Sym("_GetStatus");
    QO_LongBool (*removeXML)(const char*) = Sym("_RemoveXML");
    QO_WordBool (*setEngineMode)(uint8_t) = Sym("_SetEngineMode");
    QO_LongBool (*extract)(const char*, const char**, const char**) =
        Sym("_ExtractDaneAutoryzujace");
    int32_t (*zipDataSize)(const char16_t* const*, int32_t) = Sym("ZIPDataSize");

    /* In these results -1 stands for true and 0 for false. */
    CHECK(removeXML(NULL) == -1, "_RemoveXML(NULL)");
    CHECK(removeXML("?unknown") == 0, "_RemoveXML of an unknown reference");
    CHECK(setEngineMode(3) == -1, "_SetEngineMode(3)");
    CHECK(zipDataSize(NULL, -1) == 0, "ZIPDataSize without files");

    const char* ref = NULL;
    CHECK(addXML("<Deklaracja><A>1</A></Deklaracja>", "Dokument", &ref) == -1, "_AddXML");
    CHECK(ref != NULL && ref[0] == '?', "temporary reference");
    /* Copied so that the later calls do not depend on how long the library keeps `ref` valid. */
    char temporary[64] = "";
    if (ref) snprintf(temporary, sizeof temporary, "%s", ref);

    /* The outputs start with values that the checks reject, so one left untouched is noticed. */
    const char* refOut = "x";
    const char* text = "x";
    const char* upo = "x";
    const char* errors = "x";
    int32_t status = 7;
    /* The last of the two flags asks for an on-line reading; with 0 the answer comes from the list
       alone. */
    CHECK(getStatus(temporary, &refOut, &status, &text, &upo, -1, 0, &errors) == -1,
          "_GetStatus off-line");
    CHECK(refOut && !*refOut && status == 0 && text && !*text && upo && !*upo && !errors,
          "a document never sent");
    CHECK(removeXML(temporary) == -1, "_RemoveXML of the document");
    CHECK(getStatus(temporary, &refOut, &status, &text, &upo, -1, 0, &errors) == 0,
          "_GetStatus after the removal");

    const char* rest = "x";
    const char* data = "x";
    /* The first output is the document without the block, the second the block's content without
       its own tags. The prefix podp need not be declared. */
    CHECK(extract("<D><podp:DaneAutoryzujace><podp:NIP>1</podp:NIP></podp:DaneAutoryzujace></D>",
                  &rest, &data) == -1 &&
              strcmp(rest, "<D></D>") == 0 && strcmp(data, "<podp:NIP>1</podp:NIP>") == 0,
          "_ExtractDaneAutoryzujace");

    /* Counts the program's name too, so this needs all three arguments. */
    if (argc >= 4) {
        CHECK(getStatus(argv[3], &refOut, &status, &text, &upo, -1, -1, &errors) == -1,
              "_GetStatus on-line");
        CHECK(status == 200 && upo && strstr(upo, "Potwierdzenie") != NULL, "status 200 with UPO");
    }

    /* Comes after the last use of the returned texts, which may lie in the library's memory. */
    dlclose(lib);
    if (failures) return 1;
    printf("engine_abi_test: ok\n");
    return 0;
}
