// links: rideruvez
// XI instrument files (and GF1 patches, which the same entry point reads) on
// arbitrary bytes; a loaded instrument is copied and written out again.
#include "formats/XIInstrument.h"

#include "SampleFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static zt_fuzz::InputFile input, output;
    XIInstrument ins;
    if (ins.load(input.write(data, size)) == 0) {
        XIInstrument copy(ins);
        copy.save(output.path());
    }
    return 0;
}
