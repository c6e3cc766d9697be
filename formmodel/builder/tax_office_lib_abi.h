/* C interface of the tax-office directory library ("USADR.D32") and of the code-list library
   ("UPOlib.dll") as this library loads them: shared objects with these export names. Texts are
   UTF-8. A function that returns a text writes it, zero-terminated, into `result` when it fits
   in `size` bytes, and returns the length it needs without the terminator. */
#ifndef QO_TAX_OFFICE_LIB_ABI_H
#define QO_TAX_OFFICE_LIB_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A list of texts owned by the directory library, valid until it is unloaded. */
typedef struct qo_string_list {
    int32_t count;
    const char* const* strings;
} qo_string_list;

/* One entry of a pick-list table; entry 0 is never shown. */
typedef struct qo_tab_wyboru_ws {
    const char* w;
    const char* o; /* the name shown */
    uint8_t d;
    uint8_t zapas[11];
} qo_tab_wyboru_ws;

/* USADR.D32 */
typedef const qo_string_list* (*qo_lista_us_fn)(void);     /* listaUS, listaKodowUS */
typedef const qo_tab_wyboru_ws* (*qo_tab_wyboru_fn)(void); /* TabWyboru_US...WS */
typedef int32_t (*qo_ile_rek_fn)(void);                    /* ileRek_US...WS */
typedef int32_t (*qo_daj_kod_fn)(const char* nazwa, char* result, int32_t size);

/* UPOlib.dll */
typedef int32_t (*qo_symbol_upoa_fn)(char* result, int32_t size);
typedef int32_t (*qo_upo_search_fn)(const char* text, const char* code_list, char* result,
                                    int32_t size);

#ifdef __cplusplus
}
#endif

#endif
