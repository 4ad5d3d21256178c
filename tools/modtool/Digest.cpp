// modtool digest FILE: one hash per part of the loaded module (header,
// instruments, samples with their data, patterns, envelopes, message), so two
// builds of a reader can be compared field for field on real files.
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "module/XModule.h"

namespace {

// FNV-1a, 64 bits: every field is fed by value, never a struct's padding.
class Hash
{
public:
    // Feeds the value's own bytes, so a field's width counts as well as its number: 1 held in two
    // bytes hashes differently from 1 held in four. Pass plain numbers only; a struct would bring
    // in its padding and a pointer its address, which changes between runs.
    template <class T>
    Hash& operator<<(const T& value)
    {
        return bytes(&value, sizeof value);
    }
    // Each byte is XORed in before the multiplication, which wraps modulo 2^64. The order of the
    // calls therefore matters, and a count of 0 leaves the hash as it was. Returning the object
    // lets calls of both kinds be chained.
    Hash& bytes(const void* data, size_t count)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < count; i++) {
            h ^= p[i];
            h *= 0x100000001B3ull;
        }
        return *this;
    }
    unsigned long long value() const { return h; }

private:
    unsigned long long h = 0xCBF29CE484222325ull;
};

// The character arrays go in at full size, so bytes behind a name's terminator count too.
// Reordering the fields here changes the digest of every module.
void hashHeader(Hash& x, const TXMHeader& h)
{
    x.bytes(h.sig, sizeof h.sig).bytes(h.name, sizeof h.name) << h.whitespace;
    x.bytes(h.tracker, sizeof h.tracker) << h.ver << h.hdrsize << h.ordnum << h.restart << h.channum << h.patnum
                                         << h.insnum << h.smpnum;
    x << h.volenvnum << h.panenvnum << h.frqenvnum << h.vibenvnum << h.pfenvnum << h.freqtab << h.uppernotebound
      << h.relnoteshift << h.flags << h.tempo << h.bpm << h.mainvol;
    x.bytes(h.ord, sizeof h.ord).bytes(h.pan, sizeof h.pan);
}

void hashInstrument(Hash& x, const TXMInstrument& i)
{
    x << i.size;
    x.bytes(i.name, sizeof i.name) << i.type << i.samp << i.shsize;
    x.bytes(i.snum, sizeof i.snum) << i.flags;
    x.bytes(i.notemap, sizeof i.notemap) << i.volfade << i.venvnum << i.penvnum << i.fenvnum << i.vibenvnum
                                         << i.pfenvnum << i.vol << i.ifc << i.ifr;
}

void hashSample(Hash& x, const TXMSample& s)
{
    x << s.samplen << s.loopstart << s.looplen << s.flags << s.vol << s.finetune << s.type << s.pan << s.relnote
      << s.venvnum << s.penvnum << s.fenvnum << s.vibenvnum << s.pfenvnum << s.vibtype << s.vibsweep << s.vibdepth
      << s.vibrate << s.volfade << s.res << s.freqadjust;
    x.bytes(s.name, sizeof s.name);
    // Whether there is data is hashed on its own, so a missing buffer and an empty one give
    // different digests.
    const bool hasData = s.sample != nullptr;
    x << hasData;
    // The length counts sample values, not bytes: 1000 values are 1000 bytes in 8-bit data and
    // 2000 in 16-bit data.
    if (hasData)
        x.bytes(s.sample, (size_t)s.samplen * (s.is16Bit() ? 2 : 1));
}

void hashPattern(Hash& x, const TXMPattern& p)
{
    x << p.len << p.ptype << p.rows << p.effnum << p.channum << p.patsize;
    const bool hasData = p.patdata != nullptr;
    x << hasData;
    if (hasData)
        x.bytes(p.patdata, p.getDataSize());
}

// The count goes in first because runDigest feeds five lists into one hash: it marks where each
// list begins, so an envelope moved from the end of one list to the start of the next changes the
// result. The whole point array is hashed, not just the points in use.
void hashEnvelopes(Hash& x, const TEnvelope* envs, zp_uint32 count)
{
    x << count;
    for (zp_uint32 i = 0; i < count; i++) {
        const TEnvelope& e = envs[i];
        x.bytes(e.env, sizeof e.env) << e.num << e.sustain << e.sustainEnd << e.loops << e.loope << e.type << e.speed;
    }
}

} // namespace

int runDigest(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: modtool digest FILE\n");
        return 2;
    }
    // Loads without loadOrReport so that the result code lands on standard output, where a failed
    // load can be compared like any digest.
    auto module = std::make_unique<XModule>();
    const zp_sint32 result = module->loadModule(argv[0]);
    std::printf("result: %d\n", (int)result);
    if (result != Results::Success)
        return 1;
    const XModule& m = *module;

    Hash header;
    hashHeader(header, m.header);
    header << m.type << m.numSubSongs;
    header.bytes(m.subSongPositions, sizeof m.subSongPositions);
    Hash instruments, samples, patterns, envelopes, message;
    // This loop and the two after it cover every slot, not just the number the header gives, so
    // content left in an unused slot shows up as well.
    for (int i = 0; i < XModule::MAXINSTRUMENTS; i++)
        hashInstrument(instruments, m.instr[i]);
    for (int i = 0; i < XModule::MAXSAMPLES; i++)
        hashSample(samples, m.smp[i]);
    for (int i = 0; i < XModule::MAXPATTERNS; i++)
        hashPattern(patterns, m.phead[i]);
    hashEnvelopes(envelopes, m.venvs, m.numVEnvs);
    hashEnvelopes(envelopes, m.penvs, m.numPEnvs);
    hashEnvelopes(envelopes, m.fenvs, m.numFEnvs);
    hashEnvelopes(envelopes, m.vibenvs, m.numVibEnvs);
    hashEnvelopes(envelopes, m.pfenvs, m.numPFEnvs);
    // The size is hashed even when there is no message text.
    message << m.messageSize;
    if (m.message)
        message.bytes(m.message, m.messageSize);

    std::printf("header: %016llx\n", header.value());
    std::printf("instruments: %016llx\n", instruments.value());
    std::printf("samples: %016llx\n", samples.value());
    std::printf("patterns: %016llx\n", patterns.value());
    std::printf("envelopes: %016llx\n", envelopes.value());
    std::printf("message: %016llx\n", message.value());
    return 0;
}
