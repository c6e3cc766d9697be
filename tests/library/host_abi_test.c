/* Drives libQendroOrvikLib.so the way a C host does: dlopen, dlsym and the C header only.
 * Arguments: the library, the folder with the sample definition and schema, the golden XML. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "QendroOrvikLib.h"
#include "tests/support/c_host_checks.h"

static QO_BSTR (*pAlloc)(const char16_t*, uint32_t);
static void (*pFree)(QO_BSTR);
static uint32_t (*pLen)(QO_BSTR);

/* UTF-8 to a new BSTR, and a BSTR to a new UTF-8 buffer (both simple, BMP only). */
static QO_BSTR B(const char* s) {
    size_t n = strlen(s), k = 0;
    char16_t* w = malloc((n + 1) * sizeof(char16_t));
    for (size_t i = 0; i < n;) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            w[k++] = c;
            i += 1;
        } else if ((c >> 5) == 6) {
            w[k++] = (char16_t)(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else {
            w[k++] = (char16_t)(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        }
    }
    QO_BSTR b = pAlloc(w, (uint32_t)k);
    free(w);
    return b;
}

static char* U(QO_BSTR b) {
    uint32_t n = b ? pLen(b) : 0;
    char* out = malloc(n * 3 + 1);
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        char16_t c = b[i];
        if (c < 0x80) {
            out[k++] = (char)c;
        } else if (c < 0x800) {
            out[k++] = (char)(0xC0 | (c >> 6));
            out[k++] = (char)(0x80 | (c & 0x3F));
        } else {
            out[k++] = (char)(0xE0 | (c >> 12));
            out[k++] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[k++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out[k] = 0;
    return out;
}

static char* ReadAll(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* text = malloc((size_t)n + 1);
    size_t got = fread(text, 1, (size_t)n, f);
    text[got] = 0;
    fclose(f);
    return text;
}

#define FORM(id)                                                            \
    "[FORM_ZZ1_" id                                                         \
    "]\r\nsymbol=ZZ-1\r\nalias=ZZ1\r\nname=ZZ-1 Deklaracja pokazowa\r\nID=" \
    "200" id "\r\nType=1\r\nDIGXName=ZZ1\r\nP1=Zażółć gęślą jaźń\r\nP2=1520,50\r\nP3=2025\r\n"

static const char* kLog =
    "\"idRef=R1,czas=30-04-24 13:05:09,statusNo=200,statusTx=Przyjęto,test=1,XML=<a/>,"
    "CzyKorekta=0,Uzasadnienie=,UPO=\"";

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: host_abi_test LIBRARY SAMPLE_DIR GOLDEN_XML\n");
        return 2;
    }
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    pAlloc = (QO_BSTR(*)(const char16_t*, uint32_t))Sym("qo_SysAllocStringLen");
    pFree = (void (*)(QO_BSTR))Sym("qo_SysFreeString");
    pLen = (uint32_t(*)(QO_BSTR))Sym("qo_SysStringLen");
    static const char* exports[] = {"GetQendroOrvikLibMainIntf",
                                    "GetQendroOrvikLibMainExIntf",
                                    "GetHTMLBrowserIntf",
                                    "Clear",
                                    "AddData",
                                    "AddDigX",
                                    "SetUPOPrint",
                                    "SetGetKwotaPop",
                                    "GetData",
                                    "CreateXML",
                                    "CreateXMLAndSend",
                                    "SetStatusTest",
                                    "IsAutenticationData",
                                    "ShowWizard",
                                    "ShowWizardEx",
                                    "RaportShowModal",
                                    "ReadStatus",
                                    "_AddXML",
                                    "_AddXML2",
                                    "_AddXML3",
                                    "_ShowWizard",
                                    "_ShowWizardNew",
                                    "_GetStatus",
                                    "_RemoveXML",
                                    "_SetEngineMode",
                                    "_TestEngineMode",
                                    "_ExtractDaneAutoryzujace",
                                    "ZIPDataSize"};
    for (size_t i = 0; i < sizeof exports / sizeof exports[0]; ++i) Sym(exports[i]);
    if (failures) return 1;

    void (*getMain)(IQendroOrvikLibMainIntf**) = Sym("GetQendroOrvikLibMainIntf");
    void (*getMainEx)(IQendroOrvikLibMainExIntf**) = Sym("GetQendroOrvikLibMainExIntf");
    uint16_t (*setStatusTest)(uint16_t) = Sym("SetStatusTest");
    QO_WordBool (*getData)(QO_BSTR, QO_BSTR*, QO_Boolean) = Sym("GetData");

    /* SetStatusTest gives back the previous value. */
    CHECK(setStatusTest(1) == 0, "first SetStatusTest");
    CHECK(setStatusTest(7) == 1, "second SetStatusTest");
    setStatusTest(0);

    /* One object for both interfaces. */
    IQendroOrvikLibMainIntf* main1 = NULL;
    IQendroOrvikLibMainExIntf* mainEx = NULL;
    getMain(&main1);
    getMainEx(&mainEx);
    CHECK(main1 != NULL && (void*)main1 == (void*)mainEx, "same interface pointer");
    const QO_GUID iidEx = QO_IID_IQendroOrvikLibMainExIntf_INIT;
    void* queried = NULL;
    CHECK(main1->lpVtbl->QueryInterface(main1, &iidEx, &queried) == QO_S_OK && queried == main1,
          "QueryInterface for the extended interface");
    mainEx->lpVtbl->Release(mainEx);
    main1->lpVtbl->Release(main1);

    char* definitionPath = malloc(strlen(argv[2]) + 16);
    sprintf(definitionPath, "%s/ZZ1.DIGX", argv[2]);
    char* definition = ReadAll(definitionPath);
    char* golden = ReadAll(argv[3]);
    CHECK(definition && golden, "fixtures readable");
    if (chdir(argv[2]) != 0) return 2;

    /* One form: the golden XML and a report in "<br>" lines. */
    QO_BSTR name = B("ZZ1.DIGX"), body = B(definition);
    CHECK(mainEx->lpVtbl->AddDigX(mainEx, name, body) == QO_TRUE, "AddDigX");
    char* data = malloc(strlen(FORM("1")) + strlen(kLog) + 64);
    sprintf(data, "%s[2001]\r\nType=1\r\nzip=0\r\nData=%s\r\n", FORM("1"), kLog);
    QO_BSTR text = B(data);
    CHECK(main1->lpVtbl->AddData(main1, text) == QO_TRUE, "AddData");
    QO_BSTR id = B("2001"), xml = NULL, raport = NULL;
    CHECK(main1->lpVtbl->CreateXML(main1, id, &xml, &raport, QO_FALSE) == QO_TRUE, "CreateXML");
    char* xmlText = U(xml);
    char* raportText = U(raport);
    CHECK(golden && strcmp(xmlText, golden) == 0, "golden XML");
    CHECK(strstr(raportText, "<br>") != NULL && strstr(raportText, "\r\n") == NULL,
          "report lines joined by <br>");
    free(xmlText);
    free(raportText);
    pFree(xml);
    pFree(raport);

    /* An unknown form: false, nothing returned. */
    QO_BSTR unknown = B("9999");
    xml = raport = NULL;
    CHECK(main1->lpVtbl->CreateXML(main1, unknown, &xml, &raport, QO_FALSE) == QO_FALSE,
          "unknown ID");
    CHECK(xml == NULL && raport == NULL, "unknown ID leaves the outputs empty");

    /* GetData: compressed and back gives the same log. */
    QO_BSTR section = NULL;
    CHECK(getData(id, &section, 1) == QO_TRUE, "GetData zip");
    char* zipped = U(section);
    CHECK(strstr(zipped, "zip=1") != NULL && strstr(zipped, "Data=") != NULL &&
              strstr(zipped, "Przyjęto") == NULL,
          "compressed section");
    pFree(section);
    section = NULL;
    CHECK(getData(id, &section, 0) == QO_TRUE, "GetData plain");
    char* plain = U(section);
    CHECK(strstr(plain, "zip=0") != NULL && strstr(plain, kLog) != NULL, "plain section");
    free(zipped);
    free(plain);
    pFree(section);

    /* Several forms: one "ID=XML" line each; the form accepted before is passed over. */
    QO_BSTR more = B(FORM("2") FORM("3"));
    CHECK(main1->lpVtbl->AddData(main1, more) == QO_TRUE, "second AddData");
    QO_BSTR all = B("");
    xml = raport = NULL;
    CHECK(main1->lpVtbl->CreateXML(main1, all, &xml, &raport, QO_FALSE) == QO_TRUE,
          "CreateXML for all forms");
    char* lines = U(xml);
    CHECK(strncmp(lines, "2002=<Deklaracja>", 17) == 0 && strstr(lines, "2001=") == NULL &&
              strstr(lines, "</Deklaracja>\r\n2003=<Deklaracja>") != NULL &&
              strcmp(lines + strlen(lines) - 15, "</Deklaracja>\r\n") == 0,
          "ID= lines");
    free(lines);
    pFree(xml);
    pFree(raport);

    /* The last release clears the run: the forms are gone. */
    main1->lpVtbl->Release(main1);
    IQendroOrvikLibMainIntf* fresh = NULL;
    getMain(&fresh);
    xml = raport = NULL;
    CHECK(fresh->lpVtbl->CreateXML(fresh, id, &xml, &raport, QO_FALSE) == QO_FALSE,
          "forms gone after the last release");
    fresh->lpVtbl->Release(fresh);

    pFree(name);
    pFree(body);
    pFree(text);
    pFree(id);
    pFree(unknown);
    pFree(more);
    pFree(all);
    free(data);
    free(definition);
    free(definitionPath);
    free(golden);
    dlclose(lib);
    if (failures == 0) printf("host ABI: all checks passed\n");
    return failures ? 1 : 0;
}
