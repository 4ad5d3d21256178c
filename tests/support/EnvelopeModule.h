// Envelopes as the envelope editor meets them in the program: entries of a
// module's volume list, attached by index. The list is made once, as long
// as a test needs, so references to its entries stay valid.
#pragma once

#include "instrument/EnvelopeEditor.h"
#include "module/XModule.h"

#include <cstring>

namespace zt_test {

struct EnvelopeModule
{
    explicit EnvelopeModule(int entries = 16)
    {
        TEnvelope empty;
        std::memset(&empty, 0, sizeof empty);
        for (int i = 0; i < entries; i++)
            XModule::addEnvelope(module.venvs, empty, module.numVEnvsAllocated, module.numVEnvs);
        module.header.volenvnum = static_cast<zp_uword>(module.numVEnvs);
    }

    TEnvelope& operator[](int i) { return module.venvs[i]; }

    kw_int32 indexOf(const TEnvelope& e) const { return static_cast<kw_int32>(&e - module.venvs); }

    void attach(EnvelopeEditor& editor, const TEnvelope& e)
    {
        editor.attachEnvelope(&module, XModule::EnvelopeListVolume, indexOf(e));
    }

    XModule module;
};

} // namespace zt_test
