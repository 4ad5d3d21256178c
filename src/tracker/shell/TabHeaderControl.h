// A tab strip for the open documents: one button per visible tab, scroll
// buttons when the tabs do not fit, labels shortened to the slot width with
// alternating text colours, and a selection event when the user picks
// another tab. A strip with fewer than two tabs is not drawn.
#pragma once

#include "core/KwControl.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwButton;

class TabHeaderControl : public KwControl, public EventListenerInterface
{
public:
    struct TabHeader
    {
        KwString text;
        kw_int32 tag;

        TabHeader() : tag(0) {}
        TabHeader(const KwString& t, kw_int32 g) : text(t), tag(g) {}
    };

    enum
    {
        FirstSlotID = 4096,
        ScrollLeftID = 0,
        ScrollRightID = 1
    };

    TabHeaderControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                     const KwSize& size);
    ~TabHeaderControl() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    bool isVisible() const override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;

    // The scroll buttons' commands.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;

    void addTab(const TabHeader& tab);
    bool removeTab(kw_int32 index);
    TabHeader* getTab(kw_int32 index) const { return tabs.get(index); }
    kw_int32 getNumTabs() const { return tabs.size(); }
    bool setTabHeaderText(kw_int32 index, const KwString& text);
    void setSelectedTab(kw_int32 index);
    kw_int32 getSelectedTab() const { return selected; }
    void assureTabVisible(kw_int32 index);
    void shiftTabs(kw_int32 offset, bool repaint = true);
    // The new selected index, or -1 when the point is on no tab.
    kw_int32 handleTabClick(const KwPoint& point);
    void setNumTabs(kw_int32 count);
    void adjustLabels();

    kw_int32 getFirstVisible() const { return firstVisible; }
    kw_int32 getNumSlots() const { return tabButtons.size(); }
    KwButton* getSlot(kw_int32 index) const { return tabButtons.get(index); }
    kw_int32 getSlotWidth() const { return slotWidth; }
    KwButton* getLeftScrollButton() const { return leftButton; }
    KwButton* getRightScrollButton() const { return rightButton; }

private:
    void markSelectedSlot();
    void rebuild();

    const KwColor* faceColor;
    KwButton* background;
    KwButton* leftButton;
    KwButton* rightButton;
    kw_int32 minimumTabWidth;
    kw_int32 maximumTabWidth;
    KwSimpleVector<KwButton> tabButtons;
    KwSimpleVector<TabHeader> tabs;
    KwButton* capturedButton;
    kw_int32 firstVisible;
    kw_int32 selected;
    kw_int32 selectedAtPress;
    kw_int32 slotWidth;
};
