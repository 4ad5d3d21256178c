// The event record that carries every input and every control report, the
// listener interface, the virtual-key codes and the modifier-key state.
#pragma once

#include "core/KwTypes.h"

// The polymorphic root of the toolkit: every event's sender is one.
class KwObject
{
public:
    virtual ~KwObject() {}
};

enum EEventDescriptor
{
    evNone = 0,
    evLeftDown = 1,
    evLeftUp = 2,
    evLeftDoubleClick = 3,
    evLeftDrag = 4,
    evLeftRepeat = 5,
    evRightDown = 6,
    evRightUp = 7,
    evRightDoubleClick = 8,
    evRightDrag = 9,
    evRightRepeat = 10,
    evMouseMove = 11,
    evMouseEnter = 12,
    evMouseLeave = 13,
    evWheel = 14,
    evScrollMoved = 15,
    evScrollBack = 16,
    evScrollForward = 17,
    evKeyPress = 18,
    evCharacter = 19,
    evKeyRelease = 20,
    evFileDropped = 21,
    evFileSaved = 22,
    evFocusIn = 23,
    evFocusOut = 24,
    evFocusInQuiet = 25,
    evFocusOutQuiet = 26,
    evContextMenuClosed = 27,
    evCommand = 28,
    evCommandRight = 29,
    evCommandRepeat = 30,
    evSelectionChanging = 31,
    evSelectionChanged = 32,
    evContentUpdated = 33,
    evEditorNotification = 34,
    evChangesNotified = 35,
    evItemActivated = 36,
    evDialogCancelled = 37,
    evTimerTick = 38,
    evToggleFullScreen = 39,
    evQuitRequested = 40
};

// Payload of a wheel step.
struct KwWheelData
{
    KwPoint point;
    kw_int32 delta; // +1 up, -1 down
};

// Payload of key events.
struct KwKeyData
{
    kw_uint16 keyCode;  // virtual-key code
    kw_uint16 scanCode; // PC set-1 scan code
    kw_uint16 character;
};

// Payload of evContextMenuClosed: the press that closed the menus.
struct MetaData
{
    kw_int32 id;
    KwPoint point;
};

class KwEvent
{
public:
    static const kw_int32 maxPayloadSize = 256;

    explicit KwEvent(EEventDescriptor id, const void* payload = nullptr, kw_int32 payloadSize = 0,
                     kw_int32 metaData = 0);

    EEventDescriptor getID() const { return id; }
    void setID(EEventDescriptor newId) { id = newId; }
    // Swallows the event: every later stage of a dispatch stops.
    void cancel() { id = evNone; }

    void* getDataPtr() { return payload; }
    const void* getDataPtr() const { return payload; }
    kw_int32 getDataSize() const { return payloadSize; }
    kw_int32 getMetaData() const { return metaData; }

    // Typed views of the payload shapes.
    KwPoint& getPoint() { return *reinterpret_cast<KwPoint*>(payload); }
    const KwPoint& getPoint() const { return *reinterpret_cast<const KwPoint*>(payload); }
    kw_int32 getInt() const { return *reinterpret_cast<const kw_int32*>(payload); }
    void* getPointer() const { return *reinterpret_cast<void* const*>(payload); }
    const KwKeyData& getKey() const { return *reinterpret_cast<const KwKeyData*>(payload); }
    kw_uint16 getCharacter() const { return *reinterpret_cast<const kw_uint16*>(payload); }

    // Ids 1 to 11 and 14 carry a point at the start of their payload.
    bool isPointerEvent() const { return (id >= evLeftDown && id <= evMouseMove) || id == evWheel; }

private:
    EEventDescriptor id;
    alignas(8) kw_uint8 payload[maxPayloadSize];
    kw_int32 payloadSize;
    kw_int32 metaData;
};

class EventListenerInterface
{
public:
    virtual kw_int32 handleEvent(KwObject* sender, KwEvent* event) = 0;

protected:
    ~EventListenerInterface() {}
};

// Virtual-key codes as the platform's key translation delivers them.
enum KwVirtualKeys
{
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_NUMPAD9 = 105,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SEPARATOR = 108, // keypad Enter
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F12 = 123,
    VK_LCONTROL = 162,
    VK_RCONTROL = 163,
    VK_RMENU = 165, // AltGr
    VK_OEM_1 = 186,
    VK_OEM_PLUS = 187,
    VK_OEM_COMMA = 188,
    VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190,
    VK_OEM_2 = 191,
    VK_OEM_3 = 192,
    VK_OEM_4 = 219,
    VK_OEM_5 = 220,
    VK_OEM_6 = 221,
    VK_OEM_7 = 222,
    VK_OEM_102 = 226,
    VK_ALT = 255 // left Alt
};

enum KeyModifiers
{
    ModNone = 0,
    ModAlt = 1,
    ModShift = 2,
    ModCtrl = 4
};

void setKeyModifier(KeyModifiers bits);
void clearKeyModifier(KeyModifiers bits);
void setForceKeyModifier(KeyModifiers bits);
void clearForceKeyModifier(KeyModifiers bits);
KeyModifiers getKeyModifier();

// The platform's hook, asked before the modifier sets are read: it calls the
// query the platform installed (which fills the normal set from the
// keyboard), or does nothing while none is installed.
void QueryKeyModifiers();
typedef void (*KwKeyModifierQuery)();
void setKeyModifierQuery(KwKeyModifierQuery query);

// Keeps its own Alt, Shift and Ctrl bits from key events.
class KeyboardBindingHandler
{
public:
    KeyboardBindingHandler() : keyModifier(0) {}

    // 1 when the event was a modifier key going down or up.
    kw_int32 processKeyEvents(const KwEvent* event);
    kw_uint32 getKeyModifierBits() const { return keyModifier; }

protected:
    ~KeyboardBindingHandler() {}

    kw_uint32 keyModifier;
};
