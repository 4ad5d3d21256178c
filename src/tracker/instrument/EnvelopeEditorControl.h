// The envelope view: one envelope of the EnvelopeEditor as a line graph.
// Points are selected and dragged with the left button (a whole drag is one
// undo step), the wheel zooms along x, a scroll bar scrolls, and a context
// menu (right button, or the left button held still) reaches undo, redo,
// copy, paste and the two scale dialogs. The application fills the play
// marks while the song plays.
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"
#include "dialogs/DialogResponder.h"
#include "document/EditorBase.h"

class DialogWithValues;
class EnvelopeEditor;
class KwContextMenu;
class KwScrollbar;
struct TEnvelope;

class EnvelopeEditorControl : public KwControl,
                              public EventListenerInterface,
                              public EditorBase::EditorNotificationListener
{
public:
    enum EnvelopeToolTypes
    {
        EnvelopeToolTypeNone = 0,
        EnvelopeToolTypeScaleX = 1,
        EnvelopeToolTypeScaleY = 2
    };

    enum MenuCommands
    {
        MenuCommandCopy = 2,
        MenuCommandPaste = 3,
        MenuCommandUndo = 7,
        MenuCommandRedo = 8,
        MenuCommandScaleX = 99,
        MenuCommandScaleY = 100,
        MenuCommandSubMenu = 0xFFFF
    };

    static constexpr kw_int32 ContextMenuId = 4;
    static constexpr kw_int32 SubMenuId = 5;
    static constexpr kw_int32 ToolDialogId = 0x12345678;
    static constexpr kw_int32 MinScale = 16;
    static constexpr kw_int32 MaxScale = 1024;
    // How near (in pixels, both ways) a press must come to a point.
    static constexpr kw_int32 HitDistance = 7;

    // A play position of one channel; intensity 0 or pos -1 hides it.
    struct ShowMark
    {
        kw_int32 pos;
        kw_int32 intensity;
        kw_int32 panning;
    };

    class ToolHandlerResponder : public DialogResponder
    {
    public:
        explicit ToolHandlerResponder(EnvelopeEditorControl& c) : control(c), toolType(EnvelopeToolTypeNone) {}
        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionCancel(KwObject* sender) override;

        void setToolType(EnvelopeToolTypes type) { toolType = type; }
        EnvelopeToolTypes getToolType() const { return toolType; }

    private:
        EnvelopeEditorControl& control;
        EnvelopeToolTypes toolType;
    };

    EnvelopeEditorControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                          const KwSize& size, bool border = true);
    ~EnvelopeEditorControl() override;

    EnvelopeEditorControl(const EnvelopeEditorControl&) = delete;
    EnvelopeEditorControl& operator=(const EnvelopeEditorControl&) = delete;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    void translateCoordinates(KwPoint& p) const override;
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override;

    void attachEnvelopeEditor(EnvelopeEditor* editor);
    EnvelopeEditor* getEnvelopeEditor() const { return editor; }

    // 16..1024; anything else is ignored. No repaint.
    void setScale(kw_int32 scale);
    kw_int32 getScale() const { return scale; }

    void setBorderColor(const KwColor& color) { borderColor = &color; }
    void setBorderColor(const KwColor&&) = delete;
    void setEnvelopeType(kw_uint8 type) { envelopeType = type; }
    kw_uint8 getEnvelopeType() const { return envelopeType; }

    // Forgets the editor's undo steps and the play marks.
    void reset();
    void clearShowMarks();
    bool hasShowMarks() const;
    ShowMark* getShowMarks() { return showMarks; }

    kw_int32 getMaxWidth() const;
    void notifyUpdate();
    void invokeContextMenu(const KwPoint& point);
    void invokeToolParameterDialog(EnvelopeToolTypes type);
    void invokeTool(EnvelopeToolTypes type);
    void executeMenuCommand(kw_int32 commandId);

    // Pixels per envelope unit along x and y.
    float calcXScale() const;
    float calcYScale() const;
    // The point within the hit distance of (x, y): pixels from the left of
    // the whole envelope and upward from the bottom; -1 for none.
    kw_int32 selectEnvelopePoint(kw_int32 x, kw_int32 y) const;

    kw_int32 getStartPos() const { return startPos; }
    kw_int32 getVisibleWidth() const { return visibleWidth; }
    kw_int32 getVisibleHeight() const { return visibleHeight; }
    kw_int32 getCurrentX() const { return currentX; }
    kw_int32 getCurrentY() const { return currentY; }
    float getLastToolValue() const { return lastToolValue; }
    const KwScrollbar* getScrollbar() const { return scrollbar; }
    KwContextMenu* getContextMenu() const { return contextMenu; }
    KwContextMenu* getSubMenu() const { return subMenu; }
    DialogWithValues* getToolDialog() const { return toolDialog; }

private:
    const TEnvelope* currentEnvelope() const;
    void adjustScrollbars();
    void setBarFromStartPos();
    void updateCurrentPosition(const KwPoint& p);
    void setEnvelopePoint(kw_int32 index, kw_int32 x, kw_int32 y);
    void updateMenuStates();
    void repaint();
    bool inArea(const KwPoint& p) const;
    void releaseCaught(KwEvent* event, bool leftReleased);
    void paintGrid(KwGraphicsAbstract* g, kw_int32 dx, kw_int32 dy);

    KwColor ownBorderColor;
    KwColor backgroundColor;
    bool hasBorder;
    const KwColor* borderColor;
    KwScrollbar* scrollbar;
    KwControl* caughtControl;
    bool controlCaughtByLMouseButton;
    bool controlCaughtByRMouseButton;
    KwContextMenu* contextMenu;
    KwContextMenu* subMenu;
    // The view holds the editor, never the envelope: it asks for that each
    // time, as the module's lists may have moved since.
    EnvelopeEditor* editor;
    kw_int32 xMax;
    kw_int32 yMax;
    kw_int32 currentX;
    kw_int32 currentY;
    kw_int32 scale;
    kw_uint8 envelopeType;
    kw_int32 startPos;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    bool hasDragged;
    kw_int32 repeatCounter;
    ShowMark* showMarks;
    DialogWithValues* toolDialog;
    ToolHandlerResponder* toolHandlerResponder;
    float lastToolValue;
};
