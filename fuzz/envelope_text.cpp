// links: tracker
// The predefined-envelope text form on arbitrary bytes (a settings file
// anyone can edit): what decodes is an envelope the editor can take, and it
// encodes and decodes again to itself.
#include "instrument/EnvelopeContainer.h"
#include "instrument/EnvelopeEditor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A settings value ends at its first zero byte.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const TEnvelope e = EnvelopeContainer::decodeEnvelope(KwString(text.c_str()));
    if (e.num > EnvelopeEditor::MaxPoints)
        std::abort();
    const int last = e.num > 0 ? e.num - 1 : 0;
    if (e.sustain > last || e.loops > last || e.loope > last)
        std::abort();
    const TEnvelope again = EnvelopeContainer::decodeEnvelope(EnvelopeContainer::encodeEnvelope(e));
    if (std::memcmp(&e, &again, sizeof e) != 0)
        std::abort();
    return 0;
}
