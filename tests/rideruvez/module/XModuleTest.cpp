/*
 * Pins down how XModule owns its memory and fills its records. Sample blocks live between a zeroed
 * head and tail and are entered in a fixed-size pool of slots, where a freed slot becomes a hole
 * and samplePoolCount marks the end of the used range. Blocks can be taken out of one module's
 * pool and put into another's, and whoever holds the entry has to free the block. The record tests
 * cover growing lists, the song message, text conversion, the defaults of an empty song, deep
 * pattern copies and the fixed numeric values that callers depend on.
 */
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Callers hold a pointer to the sample data, and the allocation itself starts PaddedHeadSize bytes
// before it.
const zp_ubyte* blockHead(const zp_ubyte* data)
{
    return data - TXMSample::PaddedHeadSize;
}

bool allZero(const zp_ubyte* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i])
            return false;
    return true;
}

} // namespace

// A size of 0 still yields a real block and takes a pool slot. With no data in between, the tail
// follows the head directly, so one check can span both.
TEST(XModuleMemory, EmptyBlockHasZeroHeadAndTail)
{
    auto m = std::make_unique<XModule>();
    zp_ubyte* p = m->allocSampleMem(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allZero(blockHead(p), TXMSample::PaddedHeadSize + TXMSample::PaddedTailSize));
    EXPECT_EQ(TXMSample::getPaddedMemSize(p), 0u);
    zp_ubyte* q = m->allocSampleMem(100);
    EXPECT_EQ(TXMSample::getPaddedMemSize(q), 100u);
    EXPECT_TRUE(allZero(q + 100, TXMSample::PaddedTailSize));
    EXPECT_EQ(m->samplePoolCount, 2);
}

// The slots go from a b c to a hole in the middle, which d then fills. Freeing c, the last entry,
// lowers the count to 2, while freeing a only leaves a hole at the front.
TEST(XModuleMemory, PoolReusesHolesAndShrinksByOne)
{
    auto m = std::make_unique<XModule>();
    zp_ubyte* a = m->allocSampleMem(10);
    zp_ubyte* b = m->allocSampleMem(10);
    zp_ubyte* c = m->allocSampleMem(10);
    EXPECT_EQ(m->samplePoolCount, 3);
    m->freeSampleMem(b);
    EXPECT_EQ(m->samplePool[1], nullptr);
    zp_ubyte* d = m->allocSampleMem(20);
    EXPECT_EQ(m->samplePool[1], d);
    m->freeSampleMem(c);
    EXPECT_EQ(m->samplePoolCount, 2);
    m->freeSampleMem(a);
    EXPECT_EQ(m->samplePoolCount, 2) << "holes stay until reused";
    m->freeSampleMem(d);
    // Slot 0 is empty as well by now, yet the count drops by just one slot. It is an upper bound
    // for walking the pool, not the number of live blocks, so a walk must expect null entries.
    EXPECT_EQ(m->samplePoolCount, 1);
}

TEST(XModuleMemory, FullPoolRefusesCleanly)
{
    auto m = std::make_unique<XModule>();
    for (int i = 0; i < XModule::MAXSAMPLEPOOLENTRIES; i++)
        ASSERT_NE(m->allocSampleMem(1), nullptr);
    // With every slot taken, the allocation returns null and leaves the count at the maximum.
    EXPECT_EQ(m->allocSampleMem(1), nullptr);
    EXPECT_EQ(m->samplePoolCount, XModule::MAXSAMPLEPOOLENTRIES);
    // This block is made outside the pool. A refused insert does not take it over, so the test has
    // to free it.
    zp_ubyte* outside = TXMSample::allocPaddedMem(4);
    EXPECT_FALSE(m->insertSamplePtr(outside)) << "the caller keeps the block";
    TXMSample::freePaddedMem(outside);
    // Any slot will do. One freed entry makes room for exactly one new block, as the two calls
    // after it show.
    m->freeSampleMem(m->samplePool[7]);
    EXPECT_NE(m->allocSampleMem(1), nullptr);
    EXPECT_EQ(m->allocSampleMem(1), nullptr);
}

TEST(XModuleMemory, BlocksMoveBetweenModules)
{
    auto a = std::make_unique<XModule>();
    auto b = std::make_unique<XModule>();
    zp_ubyte* p = a->allocSampleMem(32);
    // Takes the entry out without freeing the block. Until another module accepts it, the caller
    // is its only owner.
    a->removeSamplePtr(p);
    EXPECT_TRUE(b->insertSamplePtr(p));
    EXPECT_TRUE(b->insertSamplePtr(p)) << "inserting twice keeps one entry";
    EXPECT_EQ(b->samplePoolCount, 1);
    // This cleanup runs while b owns p. Had a kept its entry, p would be freed here and again by
    // b.
    a->cleanUp();
    b->cleanUp();   // frees p exactly once (the sanitizer build checks)
    EXPECT_EQ(b->samplePoolCount, 0);
}

TEST(XModuleMemoryDeathTest, FreeingAForeignPointerAsserts)
{
    // In this style the child process runs the test program anew up to the death statement, rather
    // than continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto m = std::make_unique<XModule>();
    zp_ubyte* foreign = TXMSample::allocPaddedMem(4);
    // The statement runs in the child, so the parent still owns foreign afterwards. The line
    // number is matched as a pattern, which lets code move within XModule.cpp, but the file name,
    // condition and function signature are fixed.
    EXPECT_DEATH(m->freeSampleMem(foreign, true), "Assertion failed: found, file XModule.cpp, line [0-9]+, "
                                                  "function void XModule::freeSampleMem\\(zp_ubyte\\*, bool\\)");
    // Without the assertion, an unknown pointer must be left alone. Freeing it here would make the
    // next line a double free.
    m->freeSampleMem(foreign, false);   // not found, not asserted
    TXMSample::freePaddedMem(foreign);
}

// Starts from a null list. Calls one to eight fit the first step, and the ninth raises the
// capacity to 16.
TEST(XModuleRecords, EnvelopeListGrowsInStepsOfEight)
{
    TEnvelope* envs = nullptr;
    zp_uint32 allocated = 0, count = 0;
    TEnvelope e;
    std::memset(&e, 0, sizeof e);
    for (int i = 0; i < 9; i++) {
        e.num = (zp_ubyte)i;
        // The list pointer is passed by reference because growing can move the array, so callers
        // must not keep an older copy of it.
        ASSERT_TRUE(XModule::addEnvelope(envs, e, allocated, count));
        EXPECT_EQ(allocated, i < 8 ? 8u : 16u);
    }
    EXPECT_EQ(count, 9u);
    // Entries 0 to 7 were stored before the growth and have to survive the move.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(envs[i].num, i);
    // The list belongs to the caller, and addEnvelope allocates it as an array.
    delete[] envs;
}

// Lines are joined by a carriage return, with none after the last. Short messages get 512 bytes,
// so the second line needs no larger block.
TEST(XModuleRecords, SongMessageLines)
{
    auto m = std::make_unique<XModule>();
    m->addSongMessageLine("A");
    m->addSongMessageLine("B");
    EXPECT_STREQ(m->message, "A\rB");
    EXPECT_EQ(m->messageSize, 512u);
    const std::string longLine(600, 'x');
    m->addSongMessageLine(longLine.c_str());
    EXPECT_EQ(std::string(m->message), "A\rB\r" + longLine);
    // The 3 characters already there, a separator, 600 new ones and the terminator need 605 bytes;
    // the block gets 607.
    EXPECT_EQ(m->messageSize, 3u + 600 + 4);
    // A direct request replaces the message and takes the size as given, without the 512-byte
    // minimum.
    char* fresh = m->allocateSongMessage(6);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m->messageSize, 6u);
    EXPECT_TRUE(allZero(reinterpret_cast<zp_ubyte*>(fresh), 6));
}

// Song formats store names in fixed-width fields padded with blanks, often without a terminator.
// The result is cut at the first zero byte, loses its trailing padding and is always terminated.
TEST(XModuleRecords, ConvertStr)
{
    struct Case
    {
        // In the third case the literal is split before the "c", since a hex escape would
        // otherwise take that letter as another digit.
        const char* src;
        int len;
        // When set, control characters and high bytes inside the name become spaces; when clear,
        // an inner tab stays. Trailing high bytes are cut even without it.
        bool filter;
        const char* expected;
    } cases[] = {
        {"Piano                 ", 22, false, "Piano"},
        {"ABCDEFGHIJKLMNOPQRSTUV", 22, false, "ABCDEFGHIJKLMNOPQRSTUV"},
        {"a\tb\x01" "c", 5, true, "a b c"},
        {"a\tb  ", 5, false, "a\tb"},
        {"name\xe9\xe9", 6, false, "name"},          // trailing high bytes are cut
        {"\xe9name", 5, true, " name"},
        {"   ", 3, false, ""},
        {"ab\0cd", 5, false, "ab"},
    };
    for (const Case& c : cases) {
        char out[64];
        // If the terminator were missing, the text would run on into the Z characters and the
        // comparison would fail.
        std::memset(out, 'Z', sizeof out);
        XModule::convertStr(out, c.src, c.len, c.filter);
        EXPECT_STREQ(out, c.expected) << "source " << c.src;
    }
}

// The two flags clear patterns and instruments, and the last argument is the channel count. The
// single order entry names pattern 0 although patnum is 0, so playing code must cope with an order
// whose pattern was not created.
TEST(XModuleRecords, CreateEmptySong)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong(true, true, 8);
    EXPECT_TRUE(m->moduleLoaded);
    EXPECT_EQ(m->type, XModule::ModuleTypeXM);
    EXPECT_EQ(m->header.channum, 8);
    const zp_ubyte pans[8] = {64, 192, 64, 192, 64, 192, 64, 192};
    EXPECT_EQ(std::memcmp(m->header.pan, pans, 8), 0);
    EXPECT_EQ(m->header.pan[8], 0);
    EXPECT_EQ(m->header.insnum, 128);
    EXPECT_EQ(m->header.smpnum, 2048);
    EXPECT_EQ(m->header.tempo, 6);
    EXPECT_EQ(m->header.bpm, 125);
    EXPECT_EQ(m->header.mainvol, 255);
    EXPECT_EQ(m->header.freqtab, 1);
    EXPECT_EQ(m->header.ordnum, 1);
    EXPECT_EQ(m->header.ord[0], 0);
    EXPECT_EQ(m->header.patnum, 0);
    EXPECT_EQ(m->header.flags, HeaderFlags::XMDefaults);
    // Slot 4095 lies far past smpnum, which shows that the defaults are not limited to the 2048
    // announced slots. Flags of 3 combine TakesVolume (1) and TakesPanning (2).
    EXPECT_EQ(m->smp[4095].vol, 255);
    EXPECT_EQ(m->smp[4095].pan, 128);
    EXPECT_EQ(m->smp[4095].flags, 3);
    EXPECT_EQ(m->smp[4095].volfade, 0xFFFF);
}

// Gives one module both a sample and a pattern, then clears one kind at a time and checks that the
// other is untouched.
TEST(XModuleRecords, ZappingOnlyPatternsOrOnlyInstruments)
{
    auto m = std::make_unique<XModule>();
    m->createEmptySong(true, true, 4);
    m->smp[0].sample = m->allocSampleMem(10);
    m->smp[0].samplen = 10;
    m->phead[0].rows = 1;
    m->phead[0].channum = 4;
    m->phead[0].effnum = 2;
    // Once stored in the header, the array is the module's to free, so it has to come from new[].
    m->phead[0].patdata = new zp_ubyte[m->phead[0].getDataSize()]();
    m->header.patnum = 1;
    m->header.ordnum = 3;
    m->header.tempo = 3;

    m->createEmptySong(true, false, 4);
    EXPECT_EQ(m->phead[0].patdata, nullptr);
    EXPECT_EQ(m->header.ordnum, 1);
    // Clearing only the patterns resets the order list from 3 to 1, because its entries refer to
    // patterns, but leaves the speed the song had.
    EXPECT_EQ(m->header.tempo, 3) << "the rest of the header stays";
    EXPECT_NE(m->smp[0].sample, nullptr);

    m->createEmptySong(false, true, 4);
    EXPECT_EQ(m->smp[0].sample, nullptr);
    EXPECT_EQ(m->samplePoolCount, 0);
    EXPECT_EQ(m->smp[0].vol, 255);
}

// Panning is set for channum channels only, so the fifth entry stays 0. The second half fills each
// kind of owned memory once before cleaning up.
TEST(XModuleRecords, SetDefaultPanningAndCleanUp)
{
    auto m = std::make_unique<XModule>();
    m->header.channum = 4;
    m->setDefaultPanning();
    const zp_ubyte pans[5] = {64, 192, 64, 192, 0};
    EXPECT_EQ(std::memcmp(m->header.pan, pans, 5), 0);

    m->type = XModule::ModuleTypeMOD;
    m->moduleLoaded = true;
    // The returned pointer can be dropped because the pool keeps the entry, and cleanUp frees the
    // block through it.
    m->allocSampleMem(5);
    m->addSongMessageLine("x");
    TEnvelope e{};
    XModule::addEnvelope(m->venvs, e, m->numVEnvsAllocated, m->numVEnvs);
    EXPECT_TRUE(m->cleanUp());
    EXPECT_FALSE(m->moduleLoaded);
    EXPECT_EQ(m->type, XModule::ModuleTypeMOD) << "cleanUp keeps the type";
    EXPECT_EQ(m->samplePoolCount, 0);
    EXPECT_EQ(m->message, nullptr);
    EXPECT_EQ(m->numVEnvs, 0u);
    EXPECT_EQ(m->header.channum, 0);
}

TEST(XModuleRecords, PatternCopyIsDeep)
{
    TXMPattern a;
    a.rows = 2;
    a.channum = 3;
    a.effnum = 2;
    // Deliberately not the data size, which is 2 rows * 3 channels * 6 bytes = 36. The copy must
    // carry the stored value over, not work it out again.
    a.patsize = 77;
    a.patdata = new zp_ubyte[a.getDataSize()];
    for (zp_uint32 i = 0; i < a.getDataSize(); i++)
        a.patdata[i] = (zp_ubyte)i;
    TXMPattern b;
    b = a;
    ASSERT_NE(b.patdata, a.patdata);
    EXPECT_EQ(std::memcmp(a.patdata, b.patdata, 36), 0);
    EXPECT_EQ(b.patsize, 77);
    // The reference makes the next line a self-assignment. An operator that freed the old data
    // before copying would lose it; byte 35 of the copy c shows that the contents survived.
    TXMPattern& self = b;
    b = self;
    EXPECT_EQ(b.rows, 2);
    TXMPattern c(b);
    EXPECT_EQ(c.patdata[35], 35);
}

// The numbers behind the names are shared with every caller that reports or
// compares them, and the header bits decide how existing songs play.
TEST(XModuleRecords, NamedNumbersKeepTheirValues)
{
    const struct
    {
        zp_uint32 name, value;
    } bits[] = {
        {HeaderFlags::VolumeSlidesOnFirstTick, 0x01},     {HeaderFlags::NoteCutZeroIgnored, 0x02},
        {HeaderFlags::ST3VolumeSlides, 0x04},             {HeaderFlags::ArpeggioSetsPeriod, 0x08},
        {HeaderFlags::AutoModeFT2, 0x10},                 {HeaderFlags::VolumeColumnVibratoKeepsPitch, 0x20},
        {HeaderFlags::ArpeggioNoteLimit, 0x40},           {HeaderFlags::SharedSlotMemory, 0x80},
        {HeaderFlags::EnvelopesPerBeat, 0x100},           {HeaderFlags::AutoModePT, 0x200},
        {HeaderFlags::AutoModeST3Instruments, 0x400},     {HeaderFlags::AutoModePTInstrumentSwap, 0x800},
        {HeaderFlags::GlobalVolumeSlidesBy2, 0x1000},     {HeaderFlags::HalvedModulationFromFirstTick, 0x2000},
        {HeaderFlags::NoEnvelopeRestartOnPortamento, 0x4000}, {HeaderFlags::SharedPortamentoMemory, 0x8000},
        {HeaderFlags::TempoSlides, 0x10000},              {HeaderFlags::XMDefaults, 0xF0},
        {TXMSample::TakesVolume, 0x01},                   {TXMSample::TakesPanning, 0x02},
        {TXMSample::TakesChannelVolume, 0x04},            {TXMSample::TakesOwnVolume, 0x08},
        {TXMSample::ITAutoVibrato, 0x10},
    };
    for (const auto& b : bits)
        EXPECT_EQ(b.name, b.value);
    EXPECT_EQ(Results::Success, 0);
    EXPECT_EQ(Results::Corrupt, -7);
    // Corrupt and OutOfMemory share -7, so a caller cannot tell them apart by the number.
    EXPECT_EQ(Results::OutOfMemory, -7);
    EXPECT_EQ(Results::Unsupported, -8);
    EXPECT_EQ(Results::UnknownFormat, -9);
}
