// The toolkit's list: one-line texts with one selected row, optional scroll
// bars and hexadecimal row numbers, and in-place editing of the selected row
// with a blinking caret. With one item and no scroll bars it is also the
// program's one-line text field.
#pragma once

#include "core/KwControl.h"
#include "core/KwEvent.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwButton;
class KwFont;
class KwScrollbar;

class KwListBox : public KwControl, public EventListenerInterface
{
public:
    // Asked for the colour of each row's text.
    class ColorQueryListener
    {
    public:
        virtual KwColor getColor(kw_uint32 row, KwListBox& list) = 0;

    protected:
        ~ColorQueryListener() {}
    };

    KwListBox(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
              const KwSize& size, bool border, bool editable, bool scrollable, bool keepSelection);
    ~KwListBox() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    bool gainsFocus() const override { return acceptsFocus; }
    bool gainedFocusByMouse() const override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    bool isListBox() const override { return true; }
    bool receiveTimerEvent() const override { return true; }

    // Its own scroll bars report here.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    void addItem(const KwString& text);
    void updateItem(kw_int32 index, const KwString& text);
    const KwString* getItem(kw_int32 index) const;
    void clear();
    kw_int32 getNumItems() const { return items.size(); }

    kw_int32 getSelectedIndex() const { return selection; }
    void setSelectedIndex(kw_int32 index, bool adjustStart = true, bool assureVisible = true);
    void setSelectedIndexByItem(const KwString& text, bool adjustStart = true);
    bool isEditing() const { return editCursor != -1; }
    kw_int32 getEditCursor() const { return editCursor; }

    // Keeping the view while the owner refills the items.
    void saveState();
    void restoreState(bool assureVisible = true);

    void commitChanges();
    void discardChanges();
    void placeCursorAtEnd();
    void placeCursorAtStart();
    void assureCursorVisible();

    void adjustScrollbars();
    void adjustScrollbarPositions();
    void calcVisible();
    // The longest item in characters, plus one for the caret when editable.
    kw_int32 getMaxWidth() const;
    KwRect getVisibleRect() const;
    kw_int32 getItemHeight() const;
    kw_int32 getNumVisibleItems() const;
    kw_int32 getFirstVisibleRow() const { return firstVisibleRow; }
    kw_int32 getFirstVisibleColumn() const { return firstVisibleColumn; }

    void setShowIndex(bool show);
    void setFrameColor(const KwColor& c) { frameColor = &c; }
    void setFrameColor(const KwColor&&) = delete;
    void setFont(KwFont* newFont);
    KwFont* getFont() const { return font; }
    void setAutoHideVerticalBar(bool b) { autoHideVerticalBar = b; }
    void setAutoHideHorizontalBar(bool b) { autoHideHorizontalBar = b; }
    void setRowNumberBase(kw_int32 base) { rowNumberBase = base; }
    kw_int32 getRowNumberBase() const { return rowNumberBase; }
    void setShowSelection(bool b) { showSelection = b; }
    void setSelectionInNumbersOnly(bool b) { selectionInNumbersOnly = b; }
    void setAcceptsFocus(bool b) { acceptsFocus = b; }
    void setDimUnfocusedSelection(bool b) { dimUnfocusedSelection = b; }
    void setCentreSelection(bool b) { centreSelection = b; }
    void setScrollMovesSelection(bool b) { scrollMovesSelection = b; }
    void setSingleClickEdit(bool b) { singleClickEdit = b; }
    void setRightButtonSelects(bool b) { rightButtonSelects = b; }
    void setMaxEditLength(kw_int32 n) { maxEditLength = n; }
    kw_int32 getMaxEditLength() const { return maxEditLength; }
    void setColorQueryListener(ColorQueryListener* l) { colorQueryListener = l; }

    KwScrollbar* getVerticalScrollbar() const { return verticalBar; }
    KwScrollbar* getHorizontalScrollbar() const { return horizontalBar; }

private:
    void initialize();
    void deleteParts();
    // The background and the bars follow a new size or place.
    void rebuildParts();
    kw_int32 rowDigits() const;
    kw_int32 textOffset() const;
    kw_int32 charWidth() const;
    kw_int32 charHeight() const;
    kw_int32 selectedLength() const;
    void repaint();
    kw_int32 raiseInt(EEventDescriptor id, kw_int32 value);
    void moveSelection(kw_int32 index);
    // Left press or drag: true when the press should activate instead.
    bool select(const KwPoint& p);
    void activate(const KwPoint& p);
    void selectOrActivate(const KwPoint& p);
    void dragOrRepeat(KwEvent* event);
    void pressBars(KwEvent* event, bool& captured, bool otherCaptured);
    void handleKey(KwEvent* event);
    void handleCharacter(KwEvent* event);
    void commonEnd();
    void scrollStep(KwScrollbar* bar, EEventDescriptor id);

    bool border;
    const KwColor* frameColor;
    const KwColor* backgroundColor;
    const KwColor* textColor;
    bool editable;
    bool scrollable;
    bool autoHideVerticalBar;
    bool autoHideHorizontalBar;
    bool showRowNumbers;
    kw_int32 rowNumberBase;
    bool keepSelection;
    bool showSelection;
    bool selectionInNumbersOnly;
    bool acceptsFocus;
    bool dimUnfocusedSelection;
    bool centreSelection;
    bool scrollMovesSelection;
    bool singleClickEdit;
    bool rightButtonSelects;
    KwSimpleVector<KwString> items;
    kw_int32 firstVisibleRow;
    kw_int32 firstVisibleColumn;
    kw_int32 selection;
    kw_int32 editCursor;
    kw_int32 maxEditLength;
    kw_int32 blinkCounter;
    bool caretShown;
    kw_int32 visibleHeight;
    kw_int32 visibleWidth;
    KwButton* background;
    KwScrollbar* horizontalBar;
    KwScrollbar* verticalBar;
    KwScrollbar* capturedBar;
    bool leftCaptured;
    bool rightCaptured;
    bool leftPressed;
    bool rightPressed;
    KwFont* font;
    KwString* editBackup;
    kw_int32 savedFirstVisibleRow;
    kw_int32 savedFirstVisibleColumn;
    kw_int32 savedSelection;
    ColorQueryListener* colorQueryListener;
    // Length of the longest item, kept as items are added so that filling
    // a long list stays linear; recounted after edits.
    mutable kw_int32 longestItem;
    mutable bool longestItemStale;
};
