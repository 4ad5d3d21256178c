// modtool save FILE OUT: load FILE and write it as XM, or as MOD when OUT ends
// in ".mod"; prints the writer's result.
#include "module/XModule.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

int saveCommand(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modtool save FILE OUT\n");
        return 2;
    }
    auto module = std::make_unique<XModule>();
    const zp_sint32 loaded = module->loadModule(argv[0]);
    if (loaded != 0) {
        std::printf("load: %d\n", (int)loaded);
        return 1;
    }
    const char* out = argv[1];
    const size_t n = std::strlen(out);
    const bool mod = n >= 4 && strcasecmp(out + n - 4, ".mod") == 0;
    const zp_sint32 result = mod ? module->saveProtrackerModule(out) : module->saveExtendedModule(out);
    std::printf("result: %d\n", (int)result);
    return result == 0 ? 0 : 1;
}
