// The listener of the on-screen input panels and pianos. Every key it is
// given becomes the key events a physical keyboard would make, raised on the
// screen, so that they pass the shortcut processing and reach the focused
// control as real keys do. It keeps the sticky "Cap" and "Sh" toggles and
// labels the extended panel for the shifted state.
#pragma once

#include "core/KwEvent.h"
#include "core/KwTypes.h"

class Tracker;

class InputControlListener : public EventListenerInterface
{
public:
    explicit InputControlListener(Tracker& tracker);
    virtual ~InputControlListener() {}

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    // Raises one key event with the payload {vk, scan code, character}.
    void sendKey(EEventDescriptor id, kw_uint16 vk, kw_uint16 scancode, kw_uint16 character);
    // Presses (or, with bit 16 set, releases) the note key of the note's
    // semitone with the pattern editor's octave and the record logic's key
    // volume set to the note's for exactly this key.
    void sendNote(kw_int32 note, kw_int32 volume = -1);
    // The one-shot "Sh" toggle goes after a typed key.
    void handleModifiers();
    // Labels the extended panel's keys with what they would type now.
    void refreshSIP();

    bool isShifted() const { return capsLockToggle || shiftToggle || thirdToggle; }
    bool getCapsLockToggle() const { return capsLockToggle; }
    bool getShiftToggle() const { return shiftToggle; }

    // What a typed key sends: virtual key, scan code, plain and shifted
    // character. False for an id that types nothing.
    struct TypedKey
    {
        kw_uint16 vk;
        kw_uint16 scanCode;
        kw_uint16 plain;
        kw_uint16 shifted;
    };
    static bool getTypedKey(kw_int32 id, TypedKey& key);

    static const kw_uint16 scanCodesNumbers[10];
    static const char shiftNumbers[10];
    static const kw_uint16 scanCodesLetters[26];
    static const kw_uint16 noteKeys[12];
    static const kw_uint16 noteKeyScancodes[12];
    static const kw_uint16 noteKeyAscii[12];

private:
    void typeKey(const TypedKey& key);
    void typeBackQuote();
    void sendDownUp(kw_uint16 vk, kw_uint16 scancode);
    void sendShiftedDownUp(kw_uint16 vk);
    void toggle(KwObject* sender, bool& flag);
    void handleKey(kw_int32 id, bool repeat, KwObject* sender);

    Tracker& tracker;
    bool capsLockToggle;
    bool shiftToggle;
    bool thirdToggle;
};
