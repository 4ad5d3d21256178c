// Helpers of the sample editor tests: a module with samples made from value
// lists, an editor attached to one of them with a recording listener that
// also plays the document's part (the loop guards rebuilt after every
// change), and a full picture of a sample for byte-exact comparisons.
#pragma once

#include "document/EditorBase.h"
#include "module/XModule.h"
#include "sample/SampleEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sample_test {

typedef std::vector<kw_int32> Values;

// Records notification codes; on 3 rebuilds the guards as the document does.
class NotificationLog : public EditorBase::EditorNotificationListener
{
public:
    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override
    {
        codes.push_back(static_cast<int>(code));
        deferredSeen.push_back(sender != nullptr && sender->isDeferredRefresh());
        if (code == EditorBase::NotifyContentChanged && module != nullptr && postProcess)
            module->postProcessSamples(false);
        if (code == EditorBase::NotifyStoreViewState && storeViewState && editor != nullptr)
            editor->setUndoUserData(UndoStackEntry::UserData(viewState.data(), (kw_uint32)viewState.size()));
        if (code == EditorBase::NotifyRestoreViewState && editor != nullptr) {
            const UndoStackEntry::UserData& d = editor->getUndoUserData();
            restoredViewState.assign(d.getData(), d.getData() + d.getSize());
        }
    }

    std::vector<int> take()
    {
        std::vector<int> c = codes;
        codes.clear();
        deferredSeen.clear();
        return c;
    }

    std::vector<int> codes;
    std::vector<bool> deferredSeen;
    XModule* module = nullptr;
    SampleEditor* editor = nullptr;
    bool postProcess = true;
    bool storeViewState = false;
    std::vector<unsigned char> viewState;
    std::vector<unsigned char> restoredViewState;
};

// Fills a sample slot with fresh data from the module.
inline void fillSample(XModule& module, TXMSample& s, const Values& values, bool sixteen)
{
    if (s.sample)
        module.freeSampleMem(s.sample, false);
    s.type = (zp_ubyte)((s.type & ~0x10) | (sixteen ? 0x10 : 0));
    s.samplen = (zp_uint32)values.size();
    s.sample = module.allocSampleMem((zp_uint32)values.size() * (sixteen ? 2 : 1));
    for (size_t i = 0; i < values.size(); i++)
        s.setSampleValue((zp_uint32)i, values[i]);
}

inline Values valuesOf(const TXMSample& s)
{
    Values v;
    if (!s.sample)
        return v;
    for (zp_uint32 i = 0; i < s.samplen; i++)
        v.push_back(s.getSampleValue(i));
    return v;
}

inline Values ramp(int n, int from, int step)
{
    Values v((size_t)n);
    for (int i = 0; i < n; i++)
        v[(size_t)i] = from + i * step;
    return v;
}

// Everything an undo step has to give back, the whole memory block included.
struct SamplePicture
{
    zp_uint32 samplen = 0, loopstart = 0, looplen = 0;
    zp_sbyte relnote = 0, finetune = 0;
    zp_ubyte type = 0;
    bool hasData = false;
    // Head, data and tail; the head's first word, the size of the block
    // as allocated, is left out (a shortened sample keeps its larger block).
    std::vector<unsigned char> block;

    static SamplePicture of(const TXMSample& s)
    {
        SamplePicture p;
        p.samplen = s.samplen;
        p.loopstart = s.loopstart;
        p.looplen = s.looplen;
        p.relnote = s.relnote;
        p.finetune = s.finetune;
        p.type = s.type;
        p.hasData = s.sample != nullptr;
        if (s.sample) {
            const size_t data = (size_t)s.samplen * (s.is16Bit() ? 2 : 1);
            const unsigned char* head = s.sample - TXMSample::PaddedHeadSize;
            p.block.assign(head + 4, head + TXMSample::PaddedHeadSize + data + TXMSample::PaddedTailSize);
        }
        return p;
    }

    bool operator==(const SamplePicture& o) const
    {
        return samplen == o.samplen && loopstart == o.loopstart && looplen == o.looplen && relnote == o.relnote &&
               finetune == o.finetune && type == o.type && hasData == o.hasData && block == o.block;
    }

    std::string describe() const
    {
        return "len " + std::to_string(samplen) + " loop " + std::to_string(loopstart) + "+" +
               std::to_string(looplen) + " type " + std::to_string(type) + " rel " + std::to_string(relnote) +
               " ft " + std::to_string(finetune) + " bytes " + std::to_string(block.size());
    }
};

// A module of empty samples with one editor attached to sample 0.
class SampleRig
{
public:
    SampleRig()
    {
        module.createEmptySong(true, true, 8);
        log.module = &module;
        log.editor = &editor;
        editor.addNotificationListener(&log);
        SampleEditor::getClipBoard()->clear();
    }

    ~SampleRig() { editor.removeNotificationListener(&log); }

    TXMSample& smp(int i = 0) { return module.smp[i]; }

    // Sample i gets the values (and the loop), is attached, and the log
    // starts empty.
    TXMSample& load(const Values& values, bool sixteen = true, zp_uint32 loopStart = 0, zp_uint32 loopLength = 0,
                    zp_ubyte loopType = 0, int i = 0)
    {
        TXMSample& s = smp(i);
        fillSample(module, s, values, sixteen);
        s.loopstart = loopStart;
        s.looplen = loopLength;
        s.type = (zp_ubyte)((s.type & 0x10) | loopType);
        module.postProcessSamples(false);
        editor.attachSample(&s, &module);
        log.take();
        return s;
    }

    Values values(int i = 0) { return valuesOf(smp(i)); }

    // Takes every block of the sample-memory table, so that the next
    // allocation fails; release() gives them back.
    void exhaustSampleMemory()
    {
        for (;;) {
            zp_ubyte* p = module.allocSampleMem(1);
            if (!p)
                break;
            hoarded.push_back(p);
        }
    }

    void release()
    {
        for (zp_ubyte* p : hoarded)
            module.freeSampleMem(p, false);
        hoarded.clear();
    }

    XModule module;
    SampleEditor editor;
    NotificationLog log;
    std::vector<zp_ubyte*> hoarded;
};

inline std::unique_ptr<FilterParameters> floats(std::initializer_list<float> values)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters((kw_int32)values.size()));
    kw_int32 i = 0;
    for (float v : values)
        p->setFloat(i++, v);
    return p;
}

inline std::unique_ptr<FilterParameters> ints(std::initializer_list<kw_int32> values)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters((kw_int32)values.size()));
    kw_int32 i = 0;
    for (kw_int32 v : values)
        p->setInt(i++, v);
    return p;
}

} // namespace sample_test
