// modtool unpack FILE OUT [--hint N]: unpacks FILE through the archive front
// into OUT and names the kind that recognised it.
#include "Arguments.h"
#include "Commands.h"

#include "front/Decompressor.h"
#include "module/XMFile.h"

#include <cstdio>
#include <memory>

int runUnpack(int argc, char** argv)
{
    Arguments args(argc, argv, {"hint"});
    if (!args.valid(2)) {
        std::fprintf(stderr, "usage: modtool unpack FILE OUT [--hint N]\n");
        return 2;
    }
    const KwString source(args[0]);
    const KwString output(args[1]);
    const long hint = args.get("hint", DecompressorBase::HintAll);
    if (hint < 0 || hint > 5) {
        std::fprintf(stderr, "modtool: hint must be 0 to 5\n");
        return 2;
    }

    // The kind the front will use: the first that recognises the file.
    const char* kind = nullptr;
    KwSimpleVector<DecompressorBase>& kinds = Decompressor::decompressorList();
    for (kw_int32 i = 0; i < kinds.size() && !kind; i++) {
        std::unique_ptr<DecompressorBase> probe(kinds.get(i)->clone());
        probe->setFilename(source);
        // The prototype's list outlives the probe.
        if (probe->identify())
            kind = kinds.get(i)->getDescriptors(DecompressorBase::HintAll).get(0)->description.getStrBuffer();
    }
    std::printf("kind: %s\n", kind ? kind : "none");

    Decompressor front(source);
    if (!front.decompress(output, (DecompressorBase::Hints)hint)) {
        std::fprintf(stderr, "modtool: cannot unpack %s\n", args[0]);
        return 1;
    }
    XMFile out(output.getStrBuffer(), false);
    std::printf("size: %u\n", out.size());
    return 0;
}
