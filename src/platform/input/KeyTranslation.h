// SDL key records to the toolkit's virtual-key codes and PC set-1 scan
// codes, the arrow keys turned with a rotated screen, and the keyboard's
// own Shift, Ctrl and Alt state for the toolkit's modifier query.
//
// Scan codes: with a standard keyboard the key's own code is used, as SDL
// reports it. SDL's X11 driver reports the X key code, which for the main
// block and the keypad is the set-1 code + 8; the extended keys (arrows,
// Home, keypad Enter...) take their E0 code from the symbol table instead,
// so that 'q' is 0x10 and the top-row '1' is 2 on any X display. Without a
// standard keyboard ("-nonstdkb") every scan code comes from the symbol
// table of a US keyboard.
#pragma once

#include "display/KwDisplayDevice.h"
#include "core/KwTypes.h"

#include <SDL.h>

namespace KeyTranslation {

// Where a standard keyboard's scan codes come from.
enum ScanCodeSource
{
    ScanCodesAsReported = 0, // the console, or a driver that reports set-1 codes
    ScanCodesFromX11 = 1     // X key codes: set-1 + 8 for the main block
};

// The source SDL's current video driver implies ("x11" and "dga" report X
// key codes).
ScanCodeSource sourceForVideoDriver(const char* driverName);

void setStandardKeyboard(bool standard);
bool isStandardKeyboard();
void setScanCodeSource(ScanCodeSource source);
ScanCodeSource getScanCodeSource();
void setOrientation(KwDisplayDevice::Orientations orientation);
KwDisplayDevice::Orientations getOrientation();

// The set-1 make code of the US key that produces an SDL symbol (extended
// keys 0xE0 in the low byte, the code in the next); 0 for symbols without
// one and for every value that is no SDL symbol.
kw_uint16 pcKeyCodeOfSymbol(kw_int32 symbol);

// The arrow key a symbol stands for on a screen turned this way.
SDLKey rotateArrowKey(SDLKey symbol, KwDisplayDevice::Orientations orientation);

// Stops a left Ctrl that the mouse emulator holds as its button from
// counting as a modifier (true while it does).
void setLeftCtrlIsMouseButton(bool isButton);

// The modifier bits (ModShift, ModCtrl, ModAlt) of an SDL modifier state:
// either Shift, either Ctrl, either Alt; AltGr (SDL's mode key) is none.
kw_uint32 modifiersOfSDLState(SDLMod state);

// Makes the toolkit's getKeyModifier read the keyboard's modifier state.
void installKeyModifierQuery();

// Between the two, getKeyModifier answers with the modifiers a key event
// carries, so that a chord typed quickly keeps its modifier even when the
// modifier's release is already queued. A modal loop inside a key's handler
// nests: the end gives back what the begin returned.
int beginKeyEvent(SDLMod modifiers);
void endKeyEvent(int previous);

} // namespace KeyTranslation

// The virtual-key code of a key record (0 for keys without one).
kw_uint16 toVK(const SDL_keysym& keysym);
// The scan code of a key record (see above).
kw_uint16 toSC(const SDL_keysym& keysym);
// Turns the arrow key of a key record for the screen's orientation.
void preTranslateKey(SDL_keysym& keysym);
