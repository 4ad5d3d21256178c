/*
 * Shows a piano keyboard magnified from a shared bitmap and turns mouse input on it into events
 * for the listener. In edit mode a press or drag writes the current sample into the sample table;
 * in play mode it raises note-on and note-off values. positionToNote finds the key through a
 * second, coded picture of one octave, which paintKeys also reads to tint pressed keys. startPos,
 * the scroll offset in screen pixels, is shared by hit testing, keys and labels, and is kept in
 * step with the scroll bar, whose positions run in 65536ths of the scroll range.
 */
#include "instrument/PianoControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwScrollbar.h"
#include "core/KwScreen.h"
#include "core/KwSingleton.h"
#include "core/KwTools.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "instrument/PianoBitmap.h"
#include "pattern/PatternTools.h"

#include <cstring>

// Label origins within one octave, in unscaled bitmap pixels and indexed by note % 12.
// scrollToNote uses the x values too, so moving a label also moves where scrolling lands.
const KwPoint PianoControl::positions[12] = {{1, 17}, {5, 6},   {9, 17},  {13, 6},  {17, 17}, {25, 17},
                                             {29, 6}, {33, 17}, {37, 6},  {41, 17}, {45, 6},  {49, 17}};

// Label colours per key. paintKeys also reads them to tell the keys apart: a red part of 0, a dark
// label, means a white key.
const KwColor PianoControl::colors[12] = {
    KwColor(0, 0, 0), KwColor(255, 255, 255), KwColor(0, 0, 0), KwColor(255, 255, 255),
    KwColor(0, 0, 0), KwColor(0, 0, 0),       KwColor(255, 255, 255), KwColor(0, 0, 0),
    KwColor(255, 255, 255), KwColor(0, 0, 0), KwColor(255, 255, 255), KwColor(0, 0, 0)};

const kw_uint8 PianoControl::blackKeys[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};

namespace {

constexpr kw_int32 NotesPerOctave = 12;
constexpr kw_int32 ScrollbarThickness = 11;

// Pure red marks the lines between keys. Test this before keyOf: a red byte of 255 would decode to
// 15, past the end of the twelve-entry tables.
inline bool isBorder(const kw_uint8* lutPixel)
{
    return lutPixel[0] == 255 && lutPixel[1] == 0 && lutPixel[2] == 0;
}

// The key's index in the octave from its look-up grey.
inline kw_int32 keyOf(const kw_uint8* lutPixel)
{
    // Two ranges of grey stand for the same keys: 0xF3 and 3 both give key 3.
    return lutPixel[0] >= 0xF0 ? lutPixel[0] - 0xF0 : lutPixel[0];
}

inline kw_int32 limit255(kw_int32 v)
{
    return v > 255 ? 255 : v;
}

} // namespace

// The tables get at least one byte even for zero keys. keyStates holds two bytes per key, pressed
// then muted. The scroll bar pointer must start as null, because createScrollbar deletes the old
// bar first.
PianoControl::PianoControl(kw_int32 id, KwScreen* parentScreen, EventListenerInterface* listener,
                           const KwPoint& location, const KwSize& size, kw_uint8 keys, bool withBorder)
    : KwControl(id, parentScreen, listener, location, size),
      mode(ModeEdit),
      currentSample(0),
      numNotes(keys),
      border(withBorder),
      ownColor(192, 192, 192),
      color(&ownColor),
      scrollbar(nullptr),
      caughtControl(nullptr),
      controlCaughtByLMouseButton(false),
      controlCaughtByRMouseButton(false),
      xScale(2),
      yScale(1),
      startPos(0),
      visibleWidth(size.width - 2),
      visibleHeight(size.height - 12),
      sampleTable(new kw_uint8[keys > 0 ? keys : 1]),
      keyStates(new kw_uint8[(keys > 0 ? keys : 1) * 2]),
      currentNote(-1),
      bitmap(KwSingleton<PianoBitmapSmall>::getInstance())
{
    createScrollbar(65536, 0);
    adjustScrollbars();
    std::memset(sampleTable, 0, keys > 0 ? keys : 1);
    std::memset(keyStates, 0, (keys > 0 ? keys : 1) * 2);
}

// The bar and both tables belong to the control; the bitmap is a shared singleton and must not be
// deleted here.
PianoControl::~PianoControl()
{
    delete scrollbar;
    delete[] sampleTable;
    delete[] keyStates;
}

// Replaces the bar with one on the control's bottom edge. The caught pointer may refer to the bar
// just deleted, so it is cleared together with the button flags, which ends a drag in progress.
// The new bar has this control as its listener, so its events arrive in handleEvent.
void PianoControl::createScrollbar(kw_int32 barSize, kw_int32 barPosition)
{
    delete scrollbar;
    caughtControl = nullptr;
    controlCaughtByLMouseButton = controlCaughtByRMouseButton = false;
    scrollbar = new KwScrollbar(0, screen, this, KwPoint(location.x, location.y + size.height - ScrollbarThickness),
                                size.width - 1, true);
    scrollbar->setBarSize(barSize, false);
    scrollbar->setBarPosition(barPosition, false);
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

kw_int32 PianoControl::getMaxWidth() const
{
    // Covers the whole bitmap, even when numNotes uses only part of it.
    return bitmap->getBitmapWidth() * xScale;
}

kw_int32 PianoControl::KEYWIDTH() const
{
    // The scroll step and the centring of the play labels both depend on this quotient, so a
    // change here moves both.
    return bitmap->getBitmapWidth() / bitmap->getBitmapLUTWidth();
}

kw_int32 PianoControl::XMAX() const
{
    return bitmap->getBitmapWidth();
}

kw_int32 PianoControl::YMAX() const
{
    return bitmap->getBitmapHeight();
}

kw_int32 PianoControl::scrollRange() const
{
    // Zero or negative when the whole keyboard fits the view; callers must test for that before
    // they divide by it.
    return getMaxWidth() - visibleWidth;
}

void PianoControl::setStartPosFromBar()
{
    // With a range of 400, bar position 32768 gives 0.5 * 400 = 200 pixels.
    const kw_int32 range = scrollRange();
    // A piano wider than its keyboard has nothing to scroll.
    startPos = range > 0 ? static_cast<kw_int32>(scrollbar->getBarPosition() / 65536.0f * range) : 0;
    if (startPos < 0)
        startPos = 0;
}

// The inverse of setStartPosFromBar: startPos 100 in a range of 400 becomes 16384. Only the bar
// changes, so rounding here does not shift the view.
void PianoControl::setBarFromStartPos()
{
    const kw_int32 range = scrollRange();
    scrollbar->setBarPosition(range > 0 ? static_cast<kw_int32>(startPos * (65536.0f / range)) : 0, false);
}

// Makes the bar as large as the visible share of the keyboard, 32768 when half of it shows, and
// scales the bar's position by the same ratio. startPos is derived last because it depends on the
// new position. A bar of size zero is left where it is, which avoids the division.
void PianoControl::adjustScrollbars()
{
    const float oldSize = scrollbar->getBarSize() / 65536.0f;
    const float keyboard = static_cast<float>(bitmap->getBitmapWidth() * xScale);
    scrollbar->setBarSize(static_cast<kw_int32>(visibleWidth / keyboard * 65536.0f), false);
    const float newSize = scrollbar->getBarSize() / 65536.0f;
    if (oldSize > 0.0f)
        scrollbar->setBarPosition(static_cast<kw_int32>(scrollbar->getBarPosition() * (newSize / oldSize)), false);
    setStartPosFromBar();
}

void PianoControl::scrollToNote(kw_int32 note)
{
    if (note < 0)
        note = 0;
    // Note 49 is key 1 of octave 4, so its column is four octave widths plus 5, times xScale.
    const kw_int32 px = (bitmap->getBitmapLUTWidth() * (note / NotesPerOctave) + positions[note % NotesPerOctave].x) *
                        xScale;
    const kw_int32 range = scrollRange();
    scrollbar->setBarPosition(range > 0 ? static_cast<kw_int32>(px * (65536.0f / range)) : 0, false);
    setStartPosFromBar();
}

// Scrolls even when the note is already in view.
void PianoControl::assureNoteVisible(kw_int32 note)
{
    scrollToNote(note);
}

// The scale is held at 1 or more because hit testing and painting divide by it. The bar is resized
// before the view returns to note 48, as scrollToNote works through the bar.
void PianoControl::setxScale(kw_int32 scale)
{
    if (scale < 1)
        scale = 1;
    xScale = scale;
    adjustScrollbars();
    scrollToNote(48);
}

void PianoControl::setyScale(kw_int32 scale)
{
    yScale = scale < 1 ? 1 : scale;
}

// The base class comes first, since createScrollbar reads the new size. The key area loses a pixel
// on each side, and 12 rows for the top edge and the 11-pixel bar: at height 100 keys fill rows 1
// to 88 and the bar starts at 89. The old scroll position is dropped in favour of note 48.
void PianoControl::setSize(const KwSize& newSize)
{
    KwControl::setSize(newSize);
    createScrollbar(65536, 0);
    visibleWidth = newSize.width - 2;
    visibleHeight = newSize.height - 12;
    adjustScrollbars();
    scrollToNote(48);
}

void PianoControl::setLocation(const KwPoint& newLocation)
{
    // Read before the bar is replaced, so that the new one shows the same size and position;
    // startPos stays as it is.
    const kw_int32 barSize = scrollbar->getBarSize();
    const kw_int32 barPosition = scrollbar->getBarPosition();
    KwControl::setLocation(newLocation);
    createScrollbar(barSize, barPosition);
}

// ---------------------------------------------------------------------------
// Keys and tables

void PianoControl::pressNote(kw_int32 note, bool pressed, bool muted)
{
    if (note < 0 || note >= numNotes)
        return;
    keyStates[note * 2] = pressed ? 1 : 0;
    keyStates[note * 2 + 1] = muted ? 1 : 0;
}

kw_uint8 PianoControl::getNoteState(kw_int32 note) const
{
    return note >= 0 && note < numNotes ? keyStates[note * 2] : 0;
}

// The table must hold numNotes bytes, which are copied; null clears every key to sample 0. No
// event is raised.
void PianoControl::setSampleTable(const kw_uint8* table)
{
    if (table == nullptr)
        std::memset(sampleTable, 0, numNotes);
    else
        std::memcpy(sampleTable, table, numNotes);
}

// Gives -1 outside the key area, on the lines between keys and past the last note. A negative
// currentSample turns off the keys in both modes.
kw_int32 PianoControl::positionToNote(const KwPoint& p) const
{
    if (currentSample < 0)
        return -1;
    const kw_int32 lx = p.x - location.x - 1;
    const kw_int32 ly = p.y - location.y - 1;
    if (lx < 0 || lx >= visibleWidth || ly < 0 || ly >= visibleHeight)
        return -1;
    // The two parts are divided separately because paintKeys also starts on a whole bitmap column.
    // With xScale 2, startPos 3 and lx 1 this gives 0 + 1 = 1, the column drawn there, whereas (1
    // + 3) / 2 would give 2.
    const kw_int32 bx = lx / xScale + startPos / xScale;
    const kw_int32 by = ly / yScale;
    if (bx >= bitmap->getBitmapWidth() || by >= bitmap->getBitmapHeight())
        return -1;
    // The look-up picture spans a single octave with three bytes per pixel. MODLUT folds the
    // column into it, and DIVLUT adds the octave back: key 2 in the second octave is 2 + 12 = 14.
    const kw_uint8* lut = bitmap->getBitmapLUT() + by * bitmap->getBitmapLUTWidth() * 3 + bitmap->getMODLUT()[bx];
    if (isBorder(lut))
        return -1;
    const kw_int32 note = keyOf(lut) + bitmap->getDIVLUT()[bx];
    return note < 0 || note >= numNotes ? -1 : note;
}

// ---------------------------------------------------------------------------
// Events

void PianoControl::repaint()
{
    screen->paintControl(this);
}

// The value is a note, or a note plus NoteOffFlag for its release. dispatchEvent has already ruled
// out a null listener.
void PianoControl::raiseNote(kw_int32 value)
{
    KwEvent e(evSelectionChanged, &value, sizeof(value));
    eventListener->handleEvent(this, &e);
}

// The event's data is the pointer to the table, not the table's bytes, so a listener reads a
// kw_uint8* from it and sees the live table.
void PianoControl::raiseTable()
{
    kw_uint8* table = sampleTable;
    KwEvent e(evContentUpdated, &table, sizeof(table));
    eventListener->handleEvent(this, &e);
}

// A press on the scroll bar catches it, and later drags go to it wherever the mouse is. The two
// flags record which button holds it, so the other button cannot take it over. Without a listener
// nothing is handled, not even scrolling.
kw_int32 PianoControl::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;

    switch (event->getID()) {
    case evLeftDown: {
        const KwPoint& p = event->getPoint();
        if (scrollbar->hit(p)) {
            if (!controlCaughtByRMouseButton) {
                caughtControl = scrollbar;
                controlCaughtByLMouseButton = true;
                scrollbar->dispatchEvent(event);
            }
            break;
        }
        const kw_int32 note = positionToNote(p);
        if (note == -1)
            break;
        if (mode == ModeEdit) {
            // Only the low four bits are kept, so the entry fits the single hex digit that
            // paintLabels draws.
            sampleTable[note] = static_cast<kw_uint8>(currentSample & 0x0F);
            raiseTable();
        } else {
            currentNote = note;
            raiseNote(note);
        }
        repaint();
        break;
    }

    // In edit mode a drag assigns each key it meets. In play mode it moves the note: from 48 to 50
    // it raises 48 + NoteOffFlag, then 50. On a line between keys nothing is raised, so the old
    // note holds until the next key.
    case evLeftDrag: {
        if (caughtControl != nullptr && controlCaughtByLMouseButton) {
            caughtControl->dispatchEvent(event);
            break;
        }
        const kw_int32 note = positionToNote(event->getPoint());
        if (note == -1)
            break;
        if (mode == ModeEdit) {
            sampleTable[note] = static_cast<kw_uint8>(currentSample & 0x0F);
            raiseTable();
        } else if (note != currentNote) {
            // A drag that began beside the keys has no note to release.
            if (currentNote != -1)
                raiseNote(currentNote + NoteOffFlag);
            currentNote = note;
            raiseNote(note);
        }
        repaint();
        break;
    }

    case evLeftUp:
        if (caughtControl != nullptr) {
            controlCaughtByLMouseButton = false;
            // While the right button still holds the bar, it stays caught and this release is not
            // passed on.
            if (!controlCaughtByRMouseButton) {
                KwControl* c = caughtControl;
                // Cleared before the event is passed on, so that code run by it finds nothing
                // caught.
                caughtControl = nullptr;
                c->dispatchEvent(event);
            }
            break;
        }
        if (currentNote == -1)
            break;
        if (mode == ModePlay)
            raiseNote(currentNote + NoteOffFlag);
        repaint();
        break;

    case evRightDown:
        if (scrollbar->hit(event->getPoint()) && !controlCaughtByLMouseButton) {
            caughtControl = scrollbar;
            controlCaughtByRMouseButton = true;
            scrollbar->dispatchEvent(event);
        }
        break;

    case evRightUp:
        // The flag falls even if the left button still holds the bar; in that case the bar stays
        // caught until the left release.
        controlCaughtByRMouseButton = false;
        if (caughtControl != nullptr && !controlCaughtByLMouseButton) {
            KwControl* c = caughtControl;
            caughtControl = nullptr;
            c->dispatchEvent(event);
        }
        break;

    case evRightDrag:
    case evRightRepeat:
        if (caughtControl != nullptr && controlCaughtByRMouseButton)
            caughtControl->dispatchEvent(event);
        break;

    case evWheel: {
        const KwWheelData* wheel = static_cast<const KwWheelData*>(event->getDataPtr());
        if (scrollbar != nullptr && wheel->delta != 0) {
            // One wheel event is one step, whatever the size of delta, and takes the same path as
            // a scroll event from the bar.
            KwEvent step(wheel->delta > 0 ? evScrollBack : evScrollForward);
            handleEvent(scrollbar, &step);
        }
        event->cancel();
        break;
    }

    // Events not named above still reach a caught control.
    default:
        if (caughtControl != nullptr)
            caughtControl->dispatchEvent(event);
        break;
    }
    return 0;
}

// Step events change startPos and then move the bar; a moved bar works the other way round and
// sets startPos. The repaint at the end follows for other events and senders too.
kw_int32 PianoControl::handleEvent(KwObject* sender, KwEvent* event)
{
    if (sender == scrollbar) {
        const kw_int32 step = KEYWIDTH() * xScale;
        switch (event->getID()) {
        case evScrollBack:
            startPos -= step;
            if (startPos < 0)
                startPos = 0;
            setBarFromStartPos();
            break;
        case evScrollForward:
            startPos += step;
            // The right limit comes first and zero last: with a keyboard of 400 in a view of 500
            // this gives -100, which the next test brings back to 0.
            if (startPos + visibleWidth >= getMaxWidth())
                startPos = getMaxWidth() - visibleWidth;
            if (startPos < 0)
                startPos = 0;
            setBarFromStartPos();
            break;
        case evScrollMoved:
            setStartPosFromBar();
            break;
        default:
            break;
        }
    }
    screen->paintControl(this, true);
    return 0;
}

// ---------------------------------------------------------------------------
// Painting

void PianoControl::paintKeys(KwGraphicsAbstract* g)
{
    const KwColor& theme = TrackerConfig::colorThemeMain;
    const kw_int32 r1 = limit255(static_cast<kw_int32>(theme.r * 1.5f));
    const kw_int32 g1 = limit255(static_cast<kw_int32>(theme.g * 1.5f));
    const kw_int32 b1 = limit255(static_cast<kw_int32>(theme.b * 1.6f));
    // Muted keys are tinted with this grey in place of the theme colour.
    const kw_int32 average = (r1 + g1 + b1) / 3;

    const kw_uint8* picture = bitmap->getBitmap();
    const kw_uint8* lutPicture = bitmap->getBitmapLUT();
    const kw_int32* div = bitmap->getDIVLUT();
    const kw_int32* mod = bitmap->getMODLUT();
    const kw_int32 width = bitmap->getBitmapWidth();
    const kw_int32 height = bitmap->getBitmapHeight();
    const kw_int32 lutRow = bitmap->getBitmapLUTWidth() * 3;
    // A 16.16 fixed-point step, which saves a division per pixel. At xScale 2 it is 32768, so j =
    // 3 gives 98304 >> 16 = column 1.
    const kw_int32 step = 65536 / xScale;
    const kw_int32 first = startPos / xScale;

    for (kw_int32 i = 0; i < visibleHeight; i++) {
        const kw_int32 row = i / yScale;
        if (row >= height)
            break;
        const kw_uint8* pictureRow = picture + row * width;
        const kw_uint8* lutRowStart = lutPicture + row * lutRow;
        const kw_int32 y = location.y + 1 + i;
        for (kw_int32 j = 0; j < visibleWidth; j++) {
            const kw_int32 bx = first + ((j * step) >> 16);
            if (bx >= width)
                break;
            const kw_int32 p = pictureRow[bx];
            const kw_uint8* lut = lutRowStart + mod[bx];
            kw_int32 pressed = 0, muted = 0, k = 0;
            if (!isBorder(lut)) {
                k = keyOf(lut);
                const kw_int32 note = div[bx] + k;
                // The picture can hold more keys than numNotes; those stay untinted and keyStates
                // is not read past its end.
                if (note < numNotes) {
                    pressed = keyStates[note * 2];
                    muted = keyStates[note * 2 + 1];
                }
            }
            KwColor c(p, p, p);
            if (pressed) {
                const bool white = colors[k].r == 0;
                if (muted) {
                    const kw_int32 l = limit255(white ? (p * average) >> 8 : p + average / 4);
                    c = KwColor(l, l, l);
                } else if (white) {
                    // White keys are multiplied by the brightened theme, so their shading
                    // survives: grey 255 with r1 200 gives 199. Black keys get the theme added
                    // instead, since a product with a dark grey would hardly show.
                    c = KwColor(limit255((p * r1) >> 8), limit255((p * g1) >> 8), limit255((p * b1) >> 8));
                } else {
                    c = KwColor(limit255(p + theme.r), limit255(p + theme.g), limit255(p + theme.b));
                }
            }
            g->setPixel(location.x + 1 + j, y, c);
        }
    }
}

// Edit mode labels each key with its sample as one hex digit, or a dash for NoSample; play mode
// shows note names. Both place the text from the octave, the scaled key position and startPos, so
// the labels scroll with the keys.
void PianoControl::paintLabels(KwGraphicsAbstract* g)
{
    const kw_int32 octaveWidth = bitmap->getBitmapLUTWidth();
    if (mode == ModeEdit) {
        g->setFont(KwFont::getFont(xScale == 1 ? KwFont::FONT_TINY : KwFont::FONT_SYSTEM));
        const kw_int32 dx = xScale >= 2 ? 2 : 0;
        const kw_int32 dy = yScale >= 2 ? -2 : -1;
        for (kw_int32 i = 0; i < numNotes; i++) {
            const kw_int32 k = i % NotesPerOctave;
            char label[2] = {'-', '\0'};
            if (sampleTable[i] != NoSample)
                KwTools::convertToHex(label, sampleTable[i], 1);
            g->setColor(colors[k]);
            const kw_int32 x = (xScale * octaveWidth * (i / NotesPerOctave) + location.x + 1 - startPos) +
                               (dx + xScale * positions[k].x);
            const kw_int32 y = (location.y + 1) + (dy + yScale * positions[k].y);
            g->drawChar(static_cast<unsigned char>(label[0]), x, y);
        }
        return;
    }
    // At single width the play labels are left out altogether.
    if (xScale <= 1)
        return;
    KwFont* tiny = KwFont::getFont(KwFont::FONT_TINY);
    g->setFont(tiny);
    for (kw_int32 i = 0; i < numNotes; i++) {
        const kw_int32 k = i % NotesPerOctave;
        char name[4];
        // getNoteName is given note numbers from 1, while the keys here count from 0.
        PatternTools::getNoteName(name, static_cast<unsigned int>(i + 1));
        const bool sharp = name[1] == '#';
        // Natural notes keep letter and octave (C4), sharps letter and '#'.
        const char label[3] = {name[0], sharp ? '#' : name[2], '\0'};
        const kw_int32 w = static_cast<kw_int32>(tiny->getStrWidth(label));
        // Moves the name towards the middle of the key; a name too wide for that starts at the
        // key's label origin.
        kw_int32 centre = KEYWIDTH() * xScale / 2 - w / 2 - 3;
        if (centre < 0)
            centre = 0;
        const kw_int32 x = (xScale * octaveWidth * (i / NotesPerOctave) + location.x + 1 - startPos) +
                           ((sharp ? 1 : 0) + xScale * positions[k].x + centre);
        const kw_int32 y = (location.y + 1) + (yScale * positions[k].y - 1);
        g->setColor(colors[k]);
        g->drawString(label, x, y);
    }
}

void PianoControl::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    g->setRect(KwRect(location, size));
    g->validateRect();
    if (border)
        drawBorder(g, *color);

    // The keys, labels and scroll bar are painted after the border, in a rectangle that leaves it
    // out.
    g->setRect(KwRect(location.x + 1, location.y + 1, location.x + size.width - 2, location.y + size.height - 2));
    g->validateRect();
    paintKeys(g);
    paintLabels(g);

    scrollbar->paint(g);
}
