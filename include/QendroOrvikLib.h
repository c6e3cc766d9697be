/* QendroOrvikLib: the host interface of libQendroOrvikLib.so, for C and C++ hosts.
 * Build with `pkg-config --cflags --libs QendroOrvikLib`; at run time the library is
 * libQendroOrvikLib.so.1 (QENDRO_ORVIK_LIB_FILE_NAME, for hosts that load it with dlopen).
 *
 * Widths are exact: WordBool is 16 bits (-1 true, 0 false; any non-zero argument is true),
 * QO_Boolean 8 bits (0/1), window handles 32 bits, Currency an int64 holding the amount times
 * 10000. Strings are BSTRs: UTF-16 (char16_t) with a 4-byte byte-length prefix in front of the
 * first character and a terminating zero; a null BSTR is the empty text.
 *
 * Threads. Any thread may call. The host exports and the interfaces' methods are serialised by
 * one library-wide recursive lock: a second thread waits until the first call returns, and a
 * host callback (UPOPrint, GetKwotaPop, OnSaveData, CheckBoxClicked, OnProgress), which runs on
 * the calling thread while an export runs, may call back into the library. The calling thread
 * is the library's window thread for the length of the call; modal windows run their loop on
 * it. A run's state (form data, definitions, callbacks) is shared by all threads: one host
 * thread at a time should drive one run, from AddData to Clear.
 *
 * String lifetime. Every BSTR an out argument receives belongs to the host, which frees it with
 * qo_SysFreeString; an out argument is set to null on entry, so pass a variable that holds no
 * string of yours. BSTRs the host passes in stay the host's. The 8-bit texts the engine exports
 * give back by pointer belong to the library: copy them; one into a document's record stays
 * valid until that record changes or is removed, one into a result until the next call of the
 * same function.
 *
 * Encodings. AddData takes the form-data text (INI text, one section "[FORM_...]" per form) in
 * UTF-16; a host holding a Windows-1250 file converts it first. AddDigX takes
 * the definition's file name (its identifier is the name without folder and extension) and its
 * XML text in UTF-16, whatever encoding the text's XML declaration names; an empty text reads
 * the definition from the file of that name, relative to the current directory.
 *
 * Schemas. The schema a definition names (the file part of its location) is looked for in the
 * host program's folder, then in the current directory, then among the library's built-in
 * files; it is never downloaded. Put the schemas beside the host program or make their folder
 * the current directory for the call.
 *
 * Several forms. CreateXML and CreateXMLAndSend with an empty ID (or for a set in which any
 * form has a package identifier) make every main form. With two or more declarations XML holds
 * one line per declaration, "ID=" and its text, lines ending with CR LF; inside a text leading
 * and trailing CR LF pairs are removed, every CR is written U+02D9 and every LF U+0163. With one
 * declaration XML is "ID=" and its text unchanged, with no line break after it.
 *
 * Interfaces are COM-style: a pointer to an object whose first member points at the method
 * table, IUnknown's three methods first. A WideString or interface result of a method comes
 * back through a trailing out-pointer. */
#ifndef QENDRO_ORVIK_LIB_H
#define QENDRO_ORVIK_LIB_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QENDRO_ORVIK_LIB_FILE_NAME "libQendroOrvikLib.so.1"

typedef int16_t QO_WordBool;
typedef uint8_t QO_Boolean;
typedef int32_t QO_LongBool;
typedef uint32_t QO_HWND;
typedef int64_t QO_Currency;
typedef char16_t* QO_BSTR;
typedef int32_t QO_HRESULT;

#define QO_TRUE ((QO_WordBool)-1)
#define QO_FALSE ((QO_WordBool)0)
#define QO_S_OK ((QO_HRESULT)0)
#define QO_E_NOINTERFACE ((QO_HRESULT)0x80004002u)
#define QO_E_POINTER ((QO_HRESULT)0x80004003u)

typedef struct QO_GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} QO_GUID;

/* {00000000-0000-0000-C000-000000000046} */
#define QO_IID_IUnknown_INIT                                                              \
    {                                                                                     \
        0x00000000u, 0x0000u, 0x0000u, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } \
    }
/* {44DCC2B7-C423-488A-A92B-A99947B513AF} */
#define QO_IID_IQendroOrvikLibMainIntf_INIT                                               \
    {                                                                                     \
        0x44DCC2B7u, 0xC423u, 0x488Au, { 0xA9, 0x2B, 0xA9, 0x99, 0x47, 0xB5, 0x13, 0xAF } \
    }
/* {582F614E-BF08-429B-BA1E-E573E1E80D57} */
#define QO_IID_IQendroOrvikLibMainExIntf_INIT                                             \
    {                                                                                     \
        0x582F614Eu, 0xBF08u, 0x429Bu, { 0xBA, 0x1E, 0xE5, 0x73, 0xE1, 0xE8, 0x0D, 0x57 } \
    }
/* {A3F6D090-4967-47FE-A9BD-D1291B13AFF9} */
#define QO_IID_IHTMLBrowserIntf_INIT                                                      \
    {                                                                                     \
        0xA3F6D090u, 0x4967u, 0x47FEu, { 0xA9, 0xBD, 0xD1, 0x29, 0x1B, 0x13, 0xAF, 0xF9 } \
    }
/* {05FC09D7-EC1F-4C8E-A7E2-A773D27890CF} */
#define QO_IID_IHTMLBrowserEvent_INIT                                                     \
    {                                                                                     \
        0x05FC09D7u, 0xEC1Fu, 0x4C8Eu, { 0xA7, 0xE2, 0xA7, 0x73, 0xD2, 0x78, 0x90, 0xCF } \
    }

/* ---- Host callback interfaces (implemented by the host) ---- */

typedef struct IQendroOrvikLibUPOPrint IQendroOrvikLibUPOPrint;
typedef struct IQendroOrvikLibUPOPrintVtbl {
    QO_HRESULT (*QueryInterface)(IQendroOrvikLibUPOPrint* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IQendroOrvikLibUPOPrint* self);
    uint32_t (*Release)(IQendroOrvikLibUPOPrint* self);
    void (*UPOPrint)(IQendroOrvikLibUPOPrint* self, QO_HWND ParentWnd, QO_BSTR StatusNo,
                     QO_BSTR XML, QO_BSTR UPO);
} IQendroOrvikLibUPOPrintVtbl;
struct IQendroOrvikLibUPOPrint {
    const IQendroOrvikLibUPOPrintVtbl* lpVtbl;
};

typedef struct IQendroOrvikLibGetKwotaPop IQendroOrvikLibGetKwotaPop;
typedef struct IQendroOrvikLibGetKwotaPopVtbl {
    QO_HRESULT (*QueryInterface)(IQendroOrvikLibGetKwotaPop* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IQendroOrvikLibGetKwotaPop* self);
    uint32_t (*Release)(IQendroOrvikLibGetKwotaPop* self);
    QO_Boolean (*GetKwotaPop)(IQendroOrvikLibGetKwotaPop* self, QO_HWND ParentWnd,
                              QO_Currency* Amount);
} IQendroOrvikLibGetKwotaPopVtbl;
struct IQendroOrvikLibGetKwotaPop {
    const IQendroOrvikLibGetKwotaPopVtbl* lpVtbl;
};

typedef struct IQendroOrvikLibOnSaveData IQendroOrvikLibOnSaveData;
typedef struct IQendroOrvikLibOnSaveDataVtbl {
    QO_HRESULT (*QueryInterface)(IQendroOrvikLibOnSaveData* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IQendroOrvikLibOnSaveData* self);
    uint32_t (*Release)(IQendroOrvikLibOnSaveData* self);
    void (*OnSaveData)(IQendroOrvikLibOnSaveData* self, QO_BSTR ID, QO_BSTR Data);
} IQendroOrvikLibOnSaveDataVtbl;
struct IQendroOrvikLibOnSaveData {
    const IQendroOrvikLibOnSaveDataVtbl* lpVtbl;
};

typedef struct IProgressbarEvent IProgressbarEvent;
typedef struct IProgressbarEventVtbl {
    QO_HRESULT (*QueryInterface)(IProgressbarEvent* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IProgressbarEvent* self);
    uint32_t (*Release)(IProgressbarEvent* self);
    void (*OnProgress)(IProgressbarEvent* self, int32_t Min, int32_t Max, int32_t Position,
                       QO_Boolean* Abort, int32_t Reserved);
} IProgressbarEventVtbl;
struct IProgressbarEvent {
    const IProgressbarEventVtbl* lpVtbl;
};

typedef struct IHTMLBrowserEvent IHTMLBrowserEvent;
typedef struct IHTMLBrowserEventVtbl {
    QO_HRESULT (*QueryInterface)(IHTMLBrowserEvent* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IHTMLBrowserEvent* self);
    uint32_t (*Release)(IHTMLBrowserEvent* self);
    /* The answer; one beginning with "HTML=" (any case) carries the new page. */
    void (*CheckBoxClicked)(IHTMLBrowserEvent* self, QO_BSTR Text, QO_BSTR* Result);
} IHTMLBrowserEventVtbl;
struct IHTMLBrowserEvent {
    const IHTMLBrowserEventVtbl* lpVtbl;
};

/* ---- Library interfaces ---- */

typedef struct IQendroOrvikLibMainIntf IQendroOrvikLibMainIntf;
typedef struct IQendroOrvikLibMainExIntf IQendroOrvikLibMainExIntf;

/* The nine methods of IQendroOrvikLibMainIntf, in slot order after IUnknown's. */
#define QO_MAIN_INTF_METHODS(Self)                                                               \
    QO_HRESULT (*QueryInterface)(Self * self, const QO_GUID* iid, void** obj);                   \
    uint32_t (*AddRef)(Self * self);                                                             \
    uint32_t (*Release)(Self * self);                                                            \
    void (*Clear)(Self * self);                                                                  \
    QO_WordBool (*AddData)(Self * self, QO_BSTR FormulData);                                     \
    QO_WordBool (*AddDigX)(Self * self, QO_BSTR DigXName, QO_BSTR DigXData);                     \
    QO_WordBool (*CreateXML)(Self * self, QO_BSTR ID, QO_BSTR * XML, QO_BSTR * Raport,           \
                             QO_WordBool ShowRaport);                                            \
    QO_WordBool (*CreateXMLAndSend)(Self * self, QO_BSTR ID, QO_BSTR * XML, QO_BSTR * Raport,    \
                                    QO_WordBool ShowRaport, QO_WordBool UseAuthenticationData,   \
                                    QO_BSTR AuthenticationData, QO_Boolean TestMode,             \
                                    IProgressbarEvent * Progress);                               \
    QO_WordBool (*ShowWizard)(Self * self, QO_HWND Parent, QO_WordBool UseAuthenticationData,    \
                              QO_BSTR AuthenticationData, QO_WordBool DefaultTestMode);          \
    QO_WordBool (*ShowWizardEx)(Self * self, QO_HWND Parent, QO_WordBool * KoniecznyZapisDanych, \
                                QO_WordBool UseAuthenticationData, QO_BSTR AuthenticationData,   \
                                QO_WordBool DefaultTestMode);                                    \
    QO_WordBool (*GetData)(Self * self, QO_BSTR ID, QO_BSTR * Data, QO_Boolean zip);             \
    int32_t (*IsAutenticationData)(Self * self, const char16_t* ID, QO_BSTR* Caption);

typedef struct IQendroOrvikLibMainIntfVtbl {
    QO_MAIN_INTF_METHODS(IQendroOrvikLibMainIntf)
} IQendroOrvikLibMainIntfVtbl;
struct IQendroOrvikLibMainIntf {
    const IQendroOrvikLibMainIntfVtbl* lpVtbl;
};

typedef struct IQendroOrvikLibMainExIntfVtbl {
    QO_MAIN_INTF_METHODS(IQendroOrvikLibMainExIntf)
    QO_Boolean (*SetUPOPrint)(IQendroOrvikLibMainExIntf* self, IQendroOrvikLibUPOPrint* UPOPrint);
    QO_Boolean (*SetGetKwotaPop)(IQendroOrvikLibMainExIntf* self,
                                 IQendroOrvikLibGetKwotaPop* GetKwotaPop);
    QO_Boolean (*SetOnSaveData)(IQendroOrvikLibMainExIntf* self,
                                IQendroOrvikLibOnSaveData* OnSaveData);
} IQendroOrvikLibMainExIntfVtbl;
struct IQendroOrvikLibMainExIntf {
    const IQendroOrvikLibMainExIntfVtbl* lpVtbl;
};

typedef struct IHTMLBrowserIntf IHTMLBrowserIntf;
typedef struct IHTMLBrowserIntfVtbl {
    QO_HRESULT (*QueryInterface)(IHTMLBrowserIntf* self, const QO_GUID* iid, void** obj);
    uint32_t (*AddRef)(IHTMLBrowserIntf* self);
    uint32_t (*Release)(IHTMLBrowserIntf* self);
    QO_Boolean (*OpenHTMLWindow)(IHTMLBrowserIntf* self, QO_HWND ParentWindow, QO_BSTR HTML,
                                 QO_BSTR Caption, QO_BSTR Params);
    void (*SetEvents)(IHTMLBrowserIntf* self, IHTMLBrowserEvent* Value);
    void (*GetEvents)(IHTMLBrowserIntf* self, IHTMLBrowserEvent** Result);
} IHTMLBrowserIntfVtbl;
struct IHTMLBrowserIntf {
    const IHTMLBrowserIntfVtbl* lpVtbl;
};

/* ---- Host exports ---- */

void GetQendroOrvikLibMainIntf(IQendroOrvikLibMainIntf** Intf);
void GetQendroOrvikLibMainExIntf(IQendroOrvikLibMainExIntf** Intf);
void GetHTMLBrowserIntf(IHTMLBrowserIntf** Intf);
void Clear(void);
QO_WordBool AddData(QO_BSTR FormulData);
QO_WordBool AddDigX(QO_BSTR DigXName, QO_BSTR DigXData);
QO_Boolean SetUPOPrint(IQendroOrvikLibUPOPrint* UPOPrint);
QO_Boolean SetGetKwotaPop(IQendroOrvikLibGetKwotaPop* GetKwotaPop);
QO_WordBool GetData(QO_BSTR ID, QO_BSTR* Data, QO_Boolean zip);
QO_WordBool CreateXML(QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport, QO_WordBool ShowRaport);
QO_WordBool CreateXMLAndSend(QO_BSTR ID, QO_BSTR* XML, QO_BSTR* Raport, QO_WordBool ShowRaport,
                             QO_WordBool UseAuthenticationData, QO_BSTR AuthenticationData,
                             QO_Boolean TestMode, IProgressbarEvent* Progress);
uint16_t SetStatusTest(uint16_t Value);
/* ID: zero-terminated UTF-16 text (the framework's string; only the characters are read). */
int32_t IsAutenticationData(const char16_t* ID, QO_BSTR* Caption);
QO_WordBool ShowWizard(QO_HWND Parent, QO_WordBool UseAuthenticationData,
                       QO_BSTR AuthenticationData, QO_WordBool DefaultTestMode);
QO_WordBool ShowWizardEx(QO_HWND Parent, QO_WordBool* KoniecznyZapisDanych,
                         QO_WordBool UseAuthenticationData, QO_BSTR AuthenticationData,
                         QO_WordBool DefaultTestMode);
void RaportShowModal(QO_WordBool Modal);
QO_WordBool ReadStatus(QO_HWND Parent, QO_BSTR IdRef, QO_BSTR* Report, int32_t* StatusNo,
                       QO_BSTR* Text, QO_WordBool Test, QO_WordBool NoReport);

/* ---- The library's BSTR allocator ---- */

/* A new BSTR of Len characters copied from Text (zero-filled when Text is null). */
QO_BSTR qo_SysAllocStringLen(const char16_t* Text, uint32_t Len);
void qo_SysFreeString(QO_BSTR Value);
uint32_t qo_SysStringLen(QO_BSTR Value);

/* ---- Engine exports (8-bit texts hold the caller's bytes; outputs belong to the library) ---- */

typedef void (*TChangeStatusEvent)(const char* RefIdTemp, const char* RefId);

QO_LongBool _AddXML(const char* xml, const char* Title, const char** refId);
QO_LongBool _AddXML2(const char* xml, const char* refId, int32_t status, const char* Title,
                     const char** refIdOut);
QO_LongBool _AddXML3(const char* xml, const char16_t* AttachmentFileNames, const char* Title,
                     const char** refId);
QO_LongBool _ShowWizard(uintptr_t instance, QO_HWND wnd, const char* xml, const char* xmlToShow,
                        const char** refIdOut, const char** statusTxtOut,
                        QO_LongBool testWebService);
QO_LongBool _ShowWizardNew(uintptr_t instance, QO_HWND wnd, QO_LongBool testWebService,
                           uint16_t Param, TChangeStatusEvent OnChangeStatus);
QO_LongBool _GetStatus(const char* RefId, const char** RefIdOut, int32_t* status,
                       const char** statusTxtOut, const char** UPO, QO_LongBool testWebService,
                       QO_LongBool OnLine, const char** Errors);
QO_LongBool _RemoveXML(const char* refId);
QO_WordBool _SetEngineMode(uint8_t EngineMode);
QO_WordBool _TestEngineMode(uint8_t EngineMode, QO_Boolean RemoveAuthorization, QO_HWND Owner);
QO_LongBool _ExtractDaneAutoryzujace(const char* FullXML, const char** XML,
                                     const char** DaneAutoryzajace);
int32_t ZIPDataSize(const char16_t* const* FileNames, int32_t High);

#ifdef __cplusplus
}
#endif

#endif /* QENDRO_ORVIK_LIB_H */
