// The waveform view of the samples section: the current sample of a
// SampleEditor drawn with its selection, loop and play marks; zoom and
// horizontal scroll, range selection, loop-marker drags, pen strokes and the
// context menu with its tool dialogs and remembered tool values. The control
// changes no sample data itself: every edit goes through the SampleEditor,
// whose notifications bring the view back in line.
//
// The class is split into files by concern: SampleEditorControl.cpp (view
// model, selection, markers, notifications), SampleEditorControlPaint.cpp,
// SampleEditorControlMouse.cpp and SampleEditorControlMenus.cpp (menus, tool
// dialogs, remembered values).
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"
#include "dialogs/DialogResponder.h"
#include "document/EditorBase.h"

class KwContextMenu;
class KwDialogBase;
class KwDictionary;
class KwScrollbar;
class SampleEditor;

// What the tool dialogs were last given; a value equal to its unset marker
// was never entered and the dialog shows its own default.
struct SampleEditorControlLastValues
{
    static constexpr kw_int32 UnsetInt = -12345678;
    static constexpr float UnsetFloat = -12345678.0f;

    kw_int32 newSampleSize;
    float boostSampleVolume;
    float fadeSampleVolumeStart;
    float fadeSampleVolumeEnd;
    float DCOffset;
    kw_int32 silenceSize;
    float waveFormVolume;
    float waveFormNumPeriods;
    bool hasEQ3BandValues;
    float EQ3BandValues[3];
    bool hasEQ10BandValues;
    float EQ10BandValues[10];
    kw_int32 resampleInterpolationType;
    bool adjustFtAndRelnote;

    SampleEditorControlLastValues() { reset(); }
    void reset();

    // Unset markers, and floats that are not finite, count as unset.
    static bool isSet(kw_int32 value) { return value != UnsetInt; }
    static bool isSet(float value);

    // A new dictionary (the caller owns it) with the ten stored keys.
    KwDictionary* convertToDictionary() const;
    void restoreFromDictionary(KwDictionary& dictionary);
};

class SampleEditorControl : public KwControl,
                            public EventListenerInterface,
                            public EditorBase::EditorNotificationListener
{
public:
    enum
    {
        ControlId = 10002,
        ScrollbarId = 0,
        MenuMainId = 4,
        MenuAdvancedId = 5,
        MenuProtrackerId = 6,
        MenuGeneratorsId = 7,
        ToolDialogId = 0x12345678,
        ViewStateBytes = 20
    };

    enum MenuCommandIDs
    {
        MenuCommandIDNew = 0,
        MenuCommandIDCut = 1,
        MenuCommandIDCopy = 2,
        MenuCommandIDPaste = 3,
        MenuCommandIDSelectAll = 4,
        MenuCommandIDUndo = 7,
        MenuCommandIDRedo = 8,
        MenuCommandIDCrop = 99,
        MenuCommandIDMixPaste = 100,
        MenuCommandIDNormalize = 101,
        MenuCommandIDVolumeBoost = 102,
        MenuCommandIDVolumeFade = 103,
        MenuCommandIDReverse = 104,
        MenuCommandIDPTBoost = 105,
        MenuCommandIDXFade = 106,
        MenuCommandIDChangeSign = 107,
        MenuCommandIDSwapByteOrder = 108,
        MenuCommandIDResample = 109,
        MenuCommandIDDCNormalize = 110,
        MenuCommandIDDCOffset = 111,
        MenuCommandIDRectangularSmooth = 112,
        MenuCommandIDTriangularSmooth = 113,
        MenuCommandIDEQ3Band = 114,
        MenuCommandIDEQ10Band = 115,
        MenuCommandIDGenerateSilence = 116,
        MenuCommandIDGenerateNoise = 117,
        MenuCommandIDGenerateSine = 118,
        MenuCommandIDGenerateSquare = 119,
        MenuCommandIDGenerateTriangle = 120,
        MenuCommandIDGenerateSawtooth = 121,
        MenuCommandIDSubMenu = 0xFFFF,
        MenuCommandIDHide = 0x10000
    };

    // Runs the tool of the dialog that was confirmed.
    class ToolHandlerResponder : public DialogResponder
    {
    public:
        enum SampleToolTypes
        {
            ToolTypeNone = 0,
            ToolTypeNewSample = 1,
            ToolTypeVolume = 2,
            ToolTypeFade = 3,
            ToolTypeResample = 10,
            ToolTypeDCOffset = 12,
            ToolTypeEQ3Band = 15,
            ToolTypeEQ10Band = 16,
            ToolTypeGenerateSilence = 17,
            ToolTypeGenerateNoise = 18,
            ToolTypeGenerateSine = 19,
            ToolTypeGenerateSquare = 20,
            ToolTypeGenerateTriangle = 21,
            ToolTypeGenerateSawtooth = 22
        };

        explicit ToolHandlerResponder(SampleEditorControl& control) : sampleEditorControl(control), toolType(ToolTypeNone) {}

        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionCancel(KwObject* sender) override;

        void setSampleToolType(SampleToolTypes type) { toolType = type; }
        SampleToolTypes getSampleToolType() const { return toolType; }

    private:
        SampleEditorControl& sampleEditorControl;
        SampleToolTypes toolType;
    };
    typedef ToolHandlerResponder::SampleToolTypes SampleToolTypes;

    // A play position of one player channel; intensity 0 hides it.
    struct ShowMark
    {
        kw_int32 pos;
        kw_int32 intensity;
        kw_int32 panning;

        void clear()
        {
            pos = -1;
            intensity = 0;
            panning = 128;
        }
    };

    SampleEditorControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                        const KwSize& size, bool border = true);
    ~SampleEditorControl() override;

    SampleEditorControl(const SampleEditorControl&) = delete;
    SampleEditorControl& operator=(const SampleEditorControl&) = delete;

    // --- KwControl
    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    void translateCoordinates(KwPoint& p) const override;

    // --- the scroll bar's and the menus' events; always 0
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override;

    // --- attaching
    void attachSampleEditor(SampleEditor* editor);
    SampleEditor* getSampleEditor() const { return sampleEditor; }
    void reset();
    // Tells the listener (evEditorNotification) that sample, selection, loop
    // or view changed.
    void notifyUpdate();

    // --- view
    kw_int32 positionToSample(const KwPoint& screenPoint) const;
    kw_int32 getCurrentPosition() const;
    kw_int32 getCurrentDisplayRange() const;
    kw_int32 getMaxWidth() const;
    float calcScale() const;
    bool canZoomOut() const;
    bool hasValidSelection() const;
    void zoomIn(float factor = 0.75f, kw_int32 centre = -1);
    void zoomOut(float factor = 1.25f, kw_int32 centre = -1);
    void showAll();
    void showRange();
    void adjustScrollbars();
    void validate(bool repositionView = true, bool rescale = true);

    float getXScale() const { return xScale; }
    float getMinScale() const { return minScale; }
    kw_int32 getStartPos() const { return startPos; }
    kw_int32 getVisibleWidth() const { return visibleWidth; }
    kw_int32 getVisibleHeight() const { return visibleHeight; }
    KwScrollbar* getScrollbar() const { return hScrollbar; }

    // --- selection
    void rangeAll(bool notify = false);
    void rangeClear(bool notify = false);
    void increaseRangeStart();
    void decreaseRangeStart();
    void increaseRangeEnd();
    void decreaseRangeEnd();

    // --- loop markers and play marks
    kw_int32 getRepeatStart() const;
    kw_int32 getRepeatLength() const;
    bool hitsLoopstart(const KwPoint* p) const;
    bool hitsLoopend(const KwPoint* p) const;
    void startMarkerDragging(const KwPoint* p);
    void endMarkerDragging();
    bool showMarksVisible() const;
    ShowMark* getShowMarks() { return showMarks; }
    kw_int32 getNumShowMarks() const;

    // --- owner's state
    bool isDrawMode() const { return drawMode; }
    void setDrawMode(bool on) { drawMode = on; }
    void setOffsetFormat(kw_uint32 format) { offsetFormat = format; }
    kw_uint32 getOffsetFormat() const { return offsetFormat; }
    void setPlayNoteOffset(kw_int32 offset) { playNoteOffset = offset; }
    kw_int32 getPlayNoteOffset() const { return playNoteOffset; }
    void setBorderColor(const KwColor& color) { borderColor = &color; }
    void setBorderColor(const KwColor&&) = delete;

    // --- menus and tools (SampleEditorControlMenus.cpp)
    void invokeContextMenu(const KwPoint& point, bool translate = true);
    void executeMenuCommand(kw_int32 commandId);
    void invokeToolParameterDialog(SampleToolTypes type);
    bool invokeTool(SampleToolTypes type);
    KwContextMenu* getContextMenu() const { return editMenuControl; }
    KwContextMenu* getSubMenuAdvanced() const { return subMenuAdvanced; }
    KwContextMenu* getSubMenuProtracker() const { return subMenuPT; }
    KwContextMenu* getSubMenuGenerators() const { return subMenuGenerators; }
    KwDialogBase* getToolDialog() const { return toolDialog; }
    SampleEditorControlLastValues& getLastValues() { return lastValues; }

    // --- painting (SampleEditorControlPaint.cpp)
    void drawLoopMarker(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, bool pointingDown, kw_int32 size);
    // "250ms", "1.050s", "1m15.250s".
    static void formatMillis(char* buffer, kw_uint32 milliseconds);

    // --- the pen (SampleEditorControlMouse.cpp)
    void drawSample(const KwPoint& screenPoint);

    // What a left press started.
    enum MarkerDragStates
    {
        MarkerDragNone = -1,
        MarkerDragRange = 0,
        MarkerDragLoopStart = 1,
        MarkerDragLoopEnd = 2
    };
    kw_int32 getMarkerDragState() const { return markerDragState; }
    kw_int32 getSelectionDragMode() const { return selectionDragMode; }

private:
    void buildMenus();
    // The sample's length, 0 without an editable sample.
    kw_uint32 sampleLength() const;
    bool sampleIsEmpty() const;
    void syncScrollbar();
    void syncScrollbarPosition();
    void storeViewState();
    void restoreViewState();
    void dragStep(const KwPoint& p);
    void autoScrollStep(const KwPoint& p);
    void markerStep(const KwPoint& p);
    void cursorFeedback(const KwPoint& p);
    void setCursor(kw_int32 cursor);
    void applyPendingSelection();
    // The selection's bounds as painting uses them; false without one.
    bool selectionBounds(kw_int32& left, kw_int32& right) const;
    void formatOffset(char* buffer, kw_uint32 position) const;

    KwColor backgroundColor;
    bool hasBorder;
    KwColor ownBorderColor;
    const KwColor* borderColor;
    KwScrollbar* hScrollbar;
    KwControl* caughtControl;
    bool controlCaughtByLMouseButton;
    bool controlCaughtByRMouseButton;
    KwContextMenu* editMenuControl;
    KwContextMenu* subMenuAdvanced;
    KwContextMenu* subMenuGenerators;
    KwContextMenu* subMenuPT;
    kw_int32 pendingSelectionStart;
    kw_int32 pendingSelectionEnd;
    kw_int32 lastDragPosition;
    kw_int32 draggedLoopStart;
    kw_int32 draggedLoopLength;
    ShowMark* showMarks;
    float xScale;
    float minScale;
    kw_int32 startPos;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    kw_int32 autoScrollZone;
    kw_int32 markerDragState;
    kw_int32 selectionDragMode;
    bool drawMode;
    bool hasDragged;
    kw_int32 holdCounter;
    SampleEditor* sampleEditor;
    kw_int32 playNoteOffset;
    kw_uint32 offsetFormat;
    kw_int32 undoViewState[5];
    KwDialogBase* toolDialog;
    ToolHandlerResponder* toolHandlerResponder;
    SampleEditorControlLastValues lastValues;
};
