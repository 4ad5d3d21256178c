// Programming errors end the program with the place they were found.
#pragma once

[[noreturn]] void kwAssertFailed(const char* expression, const char* file, int line, const char* function);

#define KW_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : kwAssertFailed(#cond, __FILE__, __LINE__, __func__))
