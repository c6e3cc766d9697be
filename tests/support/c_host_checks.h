/* The checks of the plain C programs that load the shared library: a failure counter, CHECK
 * and a dlsym that counts a missing export. */
#pragma once

#include <dlfcn.h>
#include <stdio.h>

static int failures = 0;
#define CHECK(cond, what)                                                               \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            fprintf(stderr, "%s:%d: %s failed: %s\n", __FILE__, __LINE__, what, #cond); \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

static void* lib;

static void* Sym(const char* name) {
    void* p = dlsym(lib, name);
    if (!p) {
        fprintf(stderr, "missing export %s\n", name);
        ++failures;
    }
    return p;
}
