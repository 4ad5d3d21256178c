// An on-screen piano of up to eight octaves, drawn from the shared piano
// pictures and scrolled with a scroll bar under the keys. It shows which
// keys sound (pressNote, grey for muted channels). In play mode a click or
// drag on a key reports note-on and note-off to the listener
// (evSelectionChanged: the key, or the key + 0x10000 for the release); in
// edit mode it writes the owner's current sample into the key's entry of
// its note-to-sample table, reports the table (evContentUpdated with the
// table's address), and labels every key with its sample.
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"

class KwScrollbar;
class PianoBitmapBase;

class PianoControl : public KwControl, public EventListenerInterface
{
public:
    enum Modes
    {
        ModeEdit = 0,
        ModePlay = 1
    };

    // A release is reported as the key plus this.
    static constexpr kw_int32 NoteOffFlag = 0x10000;
    // The table's mark for a key that plays nothing.
    static constexpr kw_uint8 NoSample = 255;

    PianoControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                 const KwSize& size, kw_uint8 numNotes, bool border = true);
    ~PianoControl() override;

    PianoControl(const PianoControl&) = delete;
    PianoControl& operator=(const PianoControl&) = delete;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    // The scroll bar's reports; any other sender only repaints.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    void setColor(const KwColor& c) { color = &c; }
    void setColor(const KwColor&&) = delete;

    void pressNote(kw_int32 note, bool pressed, bool muted = false);
    kw_uint8 getNoteState(kw_int32 note) const;
    // Copies numNotes entries; null clears the table.
    void setSampleTable(const kw_uint8* table);
    const kw_uint8* getSampleTable() const { return sampleTable; }

    void setxScale(kw_int32 scale);
    void setyScale(kw_int32 scale);
    kw_int32 getxScale() const { return xScale; }
    kw_int32 getyScale() const { return yScale; }

    // Scrolls the key's label to the left edge, as far as the keyboard goes.
    void assureNoteVisible(kw_int32 note);
    // The key under a screen point, -1 for none (a border, a gap, outside).
    kw_int32 positionToNote(const KwPoint& point) const;
    void adjustScrollbars();

    kw_int32 getMaxWidth() const;
    kw_int32 KEYWIDTH() const;
    kw_int32 XMAX() const;
    kw_int32 YMAX() const;

    kw_int32 getStartPos() const { return startPos; }
    kw_int32 getVisibleWidth() const { return visibleWidth; }
    kw_int32 getVisibleHeight() const { return visibleHeight; }
    kw_int32 getCurrentNote() const { return currentNote; }
    kw_uint8 getNumNotes() const { return numNotes; }
    const KwScrollbar* getScrollbar() const { return scrollbar; }

    // The owners set these directly.
    kw_int32 mode;
    // The sample edit mode writes (only its low four bits); a negative one
    // makes every key unhittable.
    kw_int32 currentSample;

    // Where a key's label sits inside the octave (bitmap pixels), and its
    // colour: black on white keys, white on black keys.
    static const KwPoint positions[12];
    static const KwColor colors[12];
    static const kw_uint8 blackKeys[12];

private:
    void createScrollbar(kw_int32 barSize, kw_int32 barPosition);
    kw_int32 scrollRange() const;
    void setStartPosFromBar();
    void setBarFromStartPos();
    void scrollToNote(kw_int32 note);
    void repaint();
    void raiseNote(kw_int32 value);
    void raiseTable();
    void paintKeys(KwGraphicsAbstract* g);
    void paintLabels(KwGraphicsAbstract* g);

    kw_uint8 numNotes;
    bool border;
    KwColor ownColor;
    const KwColor* color;
    KwScrollbar* scrollbar;
    KwControl* caughtControl;
    bool controlCaughtByLMouseButton;
    bool controlCaughtByRMouseButton;
    kw_int32 xScale;
    kw_int32 yScale;
    kw_int32 startPos;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    kw_uint8* sampleTable;
    kw_uint8* keyStates;
    kw_int32 currentNote;
    const PianoBitmapBase* bitmap;
};
