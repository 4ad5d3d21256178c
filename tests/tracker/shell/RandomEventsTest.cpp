// Random events over the whole program (see RandomUser.h), each seed in a
// folder of its own as the ordinary user, with songs of the corpus and of
// the test data, small songs, samples (some made by sox), instruments,
// patterns, tracks, archives and broken files to drop. Afterwards nothing
// may have been written outside the folders.
//
// A finding names its seed and event; it comes back with
//   ZT_RANDOM_EVENTS_SEED=<seed> ZT_RANDOM_EVENTS_SEEDS=1 ZT_RANDOM_EVENTS_EVENTS=<event + 1>
//   [ZT_RANDOM_EVENTS_VERBOSE=1] test_tracker --gtest_filter=RandomEvents.NewSeeds
// ZT_RANDOM_EVENTS_SECONDS bounds a longer run (20 by default). The saving
// mix's seeds run the same way in RandomEvents.NewSavingSeeds (10 seconds).
#include "RandomUser.h"

#include "document/ModuleEditor.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "support/ConfinedRun.h"
#include "support/Corpus.h"
#include "support/FileFixtures.h"
#include "support/XMBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace zt_test;

namespace {

// The seeds that found faults, each replayed as far as its fault showed
// (with the fault back in place the run stops there). A change to the
// events the user makes, or to what the program shows, sends a seed
// elsewhere: then it keeps passing but no longer walks to its fault.
const struct
{
    std::uint64_t seed;
    long events;
    const char* fault;
    RandomMix mix = RandomMix::Everything;
} faultSeeds[] = {
    {1013, 946, "the window closed while the channel chooser waited, the save question cancelled: the chooser "
                "was gone and the song stayed suspended"},
    {1011, 1372, "a press on the envelope's \"On\" dragged off the box ticked it, the envelope stayed off"},
    {2100049, 1126, "Transpose over the song: an older step of the pattern put the old notes back"},
    {1074, 746, "an instrument copied onto one not shown: its envelope's filed steps put the old points back"},
    {3100092, 566, "a note typed on the last row moved on to the next pattern: its step was lost, Undo took "
                   "back two"},
    {1084, 410, "16-bit taken without converting: frames behind the loop end changed, the undo step held "
                "others"},
    {1032, 1113, "the keypad chooser picked another instrument while a name was typed: the list kept a name "
                 "the song never got"},
    {1019, 1388, "a render into another slot left the samples section showing that slot's length and loop"},
    {1042, 659, "a note key let go while the channel chooser waited: the load's second stop forgot the song's "
                "place, it never went on"},
    {5393, 1458, "Remove E8x over the song: an older step of the pattern put the commands back"},
    {4200163, 1219, "Clone onto a pattern edited before: its old steps put the old cells back over the copy"},
    {70184, 1289, "a song loaded while the Interpolate box was up: once the box was answered the samples section "
                  "still showed the old sample's length"},
    {7000635, 185, "a double click on Ok in the samples section's Save panel, both clicks in one step of its loop: "
                   "the second saved again through the panel the first had answered, and freed it under the first"},
    {9301063, 371, "Transpose over the song erased a pattern's only notes: the pattern kept its old steps and the "
                   "song did not count as changed"},
    {9401724, 1228, "the window closed while the channel chooser waited, the save failed: its error box took the "
                    "chooser's place and the song stayed suspended"},
    {33000033, 1322, "Save As on a MOD raised the MOD warning, the window closed, the save question answered No: "
                     "the Save panel waiting for the warning's answer was never freed"},
    {33100303, 372, "the disk menu's Save on a MOD raised the MOD warning, the window closed: the Save panel "
                    "waiting for the warning's answer was never freed (33000033's fault, found again by the user "
                    "who picks files only through what a panel shows)"},
    {12200443, 1500, "the window closed while the channel chooser waited, Yes to the save question, the Save "
                     "panel's wait ended at its overwrite question: the chooser was gone and the song stayed "
                     "suspended"},
    {15400499, 1175, "a pattern played reached an F00 while the save question's Save panel waited, then the "
                     "dropped song failed to load: the check took it for a play the load had stopped"},
    {28000019, 778, "the saving mix: a file picked in the Save panel while its overwrite question waited, which no "
                    "user can do; Yes then wrote the song into junk/notes.txt unasked",
     RandomMix::Saving},
};

long environmentNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value ? std::atol(value) : fallback;
}

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

bool copyFile(const std::string& from, const std::string& to)
{
    const std::vector<unsigned char> bytes = fileBytes(from);
    return !bytes.empty() && putFile(to, bytes);
}

// Four patterns of notes for two instruments whose volume envelopes are on,
// an 8-bit sample with a forward loop and a 16-bit one looping both ways.
Bytes smallSong()
{
    XMSong song;
    song.name = "Random small";
    song.songLength = 4;
    for (int i = 0; i < 4; i++)
        song.orders[i] = static_cast<uint8_t>(i);
    for (int p = 0; p < 4; p++) {
        XMPatternDesc pattern;
        pattern.rows = 32;
        std::vector<std::vector<uint8_t>> cells;
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < 4; c++) {
                const bool noteHere = (r + c + p) % 4 == 0;
                cells.push_back({static_cast<uint8_t>(noteHere ? 37 + (r + p) % 24 : 0),
                                 static_cast<uint8_t>(noteHere ? 1 + c % 2 : 0), 0,
                                 static_cast<uint8_t>(r == 31 && c == 0 ? 0xD : 0), 0});
            }
        pattern.packed = packFull(cells);
        song.patterns.push_back(pattern);
    }
    for (int i = 0; i < 2; i++) {
        XMInstrumentDesc ins;
        ins.name = i == 0 ? "Looped 8-bit" : "Ping-pong 16-bit";
        const uint16_t envelope[] = {0, 64, 20, 40, 60, 16};
        std::memcpy(ins.volEnv, envelope, sizeof envelope);
        ins.volPoints = 3;
        ins.volType = 1;
        ins.volSustain = 1;
        ins.fadeout = static_cast<uint16_t>(0x100 * (i + 1));
        XMSampleDesc smp;
        smp.name = i == 0 ? "loop8" : "pingpong16";
        smp.type = i == 0 ? 1 : 0x12;
        smp.length = i == 0 ? 600 : 1200;
        smp.loopStart = i == 0 ? 100 : 200;
        smp.loopLength = i == 0 ? 400 : 800;
        smp.volume = static_cast<uint8_t>(48 + i * 16);
        smp.data.assign(smp.length, 0);
        for (size_t b = 0; b < smp.data.size(); b += 25)
            smp.data[b] = static_cast<uint8_t>(b % 50 < 25 ? 40 : 216);
        ins.samples.push_back(smp);
        song.instruments.push_back(ins);
    }
    return buildXM(song);
}

// The files one seed's user may drop, laid out in its folder's "work".
std::vector<std::string> prepareFiles(const ConfinedFolder& folder, std::uint64_t seed)
{
    std::vector<std::string> files;
    const std::string work = folder.path("work");
    for (const char* d : {"songs", "samples", "instruments", "patterns", "junk"})
        mkdir((work + "/" + d).c_str(), 0700);
    auto add = [&](const std::string& name) {
        struct stat st;
        if (stat((work + "/" + name).c_str(), &st) == 0)
            files.push_back(work + "/" + name);
    };

    const std::string small = work + "/songs/small.xm";
    putFile(small, smallSong());
    add("songs/small.xm");
    {
        ModuleEditor song;
        song.createNewSong(4);
        song.getPattern(0, false);
        for (int i = song.getModule()->header.insnum; i < 6; i++)
            song.allocateInstrument();
        for (int i = 0; i < 6; i++)
            song.setInstrumentName(i, ("Named " + std::to_string(i + 1)).c_str(), 22);
        song.setTitle("Named", 20);
        song.saveSong((work + "/songs/named.mod").c_str(), ModuleEditor::ModSaveTypeMOD);
        add("songs/named.mod");
        song.saveSong((work + "/songs/named.xm").c_str(), ModuleEditor::ModSaveTypeXM);
        add("songs/named.xm");
    }
    if (run("gzip -c " + quoted(small) + " > " + quoted(work + "/songs/packed.xm.gz") + " 2>/dev/null"))
        add("songs/packed.xm.gz");
    if (run("cd " + quoted(work + "/songs") + " && zip -q packed.zip small.xm 2>/dev/null"))
        add("songs/packed.zip");

    // A handful of the corpus songs and of the other formats, the same ones
    // for a seed on every run.
    std::vector<std::string> corpus;
    for (const std::string& f : corpusFiles()) {
        struct stat st;
        if (stat(f.c_str(), &st) == 0 && st.st_size < 400 * 1024)
            corpus.push_back(f);
    }
    std::uint64_t pick = seed * 0x9E3779B97F4A7C15ull + 1;
    for (int i = 0; i < 6 && !corpus.empty(); i++) {
        pick = pick * 6364136223846793005ull + 1442695040888963407ull;
        const std::string& f = corpus[static_cast<size_t>((pick >> 33) % corpus.size())];
        const std::string name = "songs/" + f.substr(f.rfind('/') + 1);
        if (copyFile(f, work + "/" + name))
            add(name);
    }
    for (const char* format : {"669", "far", "mtm", "okt", "stm", "ult"}) {
        const std::vector<std::string> modules = testdataModules(format);
        if (modules.empty())
            continue;
        const std::string name = "songs/" + modules.front().substr(modules.front().rfind('/') + 1);
        if (copyFile(modules.front(), work + "/" + name))
            add(name);
    }

    putFile(work + "/samples/mono.wav", wavBytes(1, 3000));
    add("samples/mono.wav");
    putFile(work + "/samples/stereo.wav", wavBytes(2, 2000));
    add("samples/stereo.wav");
    const std::string samples = work + "/samples/";
    if (run("sox -n -b 8 " + quoted(samples + "tone8.wav") + " synth 0.2 sine 440 2>/dev/null"))
        add("samples/tone8.wav");
    if (run("sox -n -b 16 -c 2 " + quoted(samples + "square.aiff") + " synth 0.1 square 220 2>/dev/null"))
        add("samples/square.aiff");
    if (run("sox -n -t 8svx " + quoted(samples + "noise.iff") + " synth 0.05 whitenoise 2>/dev/null"))
        add("samples/noise.iff");

    {
        ModuleEditor song;
        if (song.openSong(small.c_str())) {
            song.saveInstrument((work + "/instruments/enveloped.xi").c_str(), 0);
            add("instruments/enveloped.xi");
            song.saveInstrument((work + "/instruments/pingpong.xi").c_str(), 1);
            add("instruments/pingpong.xi");
            PatternEditor* editor = song.getPatternEditor();
            editor->attachPattern(&song.getModule()->phead[1], song.getModule());
            editor->saveExtendedPattern((work + "/patterns/second.xp").c_str());
            add("patterns/second.xp");
            editor->saveExtendedTrack((work + "/patterns/second.xt").c_str());
            add("patterns/second.xt");
        }
    }

    putFile(work + "/junk/notes.txt", Bytes{'n', 'o', 't', 'e', 's', '\n'});
    add("junk/notes.txt");
    putFile(work + "/junk/empty.xm", Bytes());
    add("junk/empty.xm");
    Bytes damaged(300, 0xFF);
    const char signature[] = "Extended Module: ";
    std::copy(signature, signature + 17, damaged.begin());
    putFile(work + "/junk/damaged.xm", damaged);
    add("junk/damaged.xm");
    mkdir((work + "/junk/folder.xm").c_str(), 0700);
    add("junk/folder.xm");
    return files;
}

struct SeedOutcome
{
    std::uint64_t seed = 0;
    long events = 0, drops = 0, restarts = 0;
    std::string finding; // or how the run died
};

// One seed in a folder of its own, as the ordinary user.
SeedOutcome runSeed(std::uint64_t seed, long events, double seconds, OutsideSnapshot& outside,
                    RandomMix mix = RandomMix::Everything)
{
    SeedOutcome outcome;
    outcome.seed = seed;
    ConfinedFolder folder;
    if (!folder.ok() || !folder.makeDir("home") || !folder.makeDir("tmp") || !folder.makeDir("work")) {
        outcome.finding = "no folder for the run";
        return outcome;
    }
    outside.skip(folder.path());
    RandomSession session;
    session.seed = seed;
    session.mix = mix;
    session.maxEvents = events;
    session.seconds = seconds;
    session.folder = folder.path();
    session.workingDirectory = folder.path("work");
    session.files = prepareFiles(folder, seed);
    session.journal = folder.path("journal");
    session.frame = folder.path("finding.png");
    session.names = folder.path("names");
    session.verbose = environmentNumber("ZT_RANDOM_EVENTS_VERBOSE", 0) != 0;
    uid_t uid;
    gid_t gid;
    if (!ordinaryUser(uid, gid) || !folder.handOver()) {
        outcome.finding = "no ordinary user to run as";
        return outcome;
    }

    const ConfinedOutcome child = runConfined(folder, [&](int reportFd) {
        const RandomSessionResult r = runRandomSession(session);
        std::ostringstream report;
        report << r.events << ' ' << r.drops << ' ' << r.restarts << '\n' << r.finding;
        int status = r.finding.empty() ? 0 : 1;
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0) {
            if (r.finding.empty())
                report << "memory leaked (see the report above)";
            status = 1;
        }
#endif
        const std::string bytes = report.str();
        if (write(reportFd, bytes.data(), bytes.size()) < 0)
            return 2;
        return status;
    });
    if (!child.ran) {
        outcome.finding = "the run could not start as the ordinary user";
        return outcome;
    }
    std::ifstream names(folder.path("names"));
    for (std::string name; std::getline(names, name);)
        outside.addNameOfTheRuns(name);
    std::istringstream report(child.report);
    report >> outcome.events >> outcome.drops >> outcome.restarts;
    report.get();
    std::getline(report, outcome.finding, '\0');
    if (child.signal != 0 || (child.exitCode != 0 && outcome.finding.empty())) {
        std::ostringstream died;
        died << "seed " << seed << ": the run died (" << (child.signal != 0 ? "signal " : "exit ")
             << (child.signal != 0 ? child.signal : child.exitCode) << "); its last events:";
        for (const std::string& line : readJournal(folder.path("journal")))
            died << "\n  " << line;
        outcome.finding = died.str();
    } else if (!outcome.finding.empty()) {
        std::ostringstream found;
        const std::string frames = std::string(ZT_BINARY_DIR) + "/test-frames";
        const std::string frame = frames + "/RandomEvents.seed" + std::to_string(seed) + ".png";
        mkdir(frames.c_str(), 0755);
        if (copyFile(folder.path("finding.png"), frame))
            found << "(the screen: " << frame << ")\n";
        found << outcome.finding << "\nits last events:";
        for (const std::string& line : readJournal(folder.path("journal")))
            found << "\n  " << line;
        outcome.finding = found.str();
    }
    return outcome;
}

// The places a stray save could land in, each to any depth: the temporary
// folders, HOME, the build and the source tree. Where the runs are the
// tests' own user and group (the tests not run as root), what other tests
// write meanwhile cannot be told from theirs: only the places no test writes
// in are watched then.
OutsideSnapshot outsideTheRuns()
{
    // The corpus a first use fetches into HOME comes before the look.
    corpusFiles();
    OutsideSnapshot snapshot;
    const bool runsApart = geteuid() == 0;
    const char* tmp = std::getenv("TMPDIR");
    if (runsApart && tmp != nullptr && *tmp == '/')
        snapshot.add(tmp);
    if (runsApart)
        snapshot.add("/tmp");
    snapshot.add("/var/tmp");
    if (const char* home = std::getenv("HOME"))
        snapshot.add(home);
    if (runsApart)
        snapshot.add(ZT_BINARY_DIR);
    else
        snapshot.skip(ZT_BINARY_DIR);
    snapshot.add(ZT_SOURCE_DIR);
    snapshot.skip(std::string(ZT_SOURCE_DIR) + "/.git");
    return snapshot;
}

void expectNothingOutside(const OutsideSnapshot& snapshot)
{
    for (const std::string& stray : snapshot.strays())
        ADD_FAILURE() << "the random runs wrote outside their folders: " << stray;
}

// Other programs run as the runs' user meanwhile (the tests' own user, or
// nobody) and leave their files where a run could stray to: only a file a
// run made, named as the program names what it writes or as a run's field
// held a name, counts against the runs, at any depth of a place watched and
// whatever its folders are named; only the runs' own folders are not looked
// in. Where the tests run as root, a run is told apart from another test as
// the ordinary user; elsewhere both are the tests' own user.
TEST(RandomEvents, OnlyWhatTheProgramCouldHaveWrittenCountsAsWrittenOutside)
{
    const bool root = geteuid() == 0;
    // Written by the run, into the place watched (or into its own folder).
    const struct
    {
        const char* name;
        bool counted;
    } cases[] = {
        {"xmp_Jk3Lq9", false},         {"notes.txt", false},         {"Jk3Lq9.tmp", false},
        {"zarvotracker-Jk3Lq9", true}, {".zt-save-Jk3Lq9", true},    {".zarvotracker_config", true},
        {"Untitled.xm", true},         {"BACKUP03.XM", true},        {"song.MOD", true},
        {"kick.wav  ", true},          {"voice.iff.", true},         {"lead.xi", true},
        {"groove.xp", true},           {"bass.xt", true},            {"held in a field", true},
        {"a/b/c/deep.xm", true},       {"zt-other/theirs.xm", true}, {"zt_test_Jk3Lq9.wav", true},
        {"OWN/work/saved.xm", false},
    };
    // Open to everybody as /tmp is.
    std::string place = temporaryBase() + "/outside-XXXXXX";
    ASSERT_NE(mkdtemp(&place[0]), nullptr);
    ASSERT_EQ(chmod(place.c_str(), 01777), 0);
    ConfinedFolder folder(place);
    ASSERT_TRUE(folder.ok() && folder.makeDir("home") && folder.makeDir("tmp") && folder.makeDir("work"));
    ASSERT_TRUE(folder.handOver());
    const auto file = [&](const std::string& name) {
        return name.compare(0, 4, "OWN/") == 0 ? folder.path(name.substr(4)) : place + "/" + name;
    };
    const auto write = [](const std::string& path) {
        for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        return putFile(path, Bytes{'x'});
    };
    OutsideSnapshot snapshot;
    snapshot.add(place);
    snapshot.skip(folder.path());
    snapshot.addNameOfTheRuns("held in a field");
    snapshot.take();
    const ConfinedOutcome child = runConfined(folder, [&](int) {
        for (const auto& c : cases)
            if (!write(file(c.name)))
                return 1;
        return 0;
    });
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.exitCode, 0);
    // Another test as the ordinary user, meanwhile.
    EXPECT_EQ(askAsOrdinaryUser([&] { return write(place + "/zt-other/another test's.xm"); }), ChildAnswer::Yes);
    const std::vector<std::string> strays = snapshot.strays();
    for (const auto& c : cases)
        EXPECT_EQ(std::count(strays.begin(), strays.end(), file(c.name)), c.counted ? 1 : 0) << '"' << c.name << '"';
    EXPECT_EQ(std::count(strays.begin(), strays.end(), place + "/zt-other/another test's.xm"), root ? 0 : 1);
    nftw(place.c_str(), detail::removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TEST(RandomEvents, SeedsThatFoundFaults)
{
    OutsideSnapshot snapshot = outsideTheRuns();
    snapshot.take();
    for (const auto& c : faultSeeds) {
        if (c.events == 0)
            continue;
        const SeedOutcome o = runSeed(c.seed, c.events, 0, snapshot, c.mix);
        EXPECT_EQ(o.finding, "") << "once: " << c.fault;
        EXPECT_EQ(o.events, c.events) << "seed " << c.seed;
    }
    expectNothingOutside(snapshot);
}

// A TMPDIR only root may enter (libpam-tmpdir gives root one, and so does
// TMPDIR=$(mktemp -d)): a seed's folder is still made where the ordinary
// user can work in it.
TEST(RandomEvents, ASeedRunsWhenTheTemporaryFolderIsRootsAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's folders are out of the ordinary user's reach";
    std::string own = temporaryBase() + "/zt-roots-XXXXXX";
    ASSERT_NE(mkdtemp(&own[0]), nullptr);
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", own.c_str(), 1);
    OutsideSnapshot outside;
    const SeedOutcome o = runSeed(1000, 40, 0, outside);
    if (before != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(o.finding, "");
    EXPECT_EQ(o.events, 40);
    EXPECT_EQ(rmdir(own.c_str()), 0) << "the run left something in " << own;
}

// New seeds from `first` for `seconds` (the environment may say otherwise).
void runNewSeeds(RandomMix mix, std::uint64_t first, double seconds)
{
    first = static_cast<std::uint64_t>(environmentNumber("ZT_RANDOM_EVENTS_SEED", static_cast<long>(first)));
    const long seeds = environmentNumber("ZT_RANDOM_EVENTS_SEEDS", 0);
    const long events = environmentNumber("ZT_RANDOM_EVENTS_EVENTS", 1500);
    const double budget = static_cast<double>(environmentNumber("ZT_RANDOM_EVENTS_SECONDS", static_cast<long>(seconds)));
    OutsideSnapshot snapshot = outsideTheRuns();
    snapshot.take();
    const auto start = std::chrono::steady_clock::now();
    long total = 0, runs = 0;
    for (std::uint64_t seed = first;; seed++) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (seeds > 0 ? runs >= seeds : spent.count() >= budget)
            break;
        const SeedOutcome o = runSeed(seed, events, seeds > 0 ? 0 : budget - spent.count(), snapshot, mix);
        total += o.events;
        runs++;
        std::printf("seed %llu: %ld events, %ld drops, %ld restarts\n", static_cast<unsigned long long>(seed), o.events,
                    o.drops, o.restarts);
        if (!o.finding.empty()) {
            ADD_FAILURE() << o.finding;
            break;
        }
    }
    std::printf("%ld seeds from %llu, %ld events\n", runs, static_cast<unsigned long long>(first), total);
    expectNothingOutside(snapshot);
}

TEST(RandomEvents, NewSeeds)
{
    runNewSeeds(RandomMix::Everything, 1000, 20);
}

// The saving mix: Save As in every panel and format, typed names, the
// warnings and questions answered every way, the song's file changed by
// another program meanwhile, quitting with changes.
TEST(RandomEvents, NewSavingSeeds)
{
    runNewSeeds(RandomMix::Saving, 1000, 10);
}

} // namespace
