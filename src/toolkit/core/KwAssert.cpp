/*
 * Prints a failed assertion with its place, flushes because abort need not do so, and aborts.
 */
#include "core/KwAssert.h"

#include <cstdio>
#include <cstdlib>

void kwAssertFailed(const char* expression, const char* file, int line, const char* function)
{
    std::fprintf(stderr, "%s:%d: %s: assertion '%s' failed\n", file, line, function, expression);
    std::fflush(stderr);
    std::abort();
}
