/*
 * Prints a failed assertion with the file's bare name and flushes before abort, which need not
 * flush streams itself.
 */
#include "module/BasicTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void zpAssertionFailed(const char* expression, const char* file, int line, const char* function)
{
    const char* base = std::strrchr(file, '/');
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d, function %s\n", expression,
                 base ? base + 1 : file, line, function);
    std::fflush(stderr);
    std::abort();
}
