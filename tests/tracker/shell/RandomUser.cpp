/*
 * Plays one seeded random user against the whole program and checks after each event that what the
 * program shows, keeps and could undo still agrees. runRandomSession builds a RandomUser whose
 * loop makes up an event, queues its SDL-like parts, delivers them one at a time and then runs the
 * checks; the first failed check fills result.finding, which ends the session. A panel that waits
 * for an answer calls back into the same object and is fed from the same queue, so both loops
 * share one random stream. Time is a counter moved by the queued delays, and audio is mixed on the
 * calling thread, which lets a seed be walked again. Each event is put into a ring journal on disk
 * before it is delivered, and readJournal restores the order afterwards, also when the process
 * died.
 */
#include "RandomUser.h"

#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwPathEntry.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "document/ModuleEditor.h"
#include "document/UndoHistory.h"
#include "document/UndoStackEntry.h"
#include "input/KeyTranslation.h"
#include "instrument/EnvelopeEditor.h"
#include "instrument/SectionInstruments.h"
#include "mixer/MasterMixer.h"
#include "module/XModule.h"
#include "panels/KwModalDialog.h"
#include "pattern/PatternEditor.h"
#include "playback/PlayerController.h"
#include "playback/PlayerMaster.h"
#include "playback/RecorderLogic.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "sdl/SDLEventLoop.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogChannelSelector.h"
#include "support/DeviceFrame.h"
#include "support/PngWriter.h"
#include "support/TrackerRig.h"
#include "system/KwMutex.h"
#include "system/System.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zt_test {

namespace {

// splitmix64: the same numbers on every machine.
class Random
{
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        // The state moves by a fixed odd step and the mixing works on a copy, so all 2^64 states
        // come by before one repeats and a seed of 0 is as good as another.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // For n of 0 or 1 the answer is 0 and no number is taken from the stream. A caller that
    // indexes a list with it has to rule out the empty list itself, as 0 is no valid index there.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: range(30, 900) is 30 + below(871), so 30 to 900.
    int range(int low, int high) { return low + below(high - low + 1); }
    // In thousandths: chance(300) holds for the draws 0 to 299. It takes one number whatever the
    // odds are, so changing the odds alone does not shift the stream, though what follows from the
    // answer may.
    bool chance(int perThousand) { return below(1000) < perThousand; }

private:
    // The whole state of the generator. Each extra or missing draw moves all later ones, so a new
    // random decision anywhere sends the known seeds down another path.
    std::uint64_t state;
};

// The program's time in milliseconds. It stands outside the class because the tick source is a
// plain function without a context; the constructor sets it back to 1000 so that a second session
// in the process starts alike.
kw_uint32 clockNow = 1000;
// Reading the clock does not move it: time passes only where an event is delivered or a walk
// through a file panel sets two clicks apart.
kw_uint32 readClock()
{
    return clockNow;
}

// One key as the user can press it, with the character it gives alone and with Shift; 0 stands for
// a key that gives none.
struct Key
{
    SDLKey symbol;
    Uint16 plain, shifted;
};

// The order is relied on: the first 36 entries are the 26 letters and 10 digits, which type()
// picks from, and a search by character finds '1' on the main row before the one on the keypad.
// Adding or moving an entry changes which keys a seed presses.
std::vector<Key> keyTable()
{
    std::vector<Key> keys;
    for (int c = 'a'; c <= 'z'; c++)
        keys.push_back({static_cast<SDLKey>(c), static_cast<Uint16>(c), static_cast<Uint16>(c - 'a' + 'A')});
    // Indexed by the digit: '0' gives ')' and '1' gives '!', as on a US keyboard.
    const char* shiftedDigits = ")!@#$%^&*(";
    for (int c = '0'; c <= '9'; c++)
        keys.push_back({static_cast<SDLKey>(c), static_cast<Uint16>(c), static_cast<Uint16>(shiftedDigits[c - '0'])});
    // A slash typed into a name field would name another folder: the key
    // comes without its character.
    const Key others[] = {{SDLK_MINUS, '-', '_'},
                          {SDLK_EQUALS, '=', '+'},
                          {SDLK_LEFTBRACKET, '[', '{'},
                          {SDLK_RIGHTBRACKET, ']', '}'},
                          {SDLK_SEMICOLON, ';', ':'},
                          {SDLK_QUOTE, '\'', '"'},
                          {SDLK_COMMA, ',', '<'},
                          {SDLK_PERIOD, '.', '>'},
                          {SDLK_SLASH, 0, '?'},
                          {SDLK_BACKSLASH, '\\', '|'},
                          {SDLK_BACKQUOTE, '`', '~'},
                          {SDLK_SPACE, ' ', ' '},
                          {SDLK_RETURN, 13, 13},
                          {SDLK_ESCAPE, 27, 27},
                          {SDLK_TAB, 9, 9},
                          {SDLK_BACKSPACE, 8, 8},
                          {SDLK_DELETE, 127, 127},
                          {SDLK_INSERT, 0, 0},
                          {SDLK_HOME, 0, 0},
                          {SDLK_END, 0, 0},
                          {SDLK_PAGEUP, 0, 0},
                          {SDLK_PAGEDOWN, 0, 0},
                          {SDLK_UP, 0, 0},
                          {SDLK_DOWN, 0, 0},
                          {SDLK_LEFT, 0, 0},
                          {SDLK_RIGHT, 0, 0},
                          {SDLK_KP0, '0', '0'},
                          {SDLK_KP1, '1', '1'},
                          {SDLK_KP5, '5', '5'},
                          {SDLK_KP9, '9', '9'},
                          {SDLK_KP_PLUS, '+', '+'},
                          {SDLK_KP_MINUS, '-', '-'},
                          {SDLK_KP_MULTIPLY, '*', '*'},
                          {SDLK_KP_DIVIDE, 0, 0},
                          {SDLK_KP_ENTER, 13, 13},
                          {SDLK_KP_PERIOD, '.', '.'},
                          {SDLK_RCTRL, 0, 0},
                          {SDLK_RALT, 0, 0},
                          {SDLK_LALT, 0, 0},
                          {SDLK_RSHIFT, 0, 0}};
    keys.insert(keys.end(), std::begin(others), std::end(others));
    // Counts on SDL numbering F1 to F12 without a gap.
    for (int f = 0; f < 12; f++)
        keys.push_back({static_cast<SDLKey>(SDLK_F1 + f), 0, 0});
    return keys;
}

// Bytes of one journal record, its newline included. The size is fixed so that a record can be
// overwritten in place and found again without reading the ones before it.
const size_t journalRecord = 240;
// Records kept before the oldest is overwritten: event 70 takes the place of event 6. The file
// never grows past 64 * 240 = 15360 bytes.
const long journalSlots = 64;

// Whether `path` is `folder` or lies below it, by comparing text. `folder` comes without a slash
// at its end; the slash added for the comparison keeps /tmp/run2 from counting as inside /tmp/run.
bool inside(const std::string& path, const std::string& folder)
{
    std::string p = path;
    // "/a/b/" has to compare equal to "/a/b"; the size test leaves the root its one slash.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p == folder || p.compare(0, folder.size() + 1, folder + "/") == 0;
}

// A string without a buffer reads as empty, so the result can be compared and joined without a
// null test.
std::string text(const KwString& s)
{
    return s.getStrBuffer() != nullptr ? s.getStrBuffer() : "";
}

// A name as it reads: trailing blanks show as nothing.
std::string shownName(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Upper-case hexadecimal, filled with zeros to `digits`, to compare with the program's labels:
// hex(64, 2) is "40" and hex(256, 3) is "100". Eight digits are the most a 32-bit value needs, so
// 16 bytes hold it.
std::string hex(kw_int32 value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

// The user, the platform around the program and the judge of what happens, in one object. It takes
// over process-wide state (the platform state, the tick source, the panel loop's hook, the working
// directory), so only one may live at a time.
class RandomUser
{
public:
    // Sets up the platform without a program; run() starts that. The members of the initializer
    // list keep their declared order, so `random` is seeded before anything draws from it.
    explicit RandomUser(const RandomSession& s)
        : session(s), random(s.seed), keys(keyTable()), started(std::chrono::steady_clock::now())
    {
        // Begins from a blank state whatever ran before in this process. The two mutexes belong to
        // this object, which deletes them in its destructor.
        KwPlatformState& state = KwPlatform::state();
        state = KwPlatformState();
        state.timerMutex = new KwMutex();
        state.globalMutex = new KwMutex();
        KwPlatform::resetInputState();
        // The keyboard kind, the scan code source and the orientation are fixed here instead of
        // being taken from the machine, so that the same key events are translated alike in each
        // run.
        KeyTranslation::setStandardKeyboard(true);
        KeyTranslation::setScanCodeSource(KeyTranslation::ScanCodesFromX11);
        KeyTranslation::setOrientation(KwDisplayDevice::ORIENTATION_NORMAL);
        KeyTranslation::installKeyModifierQuery();
        SDL_SetModState(KMOD_NONE);
        clockNow = 1000;
        KwSetTickSource(readClock);
        // From here on a panel that waits for its answer calls modalLoopStep with this object, and
        // that call is what feeds it events.
        KwSetModalLoopStep(modalLoopStep, this);
        // The journal starts empty, while the names below are appended to what the file holds. A
        // file that does not open leaves -1, and the writers then do nothing.
        if (!session.journal.empty())
            journalFd = open(session.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!session.names.empty())
            namesFd = open(session.names.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }

    // The order matters: the hook goes first so that no panel loop can call into an object being
    // torn down, and the program goes while its clock and both mutexes still exist. The state is
    // blanked after the mutexes are deleted so that it keeps no pointer to them.
    ~RandomUser()
    {
        KwSetModalLoopStep(nullptr, nullptr);
        program.reset();
        KwPlatformState& state = KwPlatform::state();
        delete state.globalMutex;
        delete state.timerMutex;
        state = KwPlatformState();
        setKeyModifierQuery(nullptr);
        KwSetTickSource(nullptr);
        if (journalFd >= 0)
            close(journalFd);
        if (namesFd >= 0)
            close(namesFd);
    }

    RandomUser(const RandomUser&) = delete;
    RandomUser& operator=(const RandomUser&) = delete;

    // One round makes up an event, delivers all that it queued, restarts the program if it quit,
    // and then runs the checks. A panel opened on the way adds its own events inside deliverAll,
    // so one round may count many events.
    RandomSessionResult run()
    {
        start();
        while (result.finding.empty() && !outOfBounds()) {
            // Taken before the event because a song can stop within it, and notes recorded while
            // it still played have no undo steps; checkUndoSteps needs to know that.
            playedBefore = player().isPlaying();
            // What a load this event begins finds (by any way: the disk
            // menu, a panel, a drop); a load waiting for the channel chooser
            // keeps its own.
            if (!chooserWaits()) {
                // Cleared before the event, so that a true value found by checkPlayer comes from a
                // load that this event made.
                tracker().loadWasPlaying = false;
                songPlayedAtLoad = playedBefore && !player().isPlayingRowOnly();
            } else if (!player().keepsSuspendedPlace()) {
                // The user played or stopped the song while the chooser
                // waited: what plays after the load is theirs.
                songPlayedAtLoad = false;
            }
            // Something may still be queued: a file named at the start can bring up a panel, which
            // may end before it has taken all that was queued for it. That rest is delivered
            // first, without a new event.
            if (pending.empty())
                oneEvent();
            deliverAll();
            // An agreed quit only sets `done`; deliverAll stops there, and the new program starts
            // with an empty queue.
            if (KwPlatform::state().done)
                restart();
            if (result.finding.empty())
                afterEvent();
        }
        return result;
    }

private:
    // --- The program -------------------------------------------------------

    Tracker& tracker() { return *program->tracker; }
    // These follow `program` without a test, so they may be used only between start() and end().
    KwScreen& screen() { return program->screen; }
    ModuleEditor& document() { return *program->tracker->moduleEditor; }
    PlayerController& player() { return *program->tracker->playerController; }

    // As the platform starts it: in the run's folder, with the configuration
    // the last run wrote.
    void start()
    {
        // The working directory belongs to the process, and the program before may have changed
        // it; a restart has to begin where the first start did.
        if (chdir(session.workingDirectory.c_str()) != 0)
            fail("the run's folder cannot be entered");
        program.reset(new TrackerRig(320, 240, 32, false));
        // Empty on the first start, which then runs without a kept configuration. It is written
        // after the rig exists, since the rig knows where the file goes, and before startUp, so
        // that the program starts with it in place.
        if (!configuration.empty()) {
            std::ofstream out(program->home.configFile(), std::ios::binary);
            out << configuration;
        }
        KwPlatformState& state = KwPlatform::state();
        // Keys and buttons the last program saw pressed are forgotten, as the new one never gets
        // their release.
        KwPlatform::resetInputState();
        state.application = program->tracker;
        state.screen = &program->screen;
        {
            // The lock covers the start only; it is given back at the closing brace, before any
            // event is raised below.
            KwMutexLocker hold(*state.globalMutex);
            program->startUp();
        }
        // takeAudio turns this on again if the new program started its mixer.
        audioRunning = false;
        takeAudio();
        // The list is tested first, so a session without files draws no number here. About three
        // starts in ten bring a file.
        if (!session.files.empty() && random.chance(300)) {
            // A file named on the command line, and the Return the platform
            // sends after it.
            const std::string file = randomFile();
            // Cuts off the working folder and the slash after it, leaving "songs/small.xm" for the
            // journal. Each file in the session has to lie below that folder.
            note("start with " + file.substr(session.workingDirectory.size() + 1));
            // Raised directly, not through the queue. If the file brings up a panel, answer()
            // already runs within this call, before run() has made its first event.
            dropOnTheWindow(file);
            KwKeyData key = {VK_RETURN, 0, 0};
            KwEvent enter(evKeyPress, &key, sizeof key);
            RaiseEventSerialized(&enter);
            takeAudio();
        }
        // Both sides are cleared, what the user holds and what the platform has taken. A button
        // left down would send repeats to a program that never saw the press.
        leftHeld = rightHeld = false;
        leftDown = rightDown = false;
        heldKeys.clear();
        modifiers = KMOD_NONE;
        SDL_SetModState(KMOD_NONE);
    }

    // After the platform's loop ended: the configuration is kept for the
    // next start, the application goes first, then the screen.
    void end()
    {
        // The file lies in the rig's home, so it has to be read before the rig is destroyed below.
        std::ifstream in(program->home.configFile(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        configuration = bytes.str();
        KwPlatformState& state = KwPlatform::state();
        {
            KwMutexLocker hold(*state.globalMutex);
            // Taken out of the platform state under its lock and before the program goes, so
            // nothing can reach a half-destroyed application or screen through it.
            state.application = nullptr;
            state.screen = nullptr;
            program.reset();
        }
        // Counts the ends of the program, so a session that is never quit reports 0.
        result.restarts++;
        // What was still queued went with the program.
        pending.clear();
    }

    // The test thread is the audio thread: whenever the program starts the
    // mixer, the device is stopped again and the buffers are mixed here.
    void takeAudio()
    {
        MasterMixer* mixer = tracker().playerMaster->getMasterMixer();
        // Called after each delivered event, because any of them may have started the device. The
        // device stops, but audioRunning remembers that the program wants sound, and mixTick goes
        // by that.
        if (mixer->isPlaying()) {
            tracker().playerMaster->stop(false);
            audioRunning = true;
        }
        // A mixer that was shut down has no buffer to fill, so mixing stops until the program
        // starts it again.
        if (!mixer->isInitialized())
            audioRunning = false;
    }

    // Mixes the audio of one timer tick, so a song moves on with the program's clock and not with
    // real time. Without a started mixer or with an empty buffer nothing is mixed.
    void mixTick()
    {
        MasterMixer* mixer = tracker().playerMaster->getMasterMixer();
        if (!audioRunning || !mixer->isInitialized() || mixer->getBufferSize() == 0)
            return;
        const kw_uint32 frames = mixer->getBufferSize();
        // Two values for each frame. The vector is a member, so its memory is used again from tick
        // to tick.
        out.assign(2 * frames, 0);
        // Whole buffers that reach at least 882 frames, rounded up: with 256 frames it is (882 +
        // 255) / 256 = 4 buffers, 1024 frames. A buffer of 882 or more is mixed once.
        const kw_uint32 packets = frames >= 882 ? 1 : (882 + frames - 1) / frames;
        for (kw_uint32 i = 0; i < packets; i++)
            mixer->mixerHandler(out.data());
    }

    // A limit of 0 means none; with both at 0 only a finding ends the run. A replay goes by the
    // event count alone, since real time would stop it at another event each time.
    bool outOfBounds()
    {
        if (session.maxEvents > 0 && result.events >= session.maxEvents)
            return true;
        if (session.seconds > 0) {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
            if (spent.count() >= session.seconds)
                return true;
        }
        return false;
    }

    // Writes a line under the number of the next event to be counted, which within begin() is the
    // event's own. A note made elsewhere, as at a restart, is overwritten in the journal by the
    // event that follows, but it stays the last word if the program dies before that.
    void note(const std::string& what)
    {
        const long index = result.events;
        if (session.verbose)
            std::fprintf(stderr, "[%ld] %s\n", index, what.c_str());
        if (journalFd < 0)
            return;
        // The record is filled with blanks first, so the rest of a longer text from 64 events ago
        // does not show behind a shorter one.
        char record[journalRecord];
        std::memset(record, ' ', sizeof record);
        const int n = std::snprintf(record, sizeof record, "%010ld %s", index, what.c_str());
        // snprintf ends its text with a zero byte, which becomes a blank here. A text too long for
        // the record is cut, and its zero byte is the last one, where the newline goes.
        if (n > 0 && static_cast<size_t>(n) < sizeof record)
            record[n] = ' ';
        record[sizeof record - 1] = '\n';
        // The slot goes round: event 130 has 130 % 64 = 2 and is written at byte 480.
        const off_t at = static_cast<off_t>((index % journalSlots) * static_cast<long>(journalRecord));
        // Written straight to the file, with no buffer in the process, so the record is there even
        // if the next event kills the run. A failed write is let go: the journal only helps to
        // read a finding.
        if (pwrite(journalFd, record, sizeof record, at) < 0)
            return;
    }

    // Keeps the first finding only, as later ones may just follow from it. The loops look at
    // result.finding and wind down, so a caller returns right after this call.
    void fail(const std::string& what)
    {
        if (!result.finding.empty())
            return;
        // begin() has already counted the event, hence the minus one: the number named is the one
        // the journal shows for it.
        result.finding = "seed " + std::to_string(session.seed) + ", event " + std::to_string(result.events - 1) +
                         " (" + lastEvent + "): " + what;
        // There may be no program yet when entering the folder fails at the first start. The
        // screen is painted first so that the picture shows the state found and not the last one
        // drawn.
        if (program && !session.frame.empty()) {
            program->screen.paint();
            zt_png::writePng(session.frame, 320, 240, frameRgb(program->device));
        }
    }

    // --- Input as the platform shapes it --------------------------------------

    // What the user does is queued as SDL queues it and taken one event at a
    // time by whichever loop runs: the program's own, or that of a panel one
    // of the events brought up, which looks for its answer after every
    // event. What the user does after answering a panel (the second click of
    // a double click on its Ok) reaches what is shown once it is gone.
    struct Queued
    {
        // Repeat is the one kind the user's side does not make: deliverOne puts it in when a tick
        // finds a button held long enough. Call runs test code in its turn among the events, for
        // steps that must look at the screen as it is by then.
        enum Kind
        {
            Sdl,
            Tick,
            Repeat,
            Drop,
            Quit,
            Call
        };
        Kind kind = Sdl;
        int delay = 0;                // milliseconds that pass before it
        SDLMod mods = KMOD_NONE;      // SDL's modifier state as it is taken
        SDLMod modsAfter = KMOD_NONE; // and after it (a modifier let go)
        SDL_Event event{};
        bool left = true;             // a repeat's button
        bool mixAfter = false;        // a repeat: the tick's audio comes after it
        std::string file;             // what a drop brings
        std::function<void()> call;   // what a Call does as it is taken
    };

    // Time is added up and goes to the next thing queued. With nothing queued after it, it waits
    // for the next event and adds to that one's own pause.
    void passTime(int milliseconds) { pendingDelay += milliseconds; }

    // The modifiers are stored with the event, because by the time it is delivered the user's side
    // may have pressed or released others.
    void queue(Queued q)
    {
        q.delay += pendingDelay;
        pendingDelay = 0;
        q.mods = q.modsAfter = modifiers;
        pending.push_back(std::move(q));
    }

    void queueSdl(const SDL_Event& e)
    {
        Queued q;
        q.event = e;
        queue(std::move(q));
    }

    // The oldest queued event, as the platform's loop dispatches it.
    void deliverOne()
    {
        if (pending.empty())
            return;
        // Moved out and removed before it is dispatched: the event may bring up a panel whose loop
        // calls deliverOne again and changes this same queue.
        Queued q = std::move(pending.front());
        pending.pop_front();
        if (!program)
            return;
        // The time passes before the event is handed over, so the program sees the clock as of the
        // event itself, which is what double clicks are judged by.
        clockNow += static_cast<kw_uint32>(q.delay);
        SDL_SetModState(q.mods);
        switch (q.kind) {
        case Queued::Sdl: deliverSdl(q.event); break;
        case Queued::Tick: {
            SDL_UserEvent tickEvent;
            std::memset(&tickEvent, 0, sizeof tickEvent);
            tickEvent.code = KwPlatform::UserTimerTick;
            processSDLUserEvents(tickEvent);
            heldTicks++;
            // heldTicks starts again at each press and release, so the first repeat comes with
            // tick number repeatDelayTicks after the press, and each later tick brings another
            // while the button stays down.
            if ((leftDown || rightDown) && heldTicks >= KwPlatform::repeatDelayTicks) {
                // The timer queues the repeat with its tick.
                Queued repeat;
                repeat.kind = Queued::Repeat;
                repeat.mods = repeat.modsAfter = q.modsAfter;
                // With both buttons down the repeat is the left one's.
                repeat.left = leftDown;
                repeat.mixAfter = true;
                // Put in front because the repeat belongs to this tick: a release the user queued
                // after it must not come first. Its delay is 0, so no time passes between the two.
                pending.push_front(std::move(repeat));
            } else {
                mixTick();
            }
            break;
        }
        case Queued::Repeat: {
            SDL_UserEvent repeat;
            std::memset(&repeat, 0, sizeof repeat);
            repeat.code = q.left ? KwPlatform::UserLeftRepeat : KwPlatform::UserRightRepeat;
            // SDL's user event has only two pointers to carry data, so the coordinates travel as
            // numbers in them. They are those of the last delivered event, not of where the user's
            // side has already moved.
            repeat.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(deliveredPointer.x));
            repeat.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(deliveredPointer.y));
            processSDLUserEvents(repeat);
            if (q.mixAfter && program)
                mixTick();
            break;
        }
        case Queued::Drop: dropOnTheWindow(q.file); break;
        case Queued::Call: q.call(); break;
        case Queued::Quit:
            // A panel's loop lets a close of the window go by.
            if (modalDepth == 0)
                exitSDLEventLoop(false);
            break;
        }
        // Set after the event was handled, so a modifier's own release is still seen with that
        // modifier held and only what follows sees it gone.
        SDL_SetModState(q.modsAfter);
        // Audio the event started is mixed here from now on: SDL's own
        // thread, left running, would mix as the real time passes.
        if (program)
            takeAudio();
        if (program && program->device.shutDownRequested) {
            // The platform asks the application as the screen asks to shut
            // down; its loop ends after this event.
            program->device.shutDownRequested = false;
            // With nothing to save this may set `done`, and run() then restarts the program.
            exitSDLEventLoop(false);
        }
    }

    // Notes the pointer and the buttons before handing the event on: the event may open a panel at
    // once, and the ticks and repeats delivered in there need the new state. Wheel presses are
    // buttons 4 and 5; they move the pointer but leave the held buttons and their ticks alone.
    void deliverSdl(const SDL_Event& event)
    {
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
            deliveredPointer = KwPoint(event.button.x, event.button.y);
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT) {
                leftDown = down;
                heldTicks = 0;
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                rightDown = down;
                heldTicks = 0;
            }
        } else if (event.type == SDL_MOUSEMOTION) {
            deliveredPointer = KwPoint(event.motion.x, event.motion.y);
        }
        processSDLEvents(event);
    }

    // What is queued, as the program's loop takes it: an agreed quit ends
    // the loop, and what was still queued goes with the program.
    void deliverAll()
    {
        // Stops at a finding too, so the picture and the journal are not followed by events that
        // came after it.
        while (!pending.empty() && result.finding.empty() && !KwPlatform::state().done)
            deliverOne();
    }

    // Each tick moves the clock by 20 milliseconds, so a wait of 50 ticks is one second for the
    // program, however fast the test runs.
    void tick()
    {
        passTime(20);
        Queued q;
        q.kind = Queued::Tick;
        queue(std::move(q));
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            tick();
    }

    // Queues one key event. The character goes with the press only, as SDL 1.2 gives it; on a
    // release it is 0.
    void sendKey(bool down, SDLKey symbol, Uint16 character)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = symbol;
        e.key.keysym.mod = modifiers;
        e.key.keysym.unicode = down ? character : 0;
        queueSdl(e);
    }

    // Shift first, then Ctrl, then Alt. releaseModifiers goes the other way round, as fingers
    // would.
    void pressModifiers(SDLMod mod)
    {
        const struct
        {
            SDLMod bit;
            SDLKey key;
        } all[] = {{KMOD_LSHIFT, SDLK_LSHIFT}, {KMOD_LCTRL, SDLK_LCTRL}, {KMOD_LALT, SDLK_LALT}};
        for (const auto& m : all) {
            if (!(mod & m.bit))
                continue;
            // Changed before the event is queued, so the press of a modifier already carries its
            // bit.
            modifiers = static_cast<SDLMod>(modifiers | m.bit);
            sendKey(true, m.key, 0);
        }
    }

    void releaseModifiers()
    {
        const struct
        {
            SDLMod bit;
            SDLKey key;
        } all[] = {{KMOD_LALT, SDLK_LALT}, {KMOD_LCTRL, SDLK_LCTRL}, {KMOD_LSHIFT, SDLK_LSHIFT}};
        for (const auto& m : all) {
            if (!(modifiers & m.bit))
                continue;
            sendKey(false, m.key, 0);
            // Changed after the event is queued, so the release still carries the bit. The queued
            // event then gets the state without it for the time after, which deliverOne sets once
            // the release was handled.
            modifiers = static_cast<SDLMod>(modifiers & ~m.bit);
            pending.back().modsAfter = modifiers;
        }
    }

    // With Ctrl and Shift held, the first release leaves Shift, the second leaves nothing. Here
    // the draw comes in two steps: whether there are modifiers at all, then which, with Shift
    // alone twice as likely (2 of 7) as each other choice.
    SDLMod randomModifiers(int perThousand)
    {
        if (!random.chance(perThousand))
            return KMOD_NONE;
        switch (random.below(7)) {
        case 0:
        case 1: return KMOD_LSHIFT;
        case 2: return KMOD_LCTRL;
        case 3: return KMOD_LALT;
        case 4: return static_cast<SDLMod>(KMOD_LCTRL | KMOD_LSHIFT);
        case 5: return static_cast<SDLMod>(KMOD_LCTRL | KMOD_LALT);
        default: return static_cast<SDLMod>(KMOD_LALT | KMOD_LSHIFT);
        }
    }

    // Queues a press or release. leftHeld and rightHeld follow what has been queued, leftDown and
    // rightDown what has been delivered; a wheel button changes neither pair.
    void button(bool down, int which, const KwPoint& at)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(which);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Uint16>(at.x);
        e.button.y = static_cast<Uint16>(at.y);
        if (which == SDL_BUTTON_LEFT)
            leftHeld = down;
        else if (which == SDL_BUTTON_RIGHT)
            rightHeld = down;
        queueSdl(e);
    }

    void motion(const KwPoint& at)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(at.x);
        e.motion.y = static_cast<Uint16>(at.y);
        // The motion names the button held as it is queued, which is what makes it a drag. With
        // both held only the left one is named.
        e.motion.state = static_cast<Uint8>(leftHeld ? SDL_BUTTON_LMASK : rightHeld ? SDL_BUTTON_RMASK : 0);
        queueSdl(e);
    }

    // As the platform hands over the file named on the command line.
    static void dropOnTheWindow(const std::string& file)
    {
        // The event carries a pointer to this string and not its text, and the string ends with
        // this function: whoever takes the event can use it only during the call.
        KwString path(file.c_str());
        KwString* payload = &path;
        KwEvent drop(evFileDropped, &payload, sizeof payload);
        RaiseEventSerialized(&drop);
    }

    // The session has to have files, as with none the index 0 would be out of range. The callers
    // test that first.
    const std::string& randomFile()
    {
        return session.files[static_cast<size_t>(random.below(static_cast<int>(session.files.size())))];
    }

    // --- Where the user points ------------------------------------------------

    // The controls a click may reach: those of the top menu or modal box
    // when one is up, else every control on screen.
    void collect(KwControl* c, std::vector<KwControl*>& into)
    {
        // A hidden container hides what it holds, so its children are not looked at.
        if (!c->isVisible())
            return;
        if (!c->isContainer()) {
            into.push_back(c);
            return;
        }
        // Depth first, in the order of the children, so the same screen always gives the same list
        // and a drawn index means the same control on a replay.
        const KwSimpleVector<KwControl>& children = static_cast<KwContainer*>(c)->getControls();
        for (kw_int32 i = 0; i < children.size(); i++)
            collect(children.get(i), into);
    }

    KwControl* activeArea()
    {
        // Even with a menu open, 15 in 100 go past it to what lies below, which is how a click
        // beside an open menu comes about.
        if (screen().getNumContextMenuControls() > 0 && random.chance(850))
            return screen().getLastContextMenuControl();
        if (screen().getModalControl() != nullptr)
            return screen().getModalControl();
        return screen().getRootContainer();
    }

    // The screen is 320 by 240, so the last valid point is 319,239. Negative values must not reach
    // the unsigned coordinates of an SDL event.
    KwPoint clampToScreen(KwPoint p)
    {
        p.x = p.x < 0 ? 0 : (p.x > 319 ? 319 : p.x);
        p.y = p.y < 0 ? 0 : (p.y > 239 ? 239 : p.y);
        return p;
    }

    // The middle of the control or any point in it: one at 10,20 with size 40 by 12 has its centre
    // at 30,26. A control one pixel wide or high always gives the centre, without drawing a
    // number.
    KwPoint pointIn(const KwControl* c, bool centre)
    {
        const KwPoint at = c->getLocation();
        const KwSize size = c->getSize();
        if (centre || size.width <= 1 || size.height <= 1)
            return clampToScreen(KwPoint(at.x + size.width / 2, at.y + size.height / 2));
        return clampToScreen(KwPoint(at.x + random.below(size.width), at.y + random.below(size.height)));
    }

    // A control's point most of the time, else anywhere in the area.
    KwPoint target(std::string& what)
    {
        // Of the points, 8 in 10 are on a control, and half of those on its centre. The rest fall
        // anywhere, between controls too. `what` receives the text for the journal.
        KwControl* area = activeArea();
        std::vector<KwControl*> controls;
        collect(area, controls);
        if (!controls.empty() && random.chance(800)) {
            KwControl* c = controls[static_cast<size_t>(random.below(static_cast<int>(controls.size())))];
            what = "control " + std::to_string(c->getID());
            return pointIn(c, random.chance(500));
        }
        what = "spot";
        if (area == screen().getRootContainer())
            return KwPoint(random.below(320), random.below(240));
        return pointIn(area, false);
    }

    std::string at(const KwPoint& p) const { return " at " + std::to_string(p.x) + "," + std::to_string(p.y); }

    // --- Events ---------------------------------------------------------------

    void begin(const std::string& what)
    {
        // Each event goes through here before it queues anything. The journal is written before
        // the count goes up, so the record has the event's own number, and before delivery, so it
        // survives a crash in it. The pause set last is carried by the first thing the event
        // queues.
        lastEvent = what;
        note(what);
        result.events++;
        passTime(random.range(30, 900));
    }

    void click(int which, SDLMod mod)
    {
        std::string what;
        const KwPoint p = target(what);
        begin(std::string(which == SDL_BUTTON_LEFT ? "click " : "right click ") + what + at(p) +
              (mod != KMOD_NONE ? " mod " + std::to_string(mod) : ""));
        pressModifiers(mod);
        button(true, which, p);
        // In 3 of 10 clicks the button stays down for 1 to 4 ticks, 20 to 80 milliseconds, so a
        // control also sees timer ticks between press and release.
        if (random.chance(300))
            ticks(random.range(1, 4));
        button(false, which, p);
        releaseModifiers();
    }

    void doubleClick()
    {
        std::string what;
        const KwPoint p = target(what);
        begin("double click " + what + at(p));
        // Press and release twice on one point, 60 milliseconds apart. Both clicks are queued at
        // once, so when the first one closes a panel the second reaches what is shown after it.
        for (int i = 0; i < 2; i++) {
            button(true, SDL_BUTTON_LEFT, p);
            button(false, SDL_BUTTON_LEFT, p);
            passTime(60);
        }
    }

    void drag()
    {
        std::string what;
        const KwPoint from = target(what);
        const int steps = random.range(1, 12);
        const bool right = random.chance(100);
        const SDLMod mod = randomModifiers(120);
        begin(std::string(right ? "right drag " : "drag ") + what + at(from) + " steps " + std::to_string(steps));
        pressModifiers(mod);
        button(true, right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT, from);
        KwPoint p = from;
        for (int i = 0; i < steps; i++) {
            // Mostly short moves from where the pointer is, up to 40 across and 30 down, and now
            // and then a jump to any point, also out of the control the drag began in.
            if (random.chance(700))
                p = clampToScreen(KwPoint(p.x + random.range(-40, 40), p.y + random.range(-30, 30)));
            else
                p = KwPoint(random.below(320), random.below(240));
            motion(p);
            if (random.chance(400))
                ticks(random.range(1, 3));
        }
        // Let go at the last point reached, with the modifiers still held; they are released after
        // the button.
        button(false, right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT, p);
        releaseModifiers();
    }

    void hold()
    {
        std::string what;
        const KwPoint p = target(what);
        // 10 to 70 ticks are 200 to 1400 milliseconds, enough for many repeats on a button or
        // scroll bar once the repeat delay is over.
        const int n = random.range(10, 70);
        begin("hold " + what + at(p) + " for " + std::to_string(n) + " ticks");
        button(true, SDL_BUTTON_LEFT, p);
        ticks(n);
        button(false, SDL_BUTTON_LEFT, p);
    }

    void wheel()
    {
        std::string what;
        const KwPoint p = target(what);
        const bool up = random.chance(500);
        begin(std::string("wheel ") + (up ? "up " : "down ") + what + at(p));
        // SDL 1.2 reports the wheel as buttons: 4 for up, 5 for down, each with a press and a
        // release.
        const int which = up ? 4 : 5;
        button(true, which, p);
        button(false, which, p);
    }

    void pointerMove()
    {
        const KwPoint p(random.below(320), random.below(240));
        begin("move" + at(p));
        motion(p);
    }

    const Key& randomKey()
    {
        // Note keys and the cursor keys are pressed most.
        static const SDLKey favourites[] = {SDLK_q, SDLK_w, SDLK_e, SDLK_z, SDLK_x, SDLK_UP, SDLK_DOWN,
                                            SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE,
                                            SDLK_TAB, SDLK_DELETE, SDLK_BACKSPACE};
        // 35 in 100 presses come from the list above. The others are drawn from the whole table,
        // which holds those keys as well.
        if (random.chance(350)) {
            const SDLKey wanted = favourites[random.below(static_cast<int>(std::size(favourites)))];
            for (const Key& k : keys)
                if (k.symbol == wanted)
                    return k;
        }
        return keys[static_cast<size_t>(random.below(static_cast<int>(keys.size())))];
    }

    void key()
    {
        const Key& k = randomKey();
        const SDLMod mod = randomModifiers(220);
        // Kept down past this event only when pressed without modifiers, and never more than three
        // at once; releaseHeldKey lets them go in a later event.
        const bool keepHeld = mod == KMOD_NONE && random.chance(80) && heldKeys.size() < 3;
        const int repeats = random.chance(60) ? random.range(1, 8) : 0;
        begin("key " + std::to_string(k.symbol) + (mod != KMOD_NONE ? " mod " + std::to_string(mod) : "") +
              (keepHeld ? " held" : "") + (repeats > 0 ? " repeated " + std::to_string(repeats) : ""));
        // Repeats act more than once, so a song let go on by the first could be stopped by the
        // next. Inside a panel the value is left as the event that opened the panel set it.
        if (!inPanel)
            singleAction = repeats == 0;
        pressModifiers(mod);
        const Uint16 character = (mod & KMOD_SHIFT) ? k.shifted : k.plain;
        // With Ctrl or Alt held the key comes without a character, so it can act as a shortcut but
        // types nothing.
        sendKey(true, k.symbol, (mod & (KMOD_CTRL | KMOD_ALT)) ? 0 : character);
        // Further presses without a release between them, 30 milliseconds apart, as a keyboard's
        // own repeat sends them.
        for (int i = 0; i < repeats; i++) {
            passTime(30);
            sendKey(true, k.symbol, (mod & (KMOD_CTRL | KMOD_ALT)) ? 0 : character);
        }
        if (keepHeld)
            heldKeys.push_back(k);
        else
            sendKey(false, k.symbol, 0);
        releaseModifiers();
    }

    void releaseHeldKey()
    {
        // Needs at least one held key; everyEvent asks for that before it calls.
        const size_t i = static_cast<size_t>(random.below(static_cast<int>(heldKeys.size())));
        const Key k = heldKeys[i];
        heldKeys.erase(heldKeys.begin() + static_cast<long>(i));
        begin("release key " + std::to_string(k.symbol));
        sendKey(false, k.symbol, 0);
    }

    void type()
    {
        const int n = random.range(2, 10);
        begin("type " + std::to_string(n) + " characters");
        for (int i = 0; i < n; i++) {
            // The first 36 entries of the table are the letters and digits. With Shift a digit
            // gives its sign, so '1' comes out as '!'.
            const Key& k = keys[static_cast<size_t>(random.below(36))];
            const bool upper = random.chance(200);
            if (upper)
                pressModifiers(KMOD_LSHIFT);
            sendKey(true, k.symbol, upper ? k.shifted : k.plain);
            sendKey(false, k.symbol, 0);
            releaseModifiers();
        }
    }

    void idle()
    {
        // One wait in ten is long, 50 to 400 ticks or 1 to 8 seconds of the program's time. The
        // others end after at most 30 ticks.
        const int n = random.chance(100) ? random.range(50, 400) : random.range(1, 30);
        begin("wait " + std::to_string(n) + " ticks");
        ticks(n);
    }

    // What a load from the main screen does: with a box or menu up nothing
    // can be loaded.
    void dropFile()
    {
        // The event becomes a wait instead of vanishing, so it is still counted and takes its
        // place in the journal.
        if (session.files.empty() || screen().getModalControl() != nullptr ||
            screen().getNumContextMenuControls() > 0)
            return idle();
        const std::string file = randomFile();
        begin("drop " + file.substr(session.workingDirectory.size() + 1));
        result.drops++;
        // Only a file out of the songs folder can become the document; after samples, instruments
        // and patterns the undo steps of the song rightly stay.
        const bool song = file.find("/songs/") != std::string::npos;
        Queued drop;
        drop.kind = Queued::Drop;
        drop.file = file;
        queue(std::move(drop));
        // The drop alone: what a panel it brought up leaves queued comes
        // after the look at the song it loaded.
        deliverOne();
        // The drop may have run a whole panel, in which the program can have quit or a check can
        // have failed; then there is no loaded song to look at.
        if (!program || !result.finding.empty() || KwPlatform::state().done)
            return;
        if (song && songWasLoaded(file))
            checkNoUndoSteps();
    }

    // The dropped song became the document: saved, without a box up.
    bool songWasLoaded(const std::string& file)
    {
        // A changed document is not the freshly loaded one, and with a box up the load may not be
        // decided yet. False only means that the check for leftover undo steps is left out.
        if (document().hasChanged() || screen().getModalControl() != nullptr)
            return false;
        const std::string name = text(document().getModuleFileNameFull());
        // Compared up to the last dot, so the extension may differ: a drop of songs/named.mod
        // matches a document called songs/named.xm. The dot at the end keeps songs/named2.xm from
        // matching.
        const std::string stem = file.substr(0, file.rfind('.'));
        return name.compare(0, stem.size() + 1, stem + ".") == 0;
    }

    void closeWindow()
    {
        begin("close the window");
        // Queued like the rest, so the close is handled in its turn and the questions it raises
        // run through answer().
        Queued quit;
        quit.kind = Queued::Quit;
        queue(std::move(quit));
    }

    void restart()
    {
        // Cleared before the new program starts. Left set, it would keep deliverAll from
        // delivering anything to it.
        KwPlatform::state().done = false;
        note("the program ends and starts again");
        end();
        start();
    }

    void oneEvent()
    {
        // The two mixes draw differently from the same stream, so a seed belongs to its mix and
        // walks another way in the other one.
        if (session.mix == RandomMix::Saving)
            return savingEvent();
        everyEvent();
    }

    void everyEvent()
    {
        // While keys are held, each event has one chance in four to let one go instead of doing
        // something new.
        if (!heldKeys.empty() && random.chance(250))
            return releaseHeldKey();
        // One number picks the event by its range: 545 to 789 is a key press, about 24 in 100, and
        // 997 to 999 closes the window, 3 in 1000. Moving any bound sends all known seeds another
        // way.
        const int r = random.below(1000);
        // The click, the drop and the key press without repeats end with
        // what they did: a song the load let go on cannot be stopped after.
        singleAction = r < 350 || (r >= 900 && r < 997);
        if (r < 300)
            click(SDL_BUTTON_LEFT, randomModifiers(60));
        else if (r < 350)
            click(SDL_BUTTON_RIGHT, KMOD_NONE);
        else if (r < 390)
            doubleClick();
        else if (r < 490)
            drag();
        else if (r < 510)
            hold();
        else if (r < 530)
            wheel();
        else if (r < 545)
            pointerMove();
        else if (r < 790)
            key();
        else if (r < 830)
            type();
        else if (r < 900)
            idle();
        else if (r < 997)
            dropFile();
        else
            closeWindow();
    }

    // --- The saving mix ---------------------------------------------------------

    // Typed into the name fields: odd ones (trailing dots and blanks, a bare
    // extension, upper-case extensions, another format's), and plain ones
    // the run soon has files of.
    static const std::vector<std::string>& oddNames()
    {
        static const std::vector<std::string> names = {
            "song", "Song", "SONG.XM", "song.xm", "song.", "song..", "song. ", "song  ", " song", ".xm", ".XM", "..xm",
            "song.xm.xm", "song.mod", "TUNE.MOD", "tune.Mod", "voice.WAV", "voice.iff", "VOICE.IFF", "lead.XI",
            "groove.XP", "bass.XT", "a b c", "small", "named", "mono", "x", "9", "song.wav", "tune.xm ", ".", "songs"};
        return names;
    }

    // A press and release of the left button on the control's centre (or on
    // a radio group's item), taken as the platform takes them, at once.
    void pressNow(KwControl* c, int item = -1)
    {
        // A control that is missing or hidden is passed over, so the result of a lookup can be
        // handed in directly.
        if (c == nullptr || !c->isVisible() || !program)
            return;
        KwPoint p = pointIn(c, true);
        // Only a radio group may be given with an item, since the control is cast to one without a
        // test.
        if (item >= 0) {
            const KwPoint at = c->getLocation();
            const KwSize size = c->getSize();
            const int n = static_cast<KwRadioGroup*>(c)->getNumItems();
            // Fewer than 6 pixels of height for each item means that they stand side by side. With
            // 3 items in 90 by 12, 12 is less than 18, and item 1 is pressed at 30 + 4 across and
            // half way down.
            if (n > 1 && size.height < 6 * n)
                p = clampToScreen(KwPoint(at.x + item * size.width / n + 4, at.y + size.height / 2));
            else if (n > 0)
                p = clampToScreen(KwPoint(at.x + 4, at.y + item * size.height / n + size.height / (2 * n)));
        }
        clickNow(p);
    }

    // A press and release of the left button at `p`, delivered at once; the
    // release is left out when the press ended the program.
    void clickNow(const KwPoint& p)
    {
        // Bypasses the queue: no time passes, no event is counted and no random number is drawn.
        // It is for steps that already run in their turn out of the queue.
        for (bool down : {true, false}) {
            SDL_Event e;
            std::memset(&e, 0, sizeof e);
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<Uint16>(p.x);
            e.button.y = static_cast<Uint16>(p.y);
            deliverSdl(e);
            if (!program || KwPlatform::state().done)
                return;
        }
    }

    KwControl* shownControl(kw_int32 containerId, kw_int32 id)
    {
        // Null when the container is not found or the control is not in it; pressNow and
        // typeName's field take that as nothing to press.
        KwControl* container = controlPreferShown(screen(), containerId);
        if (container == nullptr || !container->isContainer())
            return nullptr;
        return static_cast<KwContainer*>(container)->getControlByID(id);
    }

    bool containerShown(kw_int32 id)
    {
        KwControl* c = controlPreferShown(screen(), id);
        return c != nullptr && c->isVisible();
    }

    // A control of the box or panel that waits now, if any.
    KwControl* inTheBox(kw_int32 id)
    {
        KwControl* modal = screen().getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return nullptr;
        return static_cast<KwContainer*>(modal)->getControlByID(id);
    }

    // Queued: what runs once the events before it were taken.
    void later(std::function<void()> call)
    {
        // The call may run much later than it is queued, even inside a panel that an earlier event
        // opened. So the code passed in asks for the state of the screen again and looks its
        // controls up itself.
        Queued q;
        q.kind = Queued::Call;
        q.call = std::move(call);
        queue(std::move(q));
    }

    // The name typed into a name field as the user does: a click into it,
    // the old name deleted, the new one, and Return most of the time.
    void typeName(std::function<KwControl*()> field, const std::string& name, int oldLength)
    {
        // The field is given as a function and looked up when the click is due, since earlier
        // events may have hidden or replaced it. The keys that follow are sent in any case and
        // reach whatever has the focus then.
        later([this, field] { pressNow(field()); });
        // End puts the cursor behind the old name so that the Backspaces remove all of it. Callers
        // pass a few more than the name has characters; on an empty field those find nothing to
        // delete.
        sendKey(true, SDLK_END, 0);
        sendKey(false, SDLK_END, 0);
        for (int i = 0; i < oldLength; i++) {
            sendKey(true, SDLK_BACKSPACE, 8);
            sendKey(false, SDLK_BACKSPACE, 0);
        }
        for (char ch : name) {
            const Key* k = nullptr;
            // The first key in the table that gives the character with or without Shift. A
            // character no key gives is left out of the name, which goes for the slash.
            for (const Key& candidate : keys)
                if (candidate.plain == static_cast<Uint16>(ch) || candidate.shifted == static_cast<Uint16>(ch)) {
                    k = &candidate;
                    break;
                }
            if (k == nullptr)
                continue;
            // For 'S' the key's plain character is 's', which differs, so Shift is held around the
            // press; for 's' it is not.
            const bool upper = k->plain != static_cast<Uint16>(ch);
            if (upper)
                pressModifiers(KMOD_LSHIFT);
            sendKey(true, k->symbol, static_cast<Uint16>(ch));
            sendKey(false, k->symbol, 0);
            releaseModifiers();
        }
        // In 15 of 100 cases the name is left without Return, so the next events meet a field
        // still being edited.
        if (random.chance(850)) {
            sendKey(true, SDLK_RETURN, 13);
            sendKey(false, SDLK_RETURN, 0);
        }
    }

    const std::string& randomName() { return oddNames()[static_cast<size_t>(random.below(static_cast<int>(oddNames().size())))]; }

    // The box that waits (a question, a warning, an error): one of its
    // buttons, any of them.
    KwContainer* boxWaiting()
    {
        KwControl* modal = screen().getModalControl();
        if (modal == nullptr || !modal->isContainer())
            return nullptr;
        KwContainer* box = static_cast<KwContainer*>(modal);
        // A box is told by a visible Ok, No or Cancel. A file panel can pass this test as well, so
        // code that deals with one asks panelShown first.
        for (kw_int32 id : {KwDialogBase::ButtonOkay, KwDialogBase::ButtonNo, KwDialogBase::ButtonCancel}) {
            KwControl* c = box->getControlByID(id);
            if (c != nullptr && c->isVisible())
                return box;
        }
        return nullptr;
    }

    void answerBox(KwContainer* box)
    {
        std::vector<KwControl*> answers;
        for (kw_int32 id : {KwDialogBase::ButtonOkay, KwDialogBase::ButtonNo, KwDialogBase::ButtonCancel}) {
            KwControl* c = box->getControlByID(id);
            if (c != nullptr && c->isVisible())
                answers.push_back(c);
        }
        // The buttons and the two keys are equally likely: with three buttons there are five
        // picks, 0 to 2 for the buttons, 3 for Return and 4 for Escape. A box with one button has
        // three.
        const int pick = random.below(static_cast<int>(answers.size()) + 2);
        if (pick < static_cast<int>(answers.size())) {
            begin("answer the box with " + std::to_string(answers[static_cast<size_t>(pick)]->getID()));
            const KwPoint p = pointIn(answers[static_cast<size_t>(pick)], true);
            button(true, SDL_BUTTON_LEFT, p);
            button(false, SDL_BUTTON_LEFT, p);
        } else {
            const bool enter = pick == static_cast<int>(answers.size());
            begin(std::string("answer the box with ") + (enter ? "Return" : "Escape"));
            sendKey(true, enter ? SDLK_RETURN : SDLK_ESCAPE, enter ? 13 : 27);
            sendKey(false, enter ? SDLK_RETURN : SDLK_ESCAPE, 0);
        }
    }

    // Nothing waits for an answer and no menu is open: a key binding the
    // user presses reaches the program, as a click reaches what it is on.
    bool screenFree()
    {
        return screen().getModalControl() == nullptr && screen().getNumContextMenuControls() == 0;
    }

    // One of the ways to a save, shown first as its key binding shows it;
    // with a box or menu up the binding does nothing, and neither does the
    // route.
    void saveRoute()
    {
        // Route and item are drawn and noted now, while the presses wait in the queue, so the
        // random stream does not depend on whether the route can be taken then. Routes 10 and 11
        // both fall to the recorder at the end.
        const int route = random.below(12);
        const int item = random.below(3);
        begin("save route " + std::to_string(route) + " item " + std::to_string(item));
        const kw_int32 disk = SectionDiskMenu::ContainerDiskMenu;
        auto showDiskMenu = [this](bool classic) {
            if (!screenFree())
                return false;
            // The binding is used only when the menu is not yet shown, and the flip button only
            // when the other view is up, so the route ends in the view it asked for from any
            // state.
            if (!containerShown(SectionDiskMenu::ContainerDiskMenu))
                tracker().eventKeyDownBinding_InvokeSectionDiskMenu();
            if (tracker().sectionDiskMenu->isClassicViewVisible() != classic)
                pressNow(shownControl(SectionDiskMenu::ContainerDiskMenu, SectionDiskMenu::ButtonFlip));
            return true;
        };
        switch (route) {
        case 0:
        case 1:
            later([this, route] {
                if (!screenFree())
                    return;
                tracker().eventKeyDownBinding_InvokeMainScreen();
                pressNow(shownControl(ContainerMainOptions, route == 0 ? ButtonSaveAs : ButtonSave));
            });
            break;
        case 2:
            later([this, showDiskMenu, disk, item] {
                if (!showDiskMenu(false))
                    return;
                // `item` is 0, 1 or 2, which gives 0, 1 and 0 here: the first format is chosen
                // twice as often as the second.
                pressNow(shownControl(disk, SectionDiskMenu::RadioSongFormat), item % 2);
                pressNow(shownControl(disk, SectionDiskMenu::ButtonSaveSong));
            });
            break;
        case 3:
            later([this, showDiskMenu, disk] {
                if (showDiskMenu(false))
                    pressNow(shownControl(disk, SectionDiskMenu::ButtonSaveInstrument));
            });
            break;
        case 4:
            later([this, showDiskMenu, disk, item] {
                if (!showDiskMenu(false))
                    return;
                pressNow(shownControl(disk, SectionDiskMenu::RadioSampleFormat), item % 2);
                pressNow(shownControl(disk, SectionDiskMenu::ButtonSaveSample));
            });
            break;
        case 5:
        case 6:
            later([this, showDiskMenu, disk, route] {
                if (showDiskMenu(false))
                    pressNow(shownControl(disk, route == 5 ? SectionDiskMenu::ButtonSavePattern
                                                           : SectionDiskMenu::ButtonSaveTrack));
            });
            break;
        case 7: {
            // The classic view: a class, a format, a name typed as it is
            // taken, its Save.
            const kw_int32 classes[] = {SectionDiskMenu::ButtonClassModules, SectionDiskMenu::ButtonClassInstruments,
                                        SectionDiskMenu::ButtonClassSamples, SectionDiskMenu::ButtonClassPatterns,
                                        SectionDiskMenu::ButtonClassTracks};
            // Drawn while queueing and not inside the call, so the number is used up even if the
            // menu turns out to be out of reach.
            const kw_int32 kind = classes[random.below(5)];
            later([this, showDiskMenu, disk, kind, item] {
                if (!showDiskMenu(true))
                    return;
                pressNow(shownControl(disk, kind));
                std::vector<KwControl*> controls;
                if (KwControl* menu = controlPreferShown(screen(), disk))
                    collect(menu, controls);
                // Whatever choices the class brought with it are set by pressing one item of each
                // group that has several. The controls are collected after the class was pressed,
                // because that changes which of them are visible.
                for (KwControl* c : controls)
                    if (KwRadioGroup* group = dynamic_cast<KwRadioGroup*>(c))
                        if (group->getNumItems() > 1)
                            pressNow(group, item % group->getNumItems());
            });
            if (random.chance(700)) {
                // The length is that of the name when the route is queued. The class pressed
                // before may change the name in between, so there are two Backspaces to spare.
                const KwString& old = tracker().sectionDiskMenu->getCurrentFilename();
                typeName([this, disk] { return shownControl(disk, SectionDiskMenu::FieldFileName); }, randomName(),
                         static_cast<int>(old.length()) + 2);
            }
            later([this, disk] { pressNow(shownControl(disk, SectionDiskMenu::ButtonSave)); });
            break;
        }
        case 8:
            later([this] {
                if (!screenFree())
                    return;
                tracker().eventKeyDownBinding_InvokeSectionInstruments();
                pressNow(shownControl(SectionInstruments::ContainerFiles, SectionInstruments::ButtonSave));
            });
            break;
        case 9:
            later([this] {
                if (!screenFree())
                    return;
                tracker().eventKeyDownBinding_InvokeSectionSamples();
                pressNow(shownControl(SectionSamples::ContainerFiles, SectionSamples::ButtonSave));
            });
            break;
        default:
            later([this, item] {
                if (!screenFree())
                    return;
                if (!containerShown(SectionHDRecorder::ContainerHDRecorder))
                    tracker().eventKeyDownBinding_InvokeSectionHDRecorder();
                // Item 0 presses Record, the other two Record As.
                pressNow(shownControl(SectionHDRecorder::ContainerHDRecorder,
                                      item == 0 ? SectionHDRecorder::ButtonRecord : SectionHDRecorder::ButtonRecordAs));
            });
            break;
        }
    }

    // The song, an instrument or a sample changes, so that there is
    // something to save and a question before it goes.
    void changeSong()
    {
        // 0 adds channels and 1 removes them, which changes the song itself; 2 works on the
        // instrument list and 3 on the sample list.
        const int how = random.below(4);
        begin("change the song " + std::to_string(how));
        if (how < 2) {
            later([this, how] {
                if (!screenFree())
                    return;
                tracker().eventKeyDownBinding_InvokeMainScreen();
                pressNow(shownControl(ContainerMainOptions, how == 0 ? ButtonAddChannels : ButtonSubChannels));
            });
            return;
        }
        // A row of the instrument list (or of the sample list) picked, its
        // name typed anew.
        const kw_int32 listId = how == 2 ? ListInstruments : ListSamples;
        KwListBox* list = how == 2 ? tracker().listBoxInstruments : tracker().listBoxSamples;
        // The smaller of the rows that fit and the rows there are, so the click lands on a row
        // that exists. The row counts from the top of the view, wherever the list is scrolled to.
        const int rows = list->getNumVisibleItems() < list->getNumItems() ? list->getNumVisibleItems()
                                                                          : list->getNumItems();
        const int row = random.below(rows > 0 ? rows : 1);
        // The list pointer waits in the queue with the call. That holds because end() empties the
        // queue together with the program that owns the list.
        later([this, list, row] {
            if (!list->isVisible())
                return;
            const kw_int32 h = list->getItemHeight();
            // The middle of the row: with rows 10 high, row 3 is at 2 + 30 + 5 = 37 below the top
            // of the list.
            clickNow(KwPoint(list->getLocation().x + 20, list->getLocation().y + 2 + h * row + h / 2));
        });
        // 24 Backspaces cover a full name, since names are read with 22 characters here.
        if (random.chance(500))
            typeName([this, listId] { return shownControl(ContainerInstrumentLists, listId); }, randomName(), 24);
    }

    // Another program removes the song's own file, or writes another over
    // it, or cuts or lengthens it, while the program holds the song.
    void otherProgram()
    {
        const std::string own = text(document().getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault));
        const int how = random.below(4);
        begin("another program " + std::string(how == 0 ? "removes" : how == 1 ? "replaces" : how == 2 ? "empties" : "lengthens") +
              " the song's file");
        struct stat st;
        // Only an ordinary file inside the run's folder is touched; lstat looks at a link itself
        // and not at its target. A song that was never saved has no such file, and the event then
        // does nothing more.
        if (!inside(own, session.folder) || lstat(own.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        switch (how) {
        case 0: unlink(own.c_str()); break;
        case 1: {
            if (session.files.empty())
                break;
            const std::string& other = randomFile();
            std::ifstream in(other, std::ios::binary);
            // Written beside the song and then renamed over it, so the name leads to a new file
            // while one already open stays as it was. The two cases below change the same file in
            // place instead.
            std::ofstream out(own + ".other", std::ios::binary);
            out << in.rdbuf();
            out.close();
            if (rename((own + ".other").c_str(), own.c_str()) != 0)
                unlink((own + ".other").c_str());
            break;
        }
        case 2: {
            std::ofstream out(own, std::ios::binary | std::ios::trunc);
            break;
        }
        default: {
            std::ofstream out(own, std::ios::binary | std::ios::app);
            out << "junk after the song";
            break;
        }
        }
    }

    void savingEvent()
    {
        // The one number is used all the way down. Below 420 it is an ordinary event; of the rest,
        // with nothing in the way, 420 to 699 saves, 700 to 819 changes the song, and the smaller
        // ranges above that change the file, load, drop a file or close the window.
        const int r = random.below(1000);
        if (r < 420)
            return everyEvent();
        // The saving mix's events take several steps each.
        singleAction = false;
        // A waiting box is answered for 420 to 849. From 850 on the user does something else in
        // spite of it, which tries the drop, the load and the close with a box up.
        if (KwContainer* box = boxWaiting()) {
            if (r < 850)
                return answerBox(box);
        }
        // With a menu open the routes would do nothing, so an ordinary event is made, which mostly
        // goes to the menu.
        if (screen().getNumContextMenuControls() > 0)
            return everyEvent();
        if (r < 700)
            saveRoute();
        else if (r < 820)
            changeSong();
        else if (r < 870)
            otherProgram();
        else if (r < 930) {
            begin("load");
            later([this] {
                if (!screenFree())
                    return;
                tracker().eventKeyDownBinding_InvokeMainScreen();
                pressNow(shownControl(ContainerMainOptions, ButtonLoad));
            });
        } else if (r < 980)
            dropFile();
        else
            closeWindow();
    }

    // What the saving mix does in a panel, when it does: a name typed into
    // a file panel, the song's file changed meanwhile, or any of a box's
    // answers; under a question over the panel, only the question's
    // answers. False leaves it to the other events.
    bool savingAnswer(KwDialogBase* dialog)
    {
        const int r = random.below(1000);
        // Comes before the look at what kind of panel it is, so the file on disk can change under
        // a file panel and under a question alike.
        if (r < 80) {
            otherProgram();
            return true;
        }
        if (DialogFileSelector* selector = fileSelector(dialog)) {
            if (r >= 600)
                return false;
            // A box of the panel's own covers it. Typing into the hidden panel is something no
            // user could do, so the box is answered, or the user waits if it has no visible
            // button.
            if (!panelShown(selector)) {
                if (KwContainer* question = boxWaiting())
                    answerBox(question);
                else
                    idle();
                return true;
            }
            const std::string name = randomName();
            begin("type \"" + name + "\" in the panel");
            KwListBox* field = selector->getNameField();
            // Without an item in the field the old name's length is unknown, and 30 Backspaces are
            // taken as enough.
            const int length = field->getItem(0) != nullptr ? static_cast<int>(field->getItem(0)->length()) : 30;
            // Looked up as they are taken: what came before may have ended
            // the panel.
            typeName([this] { return inTheBox(DialogFileSelector::FieldName); }, name, length + 2);
            // Pressing Ok may come on top of a Return that already answered the panel; inTheBox
            // then finds another box or none, and pressNow passes over a missing button.
            if (random.chance(500))
                later([this] { pressNow(inTheBox(KwDialogBase::ButtonOkay)); });
            return true;
        }
        // A question is answered in 62 of 100 steps (80 to 699). The others go on to the ordinary
        // events of a panel.
        if (r >= 700)
            return false;
        KwContainer* box = boxWaiting();
        if (box == nullptr)
            return false;
        answerBox(box);
        return true;
    }

    // The saving mix leaves no temporary file of a save behind, nor of a
    // load once nothing waits for it.
    void checkLeftovers()
    {
        // Left out while a box or the chooser waits, since the operation behind it is not over and
        // its temporary file may still be needed.
        if (session.mix != RandomMix::Saving || screen().getModalControl() != nullptr || chooserWaits())
            return;
        // Walks all folders below the working folder with a list of those still to visit, so no
        // depth is assumed.
        std::vector<std::string> folders = {session.workingDirectory};
        while (!folders.empty()) {
            const std::string dir = folders.back();
            folders.pop_back();
            DIR* d = opendir(dir.c_str());
            if (d == nullptr)
                continue;
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                // The 9 characters are the length of ".zt-save-"; what follows differs from save
                // to save.
                if (name.compare(0, 9, ".zt-save-") == 0) {
                    closedir(d);
                    return fail("a save left its temporary file " + dir + "/" + name);
                }
                // The entry's own type is looked at, so a link to a folder is not followed and the
                // walk cannot go in circles.
                if (e->d_type == DT_DIR)
                    folders.push_back(dir + "/" + name);
            }
            closedir(d);
        }
    }

    // --- Panels that wait for an answer -----------------------------------------

    static bool modalLoopStep(KwScreen*, KwDialogBase* dialog, void* context)
    {
        // The hook is a plain function; the context is the `this` that the constructor registered
        // with it.
        return static_cast<RandomUser*>(context)->answer(dialog);
    }

    // One step of the panel's loop: the next queued event, or when none is
    // queued the first of what the user does next; false ends the wait as a
    // failed one.
    bool answer(KwDialogBase* dialog)
    {
        // A new panel starts with fresh counters, also one opened from within another. The draw of
        // 1 to 40 steps is how long this user stays before trying Escape.
        if (dialog != modalDialog) {
            modalDialog = dialog;
            modalSteps = 0;
            modalPatience = random.range(1, 40);
        }
        if (!result.finding.empty())
            return false;
        // Done before the event, so that an Ok taken now works on a folder inside the run's, and
        // once more after it, as the event may have gone elsewhere.
        confine(dialog);
        // Under a question of its own a panel stays as the user saw it when
        // asked: the question's Yes takes its folder and name as they stand.
        DialogFileSelector* selector = fileSelector(dialog);
        // Non-null only when a box of the panel's own covers the file panel. The panel's folder
        // and name are then noted, to be compared after the event.
        const KwControl* question = selector != nullptr && !panelShown(selector) ? screen().getModalControl() : nullptr;
        const std::string asked = question != nullptr ? panelTarget(selector) : "";
        // A new event is made only when the queue is empty. The second click of a double click or
        // the rest of a typed name is delivered first, one piece for each step of the loop.
        if (pending.empty()) {
            inPanel = true;
            const bool more = answerInPanel(dialog);
            inPanel = false;
            if (!more)
                return false;
        }
        // A counter and not a flag, because an event delivered here can open another panel whose
        // loop comes through here too. Above 0 a close of the window is ignored.
        modalDepth++;
        deliverOne();
        modalDepth--;
        // Only while the very same question is still up: once it is answered, the panel may change
        // as it likes. A change under it would let Yes write to another file than the one asked
        // about.
        if (question != nullptr && program && screen().getModalControl() == question && panelTarget(selector) != asked)
            fail("under its question the panel's " + asked + " became " + panelTarget(selector));
        confine(dialog);
        noteNames();
        // A song that ends while a question waits (a pattern played ends
        // too, by F00 or with no rows left, though its pattern mode stays
        // on for the load to see) is no song the load stops.
        if (player().isActive() && !player().isPlaying())
            songPlayedAtLoad = false;
        if (session.verbose && pending.empty())
            std::fprintf(stderr, "      in the panel: playing %d suspended %d \"%s\"\n", player().isPlaying(),
                         player().isSuspended(), captionOf(screen().getModalControl()).c_str());
        return true;
    }

    // What the user does in the panel, queued.
    bool answerInPanel(KwDialogBase* dialog)
    {
        modalSteps++;
        // Past the event or time limit, or after 80 steps in one panel, the user only tries to
        // leave it. Without this a run could stay in a panel for good.
        if (outOfBounds() || modalSteps > 80)
            return giveUp();
        if (session.mix == RandomMix::Saving && savingAnswer(dialog))
            return true;
        DialogFileSelector* selector = fileSelector(dialog);
        // The three choices are tried in turn: pick a file in 15 of 100 steps, then Escape in 3 of
        // 10 once patience has run out, and otherwise an ordinary click, key or wait.
        if (selector != nullptr && !session.files.empty() && random.chance(150)) {
            chooseInPanel(selector);
        } else if (modalSteps > modalPatience && random.chance(300)) {
            begin("escape in the panel");
            sendKey(true, SDLK_ESCAPE, 27);
            sendKey(false, SDLK_ESCAPE, 0);
        } else {
            // Files are not dropped and the window is not closed from here; left clicks are more
            // than half of the events.
            const int r = random.below(1000);
            if (r < 550)
                click(SDL_BUTTON_LEFT, KMOD_NONE);
            else if (r < 600)
                doubleClick();
            else if (r < 650)
                drag();
            else if (r < 880)
                key();
            else if (r < 940)
                type();
            else
                idle();
        }
        return true;
    }

    // The folder and name a panel's Ok takes.
    static std::string panelTarget(DialogFileSelector* selector)
    {
        // The path and the name are simply joined, so the result serves for comparing and for
        // messages.
        const KwString* name = selector->getNameField()->getItem(0);
        return text(selector->getFileList()->getCurrentPathAsString()) + (name != nullptr ? text(*name) : "");
    }

    // Whether the panel is what the screen shows, not hidden under a box of
    // its own (its overwrite question, its refused-name message).
    bool panelShown(DialogFileSelector* selector)
    {
        return screen().getModalControl() == static_cast<KwControl*>(selector->getMessageBoxContainer());
    }

    // The user picks one of the files the run brought, through what the
    // panel shows: Parent up to the folder above the file's, a double click
    // on each folder's row down to it, a click on the file's row (its name
    // comes into the name field; a Save panel that does not list it gets
    // the name typed), then the panel's Ok. Under a question of the panel's
    // own only the question's answers are given.
    void chooseInPanel(DialogFileSelector* selector)
    {
        const std::string file = randomFile();
        if (!panelShown(selector)) {
            if (KwContainer* question = boxWaiting())
                return answerBox(question);
            return idle();
        }
        begin("choose " + file.substr(session.workingDirectory.size() + 1) + " in the panel");
        const KwControl* panel = selector->getMessageBoxContainer();
        // The panel may be gone when its turn comes. Its address is only compared with that of the
        // box now up, and the selector is used only if they match.
        later([this, selector, panel, file] {
            if (screen().getModalControl() == panel)
                walkToFile(selector, panel, file);
        });
        // The place of Ok is worked out now, while the panel stands, and queued as a click on that
        // spot. It comes after the walk whether or not the file was found, and reaches whatever is
        // there by then.
        KwControl* ok = selector->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay);
        if (ok != nullptr) {
            const KwPoint p = pointIn(ok, true);
            button(true, SDL_BUTTON_LEFT, p);
            button(false, SDL_BUTTON_LEFT, p);
        }
    }

    // The clicks and keys of the walk, taken at once: they draw no random
    // numbers, so the run goes on as it would have.
    void walkToFile(DialogFileSelector* selector, const KwControl* panel, const std::string& file)
    {
        KwListBoxFileBrowser* list = selector->getFileList();
        // The slash stays with the folder, as in the list's own path: "/r/work/songs/small.xm"
        // gives "/r/work/songs/" and "small.xm".
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        const std::string name = file.substr(file.rfind('/') + 1);
        KwPoint last(-1, -1);
        auto clickAt = [&](const KwPoint& p) {
            // Apart from the click before in time, so that the two are no
            // double click.
            if (p == last)
                clockNow += KwPlatform::doubleClickMilliseconds + 1;
            clickNow(p);
            last = p;
        };
        // 16 steps bound the walk in case Parent or a double click does not change the folder. It
        // also ends when anything but this panel comes up.
        for (int step = 0; step < 16 && program && screen().getModalControl() == panel; step++) {
            const std::string current = text(list->getCurrentPathAsString());
            if (current == folder)
                break;
            // Where the list's folder is not on the way to the file, one step up is taken: from
            // "/r/work/junk/" to "/r/work/", which begins the wanted path, so the next step goes
            // down from there.
            if (folder.compare(0, current.size(), current) != 0 || current.empty() || current.back() != '/') {
                KwControl* parent = inTheBox(DialogFileSelector::ButtonParent);
                if (parent == nullptr)
                    return;
                clickAt(pointIn(parent, true));
                continue;
            }
            // The next folder on the way: with "/r/work/" reached, the name runs from position 8
            // to the slash at 13 and is "songs".
            const std::string below = folder.substr(current.size(), folder.find('/', current.size()) - current.size());
            const KwPoint row = rowInView(list, below, true);
            if (row.x < 0)
                return;
            // Two clicks on one point with no time between them make the double click that opens
            // the folder. clickAt first makes sure that the pair is not taken together with an
            // earlier click there.
            clickAt(row);
            clickNow(row);
        }
        // The walk can end early for several reasons. Only in the file's own folder does a row
        // with its name mean that file.
        if (!program || screen().getModalControl() != panel || text(list->getCurrentPathAsString()) != folder)
            return;
        const KwPoint row = rowInView(list, name, false);
        if (row.x >= 0) {
            clickAt(row);
            return;
        }
        KwListBox* field = selector->getNameField();
        // Only a field that can be seen takes a typed name; a panel without one is left as it is,
        // and the queued Ok follows.
        if (!field->isVisible() || inTheBox(DialogFileSelector::FieldName) == nullptr)
            return;
        // Not listed (another format's file): in a Save panel its name typed.
        const int old = field->getItem(0) != nullptr ? static_cast<int>(field->getItem(0)->length()) : 30;
        clickAt(pointIn(field, true));
        // The whole typing is gathered first, with whether Shift goes along: End, two Backspaces
        // more than the old name is long, the new name, Return.
        std::vector<std::pair<const Key*, bool>> strokes = {{keyOf(SDLK_END), false}};
        for (int i = 0; i < old + 2; i++)
            strokes.push_back({keyOf(SDLK_BACKSPACE), false});
        for (char ch : name)
            for (const Key& k : keys)
                if (k.plain == static_cast<Uint16>(ch) || k.shifted == static_cast<Uint16>(ch)) {
                    strokes.push_back({&k, k.plain != static_cast<Uint16>(ch)});
                    break;
                }
        strokes.push_back({keyOf(SDLK_RETURN), false});
        for (const auto& stroke : strokes) {
            // Looked at before each key, since one of them may end the panel and the rest would
            // then be typed into the program behind it. A key missing from the table also ends the
            // typing.
            if (!program || screen().getModalControl() != panel || stroke.first == nullptr)
                return;
            pressKeyNow(*stroke.first, stroke.second);
        }
    }

    const Key* keyOf(SDLKey symbol) const
    {
        for (const Key& k : keys)
            if (k.symbol == symbol)
                return &k;
        return nullptr;
    }

    // A key pressed and let go at once (with Shift held around it).
    void pressKeyNow(const Key& k, bool shifted)
    {
        // Shift is only set in SDL's modifier state, without a key event of its own, and what was
        // set before is put back at the end, because deliverOne is still in the middle of its own
        // event here.
        const SDLMod before = SDL_GetModState();
        SDL_Event e;
        for (int i = 0; i < 2; i++) {
            std::memset(&e, 0, sizeof e);
            const bool down = i == 0;
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k.symbol;
            e.key.keysym.mod = shifted ? KMOD_LSHIFT : KMOD_NONE;
            e.key.keysym.unicode = down ? (shifted ? k.shifted : k.plain) : 0;
            SDL_SetModState(shifted ? KMOD_LSHIFT : KMOD_NONE);
            deliverSdl(e);
            if (!program)
                return;
        }
        SDL_SetModState(before);
    }

    // Where the row of the entry named `name` is, scrolled into view by the
    // wheel over the list; (-1, -1) when the list does not show it.
    KwPoint rowInView(KwListBoxFileBrowser* list, const std::string& name, bool folder)
    {
        kw_int32 index = -1;
        // Name and kind both have to match: the run's files include a folder called folder.xm,
        // which must not be taken for a song.
        for (kw_int32 i = 0; i < list->getNumItems() && index < 0; i++) {
            const KwPathEntry* entry = list->getPathEntry(i);
            if (entry != nullptr && entry->isDirectory() == folder && text(entry->getName()) == name)
                index = i;
        }
        if (index < 0 || !list->isVisible())
            return KwPoint(-1, -1);
        const KwPoint centre = pointIn(list, true);
        // Each turn moves the view by one wheel step towards the row; the bound keeps a list that
        // never gets there from holding the run.
        for (int turns = 0; turns < 256; turns++) {
            const kw_int32 first = list->getFirstVisibleRow();
            if (index >= first && index < first + list->getNumVisibleItems())
                break;
            for (bool down : {true, false}) {
                SDL_Event e;
                std::memset(&e, 0, sizeof e);
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                // Button 4 scrolls up to a row above the view, 5 down to one below it.
                e.button.button = static_cast<Uint8>(index < first ? 4 : 5);
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = static_cast<Uint16>(centre.x);
                e.button.y = static_cast<Uint16>(centre.y);
                deliverSdl(e);
            }
            // The list did not move, so more turns would not help; the row counts as not shown.
            if (list->getFirstVisibleRow() == first)
                return KwPoint(-1, -1);
        }
        // Checked again because the loop also ends when its turns are used up.
        const kw_int32 shown = index - list->getFirstVisibleRow();
        if (shown < 0 || shown >= list->getNumVisibleItems())
            return KwPoint(-1, -1);
        const kw_int32 h = list->getItemHeight();
        // The middle of the row: the third row below the top one, 10 high, is at 2 + 30 + 5 = 37
        // below the list's top.
        return KwPoint(list->getLocation().x + 20, list->getLocation().y + 2 + h * shown + h / 2);
    }

    // The run is over, or the user tired of the panel: it is answered with
    // its Cancel or No (Escape where it has neither), as the user would,
    // not left as a failed wait would leave it; these presses are not the
    // run's events.
    bool giveUp()
    {
        // The step count goes on rising while the panel is being left, so there are several tries
        // at an answer. Past step 90 the wait is ended as a failed one.
        if (modalSteps > 90)
            return false;
        note("the panel is given up");
        KwControl* modal = screen().getModalControl();
        KwControl* answer = nullptr;
        if (modal != nullptr && modal->isContainer()) {
            KwContainer* box = static_cast<KwContainer*>(modal);
            // Cancel is looked for before No, since No may let the operation go on where Cancel
            // stops it.
            for (kw_int32 id : {KwDialogBase::ButtonCancel, KwDialogBase::ButtonNo}) {
                KwControl* c = box->getControlByID(id);
                if (c != nullptr && c->isVisible()) {
                    answer = c;
                    break;
                }
            }
        }
        if (answer != nullptr) {
            const KwPoint p = pointIn(answer, true);
            button(true, SDL_BUTTON_LEFT, p);
            button(false, SDL_BUTTON_LEFT, p);
        } else {
            sendKey(true, SDLK_ESCAPE, 27);
            sendKey(false, SDLK_ESCAPE, 0);
        }
        return true;
    }

    static DialogFileSelector* fileSelector(KwDialogBase* dialog)
    {
        // There is no type to ask, so a file panel is told by having both its name field and its
        // file list; the cast relies on no other dialog using both of these IDs.
        KwMessageBoxContainer* box = dialog != nullptr ? dialog->getMessageBoxContainer() : nullptr;
        if (box == nullptr || box->getControlByID(DialogFileSelector::FieldName) == nullptr ||
            box->getControlByID(DialogFileSelector::ListFiles) == nullptr)
            return nullptr;
        return static_cast<DialogFileSelector*>(dialog);
    }

    // The file panels and the disk menu never stay outside the run's folder,
    // nor the working directory they make current.
    void confine(KwDialogBase* dialog)
    {
        // Only what no question covers is moved: a question's Yes takes the
        // folder as it stands then, which the user saw when asked.
        const std::string home = session.workingDirectory + "/";
        if (DialogFileSelector* selector = fileSelector(dialog)) {
            if (panelShown(selector) && !inside(text(selector->getFileList()->getCurrentPathAsString()), session.folder))
                selector->gotoPath(KwString(home.c_str()));
        }
        // The disk menu's folder is moved back only when no box is up at all, whoever the box
        // belongs to.
        if (program && tracker().sectionDiskMenu != nullptr && screen().getModalControl() == nullptr &&
            !inside(text(tracker().sectionDiskMenu->getCurrentPath()), session.folder))
            tracker().sectionDiskMenu->setCurrentPath(KwString(home.c_str()), true);
        char cwd[4096];
        // getcwd also fails when the current folder was removed; both cases lead back to the
        // working folder.
        if (getcwd(cwd, sizeof cwd) == nullptr || !inside(cwd, session.folder)) {
            if (chdir(session.workingDirectory.c_str()) != 0)
                fail("the run's folder cannot be entered");
        }
    }

    // The names that a save takes as the user typed them, with no extension
    // of its format made sure of (the disk menu's and the recorder's), for
    // the check that nothing was written outside the run's folder.
    void noteNames()
    {
        if (namesFd < 0 || !program)
            return;
        for (const std::string& path : {text(tracker().sectionDiskMenu->getCurrentFilename()),
                                        text(tracker().sectionHDRecorder->getCurrentFileName())}) {
            // The part behind the last slash. Without a slash rfind gives npos, and npos + 1 is 0,
            // so the whole text is taken.
            const std::string name = path.substr(path.rfind('/') + 1);
            // Each name is written once for the session; insert both asks whether it is new and
            // remembers it.
            if (name.empty() || !namesNoted.insert(name).second)
                continue;
            // One line for each name, written at once, so the names outlive a run that dies. The
            // parent process reads them back line by line.
            const std::string line = name + "\n";
            if (write(namesFd, line.data(), line.size()) < 0)
                return;
        }
    }

    // A box's caption and first line, for the verbose run.
    static std::string captionOf(KwControl* modal)
    {
        std::string caption;
        if (modal != nullptr && modal->isContainer()) {
            // Any other kind of modal container has no caption to read and gives an empty text.
            KwMessageBoxContainer* box = dynamic_cast<KwMessageBoxContainer*>(modal);
            if (box != nullptr) {
                caption = text(box->getCaption());
                KwControl* line = box->getControlByID(1);
                if (line != nullptr && dynamic_cast<KwStaticText*>(line) != nullptr)
                    caption += ": " + text(static_cast<KwStaticText*>(line)->getText());
            }
        }
        return caption;
    }

    // --- After every event -------------------------------------------------------

    void afterEvent()
    {
        if (program && program->device.shutDownRequested) {
            // The platform's loop asks the application once the screen
            // asked to shut down.
            program->device.shutDownRequested = false;
            exitSDLEventLoop(false);
            if (KwPlatform::state().done)
                restart();
        }
        // The checks below need a program, so one is started if the event left none.
        if (!program)
            start();
        takeAudio();
        // Forgotten after the event, so a later panel gets fresh counters even if it is created at
        // the same address.
        modalDialog = nullptr;
        confine(nullptr);
        noteNames();
        if (session.verbose) {
            KwControl* modal = screen().getModalControl();
            const std::string caption = captionOf(modal);
            const TXMPattern* shownPattern = tracker().getPatternEditor()->getPattern();
            unsigned sum = 0;
            // A sum over the cells of all patterns, for the verbose output: comparing two lines
            // shows the event in which some cell changed, whatever pattern was on screen.
            for (int p = 0; p < document().getModule()->header.patnum; p++) {
                const TXMPattern& pat = document().getModule()->phead[p];
                if (pat.patdata != nullptr)
                    for (zp_uint32 i = 0; i < static_cast<zp_uint32>(pat.rows) * pat.channum * pat.getCellSize(); i++)
                        sum = sum * 31 + pat.patdata[i];
            }
            std::fprintf(stderr,
                         "      playing %d pattern %d suspended %d modal %d \"%s\" undo %d/%d shows %ld cells %08x\n",
                         player().isPlaying(), player().isPlayingPattern(), player().isSuspended(), modal != nullptr,
                         caption.c_str(), tracker().getPatternEditor()->canUndo(),
                         tracker().getSampleEditor()->canUndo(),
                         shownPattern != nullptr ? static_cast<long>(shownPattern - document().getModule()->phead) : -1L,
                         sum);
        }
        if (result.finding.empty())
            check();
    }

    // --- The checks ------------------------------------------------------------

    void check()
    {
        // The selection comes first because the later checks use the selected instrument and
        // sample as indices without testing them again. Each one runs only if those before it
        // found nothing.
        checkSelection();
        if (result.finding.empty())
            checkSamplesSection();
        if (result.finding.empty())
            checkInstrumentsSection();
        if (result.finding.empty())
            checkPlayer();
        if (result.finding.empty())
            checkUndoSteps();
        if (result.finding.empty())
            checkLeftovers();
    }

    // The selected instrument and sample exist, and every view agrees on them.
    void checkSelection()
    {
        Tracker& t = tracker();
        ModuleEditor& doc = document();
        const kw_int32 instruments = doc.getModule()->header.insnum;
        const kw_int32 selected = t.listBoxInstruments->getSelectedIndex();
        const kw_int32 slot = t.listBoxSamples->getSelectedIndex();
        if (instruments < 1)
            return fail("the song has no instrument");
        // Compared before any row is read, as the name loop below goes by the song's count and
        // takes it that the list has as many rows.
        if (t.listBoxInstruments->getNumItems() != instruments)
            return fail("the instrument list shows " + std::to_string(t.listBoxInstruments->getNumItems()) +
                        " instruments of " + std::to_string(instruments));
        if (selected < 0 || selected >= instruments)
            return fail("the selected instrument " + std::to_string(selected + 1) + " does not exist");
        if (slot < 0 || slot >= ModuleEditor::SlotsPerInstrument || t.listBoxSamples->getNumItems() != 16)
            return fail("the selected sample " + std::to_string(slot) + " does not exist");
        if (doc.currentInstrumentIndex != selected)
            return fail("the document's instrument " + std::to_string(doc.currentInstrumentIndex + 1) +
                        " is not the list's " + std::to_string(selected + 1));
        if (doc.currentSampleIndex != slot)
            return fail("the document's sample " + std::to_string(doc.currentSampleIndex) + " is not the list's " +
                        std::to_string(slot));
        // The pattern editor counts instruments from 1 and the list from 0, so the first row
        // belongs to instrument 1.
        const kw_int32 patternInstrument = t.getPatternEditor()->getCurrentInstrument();
        if (patternInstrument != selected + 1)
            return fail("the pattern editor writes instrument " + std::to_string(patternInstrument) +
                        " while the list shows " + std::to_string(selected + 1));
        // A row being edited holds what is typed so far, which the song gets only when the editing
        // ends.
        if (!t.listBoxInstruments->isEditing()) {
            for (kw_int32 i = 0; i < instruments; i++) {
                // All zeros and longer than the 22 characters asked for, so the text ends even
                // when the name fills its field.
                char name[32] = {};
                doc.getInstrumentName(i, name, 22);
                if (shownName(text(*t.listBoxInstruments->getItem(i))) != shownName(name))
                    return fail("the instrument list shows \"" + text(*t.listBoxInstruments->getItem(i)) +
                                "\" for instrument " + std::to_string(i + 1) + " \"" + name + "\"");
            }
        }
        if (!t.listBoxSamples->isEditing()) {
            for (kw_int32 i = 0; i < ModuleEditor::SlotsPerInstrument; i++) {
                char name[32] = {};
                doc.getSampleName(selected, i, name, 22);
                if (shownName(text(*t.listBoxSamples->getItem(i))) != shownName(name))
                    return fail("the sample list shows \"" + text(*t.listBoxSamples->getItem(i)) + "\" for sample " +
                                std::to_string(i) + " \"" + name + "\"");
            }
        }
        const zp_sint32 pattern = doc.currentPatternIndex;
        // The same pattern has to be the same object: a copy with equal cells would take the edits
        // in place of the song. The range is tested first because the number is used as an index.
        if (pattern < 0 || pattern > 255 || t.getPatternEditor()->getPattern() != &doc.getModule()->phead[pattern])
            return fail("the pattern editor shows another pattern than the document's " + std::to_string(pattern));
    }

    // The list gives a slot within the instrument; usedSamples turns it into the sample's number
    // in the whole module. The selection has to be valid, which checkSelection has seen to.
    TXMSample* currentSample()
    {
        ModuleEditor& doc = document();
        ModuleEditor::EditorInstrument* info = doc.getInstrumentInfo(tracker().listBoxInstruments->getSelectedIndex());
        if (info == nullptr)
            return nullptr;
        return &doc.getModule()->smp[info->usedSamples[tracker().listBoxSamples->getSelectedIndex()]];
    }

    // The tracker's own message box in front. The section checks wait until it is answered, as the
    // sections may be brought up to date only then.
    bool boxUp()
    {
        return tracker().messageBoxContainer != nullptr &&
               screen().getModalControl() == static_cast<KwControl*>(tracker().messageBoxContainer);
    }

    void checkSamplesSection()
    {
        SectionSamples* section = tracker().sectionSamples;
        if (section == nullptr || !section->isVisible() || boxUp())
            return;
        SampleEditor* editor = tracker().getSampleEditor();
        TXMSample* sample = currentSample();
        // Compared by address, since an editor on a sample with equal contents would still edit
        // the wrong one.
        if (editor->getSample() != sample)
            return fail("the sample editor holds another sample than the selected one");
        KwContainer* c = section->getSectionContainer();
        auto shown = [&](kw_int32 id) { return text(static_cast<KwStaticText*>(c->getControlByID(id))->getText()); };
        // Formatted by the section itself, so the comparison holds whichever way it writes its
        // numbers.
        const std::string length = text(section->offsetText(sample->samplen));
        if (shown(SectionSamples::TextLength) != length)
            return fail("the samples section shows length " + shown(SectionSamples::TextLength) + " for " + length);
        const kw_int32 depth = static_cast<KwRadioGroup*>(c->getControlByID(SectionSamples::RadioBitDepth))->getChoice();
        // Choice 0 is 8-bit, choice 1 is 16-bit.
        if (depth != (editor->is16Bit() ? 1 : 0))
            return fail("the samples section shows the other bit depth");
        const kw_int32 loop = static_cast<KwRadioGroup*>(c->getControlByID(SectionSamples::RadioLoopType))->getChoice();
        // The low two bits are the loop type, with other flags above them: a type of 0x12, 16-bit
        // with a loop both ways, gives 2.
        if (loop != (editor->getLoopType() & 3))
            return fail("the samples section shows loop type " + std::to_string(loop) + " for " +
                        std::to_string(editor->getLoopType() & 3));
        // The same two fields can show the selected range instead, and then they say nothing about
        // the loop.
        if (!section->isShowingRangeOffsets()) {
            const std::string start = text(section->offsetText(static_cast<kw_uint32>(editor->getRepeatStart())));
            const std::string span = text(section->offsetText(static_cast<kw_uint32>(editor->getRepeatLength())));
            if (shown(SectionSamples::TextRepeat) != start || shown(SectionSamples::TextReplen) != span)
                return fail("the samples section shows the loop " + shown(SectionSamples::TextRepeat) + "/" +
                            shown(SectionSamples::TextReplen) + " for " + start + "/" + span);
        }
        const bool undoShown = static_cast<KwButton*>(c->getControlByID(SectionSamples::ButtonUndo))->isClickable();
        if (undoShown != editor->canUndo())
            return fail(std::string("the samples section's Undo is ") + (undoShown ? "on" : "off") +
                        " while the editor " + (editor->canUndo() ? "can" : "cannot") + " undo");
    }

    void checkInstrumentsSection()
    {
        SectionInstruments* section = tracker().sectionInstruments;
        if (section == nullptr || !section->isVisible() || boxUp())
            return;
        ModuleEditor& doc = document();
        const kw_int32 instrument = tracker().listBoxInstruments->getSelectedIndex();
        const kw_int32 slot = tracker().listBoxSamples->getSelectedIndex();
        KwContainer* c = section->getSectionContainer();
        auto shown = [&](kw_int32 id) { return text(static_cast<KwStaticText*>(c->getControlByID(id))->getText()); };
        const kw_int32 kind = section->getCurrentEnvelopeType();
        const zp_sint32 index = doc.getEnvelopeIndex(instrument, slot, kind);
        // A negative index means there is no envelope for this selection; the editor then has to
        // hold none either.
        TEnvelope* envelope = index < 0 ? nullptr : doc.getModule()->getEnvelope(kind, static_cast<zp_uint32>(index));
        EnvelopeEditor* editor = tracker().getEnvelopeEditor();
        if (editor->getEnvelope() != envelope)
            return fail("the envelope editor holds another envelope than the selected instrument's");
        const bool on = static_cast<KwCheckBox*>(c->getControlByID(SectionInstruments::CheckBoxEnvelope))->isChecked();
        // Bit 0 of the type turns the envelope on. Without an envelope the box has to be clear.
        if (on != (envelope != nullptr && (envelope->type & 1) != 0))
            return fail(std::string("the envelope's \"On\" is ") + (on ? "ticked" : "clear") + " for an envelope " +
                        (on ? "that is off" : "that is on"));
        TXMSample* sample = currentSample();
        if (tracker().getSampleEditor()->getSample() != sample)
            return fail("the instruments section shows another sample than the selected one");
        // The volume is kept as 0 to 255 and shown as 0 to 64, rounded down: 255 gives 64, shown
        // as "40", and 128 gives 32, shown as "20".
        const std::string volume = hex(sample->vol * 64 / 255, 2);
        if (shown(SectionInstruments::TextVolume) != volume)
            return fail("the instruments section shows volume " + shown(SectionInstruments::TextVolume) + " for " +
                        volume);
        ModuleEditor::EditorInstrument* info = doc.getInstrumentInfo(instrument);
        const kw_uint32 fadeout = info->fadeout;
        // From FadeoutCut on the section shows the word and not the number; below it, three
        // hexadecimal digits.
        const std::string fade = fadeout < static_cast<kw_uint32>(SectionInstruments::FadeoutCut)
                                     ? hex(static_cast<kw_int32>(fadeout), 3)
                                     : std::string("cut");
        if (shown(SectionInstruments::TextFadeout) != fade)
            return fail("the instruments section shows fade-out " + shown(SectionInstruments::TextFadeout) + " for " +
                        fade);
    }

    bool chooserWaits()
    {
        // The cast gives null both for another dialog and for none, so the second half is reached
        // only with a chooser.
        return dynamic_cast<DialogChannelSelector*>(tracker().dialog) != nullptr && tracker().dialog->isShown();
    }

    // A load of any kind lets a playing song go on (a song loaded plays its
    // own) once the channel chooser no longer waits; the song played when
    // the load's event began and still when the load began (a question
    // first may take a while, in which a song can end).
    void checkPlayer()
    {
        if (chooserWaits())
            return;
        // A load suspends the player while the chooser waits; with no chooser waiting, nothing
        // would ever let the song go on.
        if (player().isSuspended())
            return fail("the player stays suspended with nothing waiting for an answer");
        if (singleAction && songPlayedAtLoad && tracker().loadWasPlaying && !player().isPlaying())
            fail("the song stopped for good after a file was loaded while it played");
    }

    // --- Undo steps --------------------------------------------------------------

    // The state an undo stack says its object is in: the snapshot after the
    // current step. Null when the stack holds nothing.
    template<class Entry>
    static const Entry* stateOf(const KwUndoStack<Entry>* stack)
    {
        // With topIndex 2 and curIndex 1 the entry is stack[2], the state the object was left in.
        // With curIndex 2 there is nothing behind it and the answer is null.
        if (stack == nullptr || stack->curIndex + 1 > stack->topIndex || stack->curIndex + 1 < 0)
            return nullptr;
        return stack->stack[stack->curIndex + 1];
    }

    static bool samePattern(const PatternUndoStackEntry& step, const TXMPattern& pattern)
    {
        // The pattern is put into an entry of its own first, so both sides are compared in the
        // form the stack keeps.
        const PatternUndoStackEntry now(pattern, 0, 0, 0, nullptr);
        const TXMPattern& a = step.getPattern();
        const TXMPattern& b = now.getPattern();
        // The sizes come first, so the bytes are compared only when both sides have the same
        // number, and not at all for none.
        return a.rows == b.rows && a.channum == b.channum && a.effnum == b.effnum && a.len == b.len &&
               (a.len == 0 || std::memcmp(a.patdata, b.patdata, a.len) == 0);
    }

    static std::string difference(const PatternUndoStackEntry& step, const TXMPattern& pattern)
    {
        const PatternUndoStackEntry now(pattern, 0, 0, 0, nullptr);
        const TXMPattern& a = step.getPattern();
        const TXMPattern& b = now.getPattern();
        std::ostringstream d;
        d << "step: " << a.rows << " rows, " << int(a.channum) << " channels, " << int(a.effnum) << " effects, "
          << a.len << " bytes; now: " << b.rows << ", " << int(b.channum) << ", " << int(b.effnum) << ", " << b.len;
        return d.str();
    }

    static std::string difference(const KwUndoStack<SampleUndoStackEntry>& stack, const TXMSample& sample)
    {
        // Needs a stack with a current state; the caller has already found one to disagree with.
        const SampleUndoStackEntry& step = *stateOf(&stack);
        const SampleUndoStackEntry now(sample, 0, 0, nullptr);
        std::ostringstream d;
        d << "steps " << stack.curIndex << "/" << stack.topIndex << "; step: " << step.getSampLen() << " frames, type "
          << int(step.getType()) << ", sum " << step.getCheckSum() << "; now: " << now.getSampLen() << ", "
          << int(now.getType()) << ", " << now.getCheckSum();
        return d.str();
    }

    // The sample's own values, whatever loop guard stands in the data.
    static bool sameSample(const SampleUndoStackEntry& step, const TXMSample& sample)
    {
        // Length and the 16-bit flag (0x10) have to match. The loop bits are left out, since only
        // the data are compared here.
        if (step.getSampLen() != sample.samplen || (step.getType() & 0x10) != (sample.type & 0x10))
            return false;
        // With a buffer missing there are no values to read: the two agree if both are missing or
        // the sample has no frames.
        if (step.getBuffer() == nullptr || sample.sample == nullptr)
            return step.getBuffer() == sample.sample || step.getSampLen() == 0;
        // The step's buffer is lent to a temporary sample, so getSampleValue reads both sides in
        // the same way. It is only read from, which is why the const may be cast away.
        TXMSample held = TXMSample();
        held.samplen = step.getSampLen();
        held.type = step.getType();
        held.sample = const_cast<zp_ubyte*>(step.getBuffer());
        for (zp_uint32 i = 0; i < sample.samplen; i++)
            if (held.getSampleValue(i) != sample.getSampleValue(i))
                return false;
        return true;
    }

    // Every undo step is one that applies to what its object holds now: a
    // step taken of another song's data (or of data something else replaced)
    // would put that data back. Live recording writes without steps by
    // design, so patterns the song played over are left out until their
    // steps agree again.
    void checkUndoSteps()
    {
        XModule* module = document().getModule();
        PatternEditor* patterns = tracker().getPatternEditor();
        // Any pattern may have been recorded into while the song played, so all 256 are excused
        // until each is seen to agree with its steps again.
        if (playedBefore || player().isPlaying())
            recordedPatterns.assign(256, true);
        auto patternChecked = [&](const TXMPattern* key, const KwUndoStack<PatternUndoStackEntry>* stack) {
            const PatternUndoStackEntry* state = stateOf(stack);
            if (state == nullptr || key == nullptr || key->patdata == nullptr)
                return true;
            // The distance from the first pattern is its number. One outside the table is never
            // excused.
            const long index = key - module->phead;
            if (samePattern(*state, *key)) {
                if (index >= 0 && index < static_cast<long>(recordedPatterns.size()))
                    recordedPatterns[static_cast<size_t>(index)] = false;
                return true;
            }
            // Reached only when step and pattern differ: that passes for a pattern still excused
            // and is a finding for any other.
            return index >= 0 && index < static_cast<long>(recordedPatterns.size()) &&
                   recordedPatterns[static_cast<size_t>(index)];
        };
        // First the stack of the pattern on screen, which the editor holds itself, then the ones
        // filed for patterns edited earlier.
        if (!patternChecked(patterns->getPattern(), patterns->getUndoStack()))
            return fail("the pattern editor's undo step for pattern " +
                        std::to_string(patterns->getPattern() - module->phead) +
                        " would put back cells it no longer holds (" +
                        difference(*stateOf(patterns->getUndoStack()), *patterns->getPattern()) + ")");
        const UndoHistory<TXMPattern*, PatternUndoStackEntry>* patternHistory = patterns->getUndoHistory();
        for (kw_int32 i = 0; i < patternHistory->getNumEntries(); i++) {
            const auto& e = patternHistory->getEntry(i);
            if (!patternChecked(e.key, e.undoStack))
                return fail("the undo steps kept for pattern " + std::to_string(e.key - module->phead) +
                            " would put back cells it no longer holds (" + difference(*stateOf(e.undoStack), *e.key) +
                            ")");
        }

        SampleEditor* samples = tracker().getSampleEditor();
        // With undo switched off the sample editor has no steps to compare.
        if (samples->isUndoStackEnabled()) {
            const SampleUndoStackEntry* state = stateOf(samples->getUndoStack());
            if (state != nullptr && samples->getSample() != nullptr && !sameSample(*state, *samples->getSample()))
                return fail("the sample editor's undo step for sample " +
                            std::to_string(samples->getSample() - module->smp) +
                            " would put back data it no longer holds (" +
                            difference(*samples->getUndoStack(), *samples->getSample()) + ")");
            const UndoHistory<TXMSample*, SampleUndoStackEntry>* history = samples->getUndoHistory();
            // The sample editor may have no history at all, unlike the other two, so null ends the
            // loop before its first round.
            for (kw_int32 i = 0; history != nullptr && i < history->getNumEntries(); i++) {
                const auto& e = history->getEntry(i);
                const SampleUndoStackEntry* kept = stateOf(e.undoStack);
                if (kept != nullptr && e.key != nullptr && !sameSample(*kept, *e.key))
                    return fail("the undo steps kept for sample " + std::to_string(e.key - module->smp) +
                                " would put back data it no longer holds");
            }
        }

        EnvelopeEditor* envelopes = tracker().getEnvelopeEditor();
        const EnvelopeUndoStackEntry* state = stateOf(envelopes->getUndoStack());
        // The envelope as it is now is wrapped in an entry, and the entries are compared.
        if (state != nullptr && envelopes->getEnvelope() != nullptr &&
            !(*state == EnvelopeUndoStackEntry(*envelopes->getEnvelope(), nullptr)))
            return fail("the envelope editor's undo step would put back points the envelope no longer holds");
        const UndoHistory<EnvelopeEditor::EnvelopeRef, EnvelopeUndoStackEntry>* history = envelopes->getUndoHistory();
        for (kw_int32 i = 0; i < history->getNumEntries(); i++) {
            const auto& e = history->getEntry(i);
            const EnvelopeUndoStackEntry* kept = stateOf(e.undoStack);
            // The key names an envelope by its list and index, so it is looked up afresh and null
            // when the module has none there. Such steps are passed over, as there is nothing to
            // compare them with.
            const TEnvelope* envelope =
                e.key.isNone() ? nullptr : e.key.module->getEnvelope(e.key.list, static_cast<zp_uint32>(e.key.index));
            if (kept != nullptr && envelope != nullptr && !(*kept == EnvelopeUndoStackEntry(*envelope, nullptr)))
                return fail("the undo steps kept for an envelope would put back points it no longer holds");
        }
    }

    // Right after another song replaced the document, nothing can be undone.
    void checkNoUndoSteps()
    {
        PatternEditor* patterns = tracker().getPatternEditor();
        SampleEditor* samples = tracker().getSampleEditor();
        EnvelopeEditor* envelopes = tracker().getEnvelopeEditor();
        // Undo, redo and the filed steps of all three editors have to be gone: a step left over
        // would write the old song's data into the new one. The first leftover is reported.
        if (patterns->canUndo() || patterns->canRedo() || patterns->getUndoHistory()->getNumEntries() != 0)
            fail("pattern undo steps of the song before are left after a song was loaded");
        else if (samples->canUndo() || samples->canRedo() ||
                 (samples->getUndoHistory() != nullptr && samples->getUndoHistory()->getNumEntries() != 0))
            fail("sample undo steps of the song before are left after a song was loaded");
        else if (envelopes->canUndo() || envelopes->canRedo() || envelopes->getUndoHistory()->getNumEntries() != 0)
            fail("envelope undo steps of the song before are left after a song was loaded");
    }

    // A reference, so the caller's session has to outlive the user.
    const RandomSession& session;
    Random random;
    std::vector<Key> keys;
    std::chrono::steady_clock::time_point started;
    // Filled as the run goes; a finding that is not empty is also the sign for all loops to stop.
    RandomSessionResult result;
    // Empty before the first start and between end() and start(), which is why code after a
    // delivered event tests it.
    std::unique_ptr<TrackerRig> program;
    // The bytes of the configuration file, carried from one program to the next as a disk would.
    std::string configuration;
    std::vector<zp_sword> out;
    // Whether the program has its mixer started; the device itself stays stopped, and mixTick
    // stands in for it.
    bool audioRunning = false;
    // -1 for none, in which case note() writes no journal.
    int journalFd = -1;
    int namesFd = -1;
    // The names already written to the names file, kept over restarts.
    std::set<std::string> namesNoted;
    // The text of the event under way, for the finding.
    std::string lastEvent;

    // As the user makes the events: the buttons held and the modifiers.
    bool leftHeld = false, rightHeld = false;
    // What the user holds as of the last thing queued; each queued event keeps its own copy.
    SDLMod modifiers = KMOD_NONE;
    // Keys pressed and not yet released, three at most. A restart forgets them without a release.
    std::vector<Key> heldKeys;
    // The queue, and the time that passes before what is queued next.
    std::deque<Queued> pending;
    // Milliseconds that the next queued event will take over as its delay.
    int pendingDelay = 0;
    // As the platform has taken them: where the pointer is, the buttons down
    // and the ticks since the last press or release.
    KwPoint deliveredPointer;
    bool leftDown = false, rightDown = false;
    int heldTicks = 0;
    // How many panel loops are delivering an event right now, one inside the other; 0 means the
    // program's own loop.
    int modalDepth = 0;

    // The panel the two counters belong to. It is only compared, never followed, so it may outlive
    // the panel.
    KwDialogBase* modalDialog = nullptr;
    int modalSteps = 0;
    int modalPatience = 0;

    // One flag for each pattern: true while its cells may hold recorded notes that no undo step
    // knows of.
    std::vector<bool> recordedPatterns = std::vector<bool>(256, false);
    // Whether the song played as the round began; a song stopped by the event still counts for
    // recording.
    bool playedBefore = false;
    // Whether a load in this event has a playing song to let go on. It is cleared when the song
    // ends or the user takes over while a panel or the chooser waits.
    bool songPlayedAtLoad = false;
    // The event ends with its one action, so a song that is silent afterwards was not stopped by a
    // later part of the same event.
    bool singleAction = false;
    // Set while an event is made up for a panel, so that key() leaves singleAction to the event
    // that opened it.
    bool inPanel = false;
};

} // namespace

// The user is destroyed only after its result is taken, and it gives back the platform state on
// the way out, so sessions may follow one another in a process.
RandomSessionResult runRandomSession(const RandomSession& session)
{
    RandomUser user(session);
    return user.run();
}

// Reads the ring back as lines in the order of the events. It needs nothing from the run but the
// file, so the parent can call it after the run died; a missing file gives an empty list.
std::vector<std::string> readJournal(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<long, std::string>> records;
    // Steps by whole records; a last one that was not written in full is left out.
    for (size_t at = 0; at + journalRecord <= bytes.size(); at += journalRecord) {
        std::string r = bytes.substr(at, journalRecord);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\n'))
            r.pop_back();
        // Ten digits and a blank stand before the text, 11 characters in all; a record without
        // more than that says nothing.
        if (r.size() > 11)
            records.push_back({std::atol(r.substr(0, 10).c_str()), r.substr(11)});
    }
    // The slots are not in order once the ring has gone round: after event 70 the file begins with
    // 64 to 70 and goes on with 7 to 63. Sorting by number puts 7 first again.
    std::sort(records.begin(), records.end());
    std::vector<std::string> lines;
    for (const auto& r : records)
        lines.push_back("event " + std::to_string(r.first) + ": " + r.second);
    return lines;
}

} // namespace zt_test
