// links: rideruvez
// GF1 patches on arbitrary bytes: every input is given the patch signature.
#include "formats/XIInstrument.h"

#include "SampleFileFuzzing.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zt_fuzz::InputFile input, output;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < 8)
        bytes.resize(8);
    memcpy(bytes.data(), "GF1PATCH", 8);
    XIInstrument ins;
    if (ins.load(input.write(bytes.data(), bytes.size())) == 0)
        ins.save(output.path());
    return 0;
}
