/*
 * Lays the tabs out as a row of buttons over a background and turns mouse events into scrolling or
 * a selection. A slot is a fixed place on screen: slot i shows tab firstVisible + i, so scrolling
 * moves no button but relabels the slots and marks the pressed one again. setNumTabs works out how
 * many slots fit and creates them with placeholder text, so adjustLabels and markSelectedSlot have
 * to follow it. A press selects and repaints at once, while the listener hears of the change only
 * on release.
 */
#include "shell/TabHeaderControl.h"

#include "config/GlobalColorConfig.h"
#include "controls/KwButton.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "fonts/KwFont.h"

#include <initializer_list>

namespace {

const char ellipsis = static_cast<char>(239);

// The label of a tab in a slot `available` pixels wide: shortened with the
// ellipsis, a changed document keeping its '*'.
KwString fitLabel(const KwString& text, kw_int32 available, kw_int32 charWidth)
{
    const kw_int32 len = static_cast<kw_int32>(text.length());
    const bool changedMark = len > 0 && text.charAt(len - 1) == '*';
    if (charWidth < 1)
        charWidth = 1;
    // For a changed document one character is set aside for the '*'. With 60 pixels and 8 per
    // character fit is 6, so "longsong.xm*" keeps 5 letters and becomes "longs", ellipsis, '*': 7
    // characters, 56 pixels.
    const kw_int32 fit = changedMark ? (available - charWidth) / charWidth : available / charWidth;
    if (len <= fit)
        return text;
    KwString label;
    if (fit - 1 > 0) {
        kw_int32 keep = fit - 1;
        // Dots right before the cut are dropped so that they don't run into the ellipsis: with fit
        // 6, "song.xm" is cut to "song." and then to "song".
        while (keep > 0 && text.charAt(keep - 1) == '.')
            keep--;
        label = text.subString(0, keep);
    }
    label.append(ellipsis);
    if (changedMark && label.charAt(label.length() - 1) != '*')
        label.append('*');
    return label;
}

} // namespace

TabHeaderControl::TabHeaderControl(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                                   const KwPoint& loc, const KwSize& sz)
    : KwControl(controlId, parentScreen, listener, loc, sz),
      faceColor(&KwUIConfig::color(KwUIConfig::ColorContainer)),
      background(new KwButton(0, parentScreen, nullptr, loc, sz, false, false, true)),
      leftButton(nullptr),
      rightButton(nullptr),
      minimumTabWidth(60),
      maximumTabWidth(200),
      tabButtons(16, true),
      tabs(16, true),
      capturedButton(nullptr),
      firstVisible(0),
      selected(0),
      selectedAtPress(0),
      slotWidth(0)
{
    background->setColor(*faceColor);
    background->setOwner(this);
}

TabHeaderControl::~TabHeaderControl()
{
    // The scroll buttons exist only while the tabs overflow; deleting a null pointer does nothing.
    delete background;
    delete leftButton;
    delete rightButton;
}

bool TabHeaderControl::isVisible() const
{
    // Visibility depends on the tab count too, so adding a second tab makes the strip appear
    // without a call to show.
    return KwControl::isVisible() && tabs.size() > 1;
}

void TabHeaderControl::setSize(const KwSize& newSize)
{
    KwControl::setSize(newSize);
    // The background is a button with its own geometry and has to be kept in step by hand.
    background->setSize(newSize);
    rebuild();
}

void TabHeaderControl::setLocation(const KwPoint& newLocation)
{
    KwControl::setLocation(newLocation);
    background->setLocation(newLocation);
    // Slots are placed in the strip's parent coordinates, not relative to the strip, so a move has
    // to lay them out again.
    rebuild();
}

void TabHeaderControl::rebuild()
{
    if (tabs.size() == 0)
        return;
    setNumTabs(tabs.size());
    adjustLabels();
    markSelectedSlot();
}

void TabHeaderControl::setNumTabs(kw_int32 count)
{
    const kw_int32 x = location.x, y = location.y, width = size.width, height = size.height;
    // The captured button may be a scroll button deleted further down, so a rebuild during a press
    // drops the capture.
    capturedButton = nullptr;
    tabButtons.removeAll();
    if (count < 1) {
        slotWidth = 0;
        return;
    }

    // Two pixels stay free at each side. A strip 300 wide with 3 tabs gets slots of 296 / 3 = 98;
    // with 8 tabs the 37 is raised to the minimum of 60.
    slotWidth = (width - 4) / count;
    if (minimumTabWidth != 0 && slotWidth < minimumTabWidth)
        slotWidth = minimumTabWidth;
    if (maximumTabWidth != 0 && slotWidth > maximumTabWidth)
        slotWidth = maximumTabWidth;

    kw_int32 slots = count;
    // Without the minimum the slots take at most width - 4 and always pass this test. The 3 tabs
    // need 294 of 300 and pass; the 8 tabs need 480 and overflow.
    if (count * slotWidth < width - 3) {
        delete leftButton;
        delete rightButton;
        leftButton = rightButton = nullptr;
    } else {
        // Too narrow for one minimum-width slot beside the scroll buttons:
        // one slot still, never a division by zero.
        slots = minimumTabWidth > 0 ? (width - 28) / minimumTabWidth : count;
        if (slots < 1)
            slots = 1;
        if (slots > count)
            slots = count;
        // 28 pixels go to the left margin, two 12-pixel scroll buttons and the right margin. At
        // width 300, 272 / 60 gives 4 slots, widened to 68 each, so they end at x + 274, just
        // where the left scroll button begins.
        slotWidth = (width - 28) / slots;
        if (slotWidth < 1)
            slotWidth = 1;
        // Existing scroll buttons are kept and only moved, so their size at creation doesn't
        // matter.
        if (leftButton == nullptr) {
            leftButton = new KwButton(ScrollLeftID, screen, this, KwPoint(0, 0), KwSize(12, 8), false, true, true);
            leftButton->setText("<");
            leftButton->setOwner(this);
        }
        if (rightButton == nullptr) {
            rightButton = new KwButton(ScrollRightID, screen, this, KwPoint(0, 0), KwSize(12, 8), false, true, true);
            rightButton->setText(">");
            rightButton->setOwner(this);
        }
        leftButton->setLocation(KwPoint(x + width - 26, y + 2));
        leftButton->setSize(KwSize(12, height - 4));
        rightButton->setLocation(KwPoint(x + width - 14, y + 2));
        rightButton->setSize(KwSize(12, height - 4));
    }

    for (kw_int32 i = 0; i < slots; i++) {
        KwButton* slot = new KwButton(FirstSlotID + i, screen, this, KwPoint(x + 2 + i * slotWidth, y + 2),
                                      KwSize(slotWidth, height - 4), false, true, false);
        slot->setAutoSizeFont(false);
        slot->setColor(*faceColor);
        slot->setText("Blabla");
        slot->setOwner(this);
        tabButtons.add(slot);
    }
}

void TabHeaderControl::adjustLabels()
{
    for (kw_int32 i = 0; i < tabButtons.size(); i++) {
        KwButton* slot = tabButtons.get(i);
        // May lie past the last tab after a removal, since removeTab leaves the number of slots
        // alone.
        const kw_int32 t = firstVisible + i;
        const TabHeader* tab = tabs.get(t);
        if (tab == nullptr) {
            slot->setText("");
            continue;
        }
        kw_int32 available = slotWidth - 4;
        if (available < 1)
            available = 1;
        const KwFont* font = slot->getFont();
        const kw_int32 charWidth = font != nullptr ? static_cast<kw_int32>(font->getCharWidth()) : 8;
        slot->setText(fitLabel(tab->text, available, charWidth));
        // The colour follows the tab's index, not the slot's, so a tab keeps its colour while the
        // strip scrolls.
        const GlobalColorConfig::GlobalColors colour =
            (t & 1) == 0 ? GlobalColorConfig::GlobalColorForegroundText : GlobalColorConfig::GlobalColorHighLightText;
        slot->setTextColor(GlobalColorConfig::getInstance()->getColor(colour));
    }
}

void TabHeaderControl::markSelectedSlot()
{
    for (kw_int32 i = 0; i < tabButtons.size(); i++)
        tabButtons.get(i)->setPressed(firstVisible + i == selected);
}

void TabHeaderControl::addTab(const TabHeader& tab)
{
    tabs.add(new TabHeader(tab));
    setNumTabs(tabs.size());
    setSelectedTab(tabs.size() - 1);
    // setNumTabs has just made new slots with placeholder text, and setSelectedTab relabels them
    // only if it had to scroll.
    adjustLabels();
}

bool TabHeaderControl::removeTab(kw_int32 index)
{
    if (index < 0 || index >= tabs.size())
        return false;
    tabs.remove(index);
    const kw_int32 slots = tabButtons.size();
    // Pulls the window back so that no slot stays empty while tabs are hidden on the left: with 3
    // slots and firstVisible 2, going from 5 tabs to 4 moves it to 1.
    if (firstVisible > tabs.size() - slots)
        firstVisible = tabs.size() - slots > 0 ? tabs.size() - slots : 0;
    if (selected >= tabs.size())
        selected = tabs.size() > 0 ? tabs.size() - 1 : 0;
    // Slots left without a tab show nothing.
    adjustLabels();
    markSelectedSlot();
    return true;
}

bool TabHeaderControl::setTabHeaderText(kw_int32 index, const KwString& text)
{
    TabHeader* tab = tabs.get(index);
    if (tab == nullptr)
        return false;
    tab->text = text;
    adjustLabels();
    return true;
}

void TabHeaderControl::assureTabVisible(kw_int32 index)
{
    // Scrolls by the least that brings the tab in: with 4 slots from tab 0, index 6 moves
    // firstVisible to 3, showing tabs 3 to 6. Labels and pressed marks are left to the caller.
    const kw_int32 slots = tabButtons.size();
    if (index < firstVisible)
        firstVisible = index;
    else if (slots > 0 && index >= firstVisible + slots)
        firstVisible = index - slots + 1;
    if (firstVisible < 0)
        firstVisible = 0;
}

void TabHeaderControl::setSelectedTab(kw_int32 index)
{
    // A selection made through this call sends no event and paints nothing; the caller does what
    // is needed.
    selected = index;
    const kw_int32 before = firstVisible;
    assureTabVisible(index);
    if (firstVisible != before)
        adjustLabels();
    markSelectedSlot();
}

void TabHeaderControl::shiftTabs(kw_int32 offset, bool repaint)
{
    kw_int32 first = firstVisible + offset;
    // Negative when there are fewer tabs than slots, which is why the clamp to zero comes last: 2
    // tabs in 4 slots give -2, then 0.
    const kw_int32 last = tabs.size() - tabButtons.size();
    if (first > last)
        first = last;
    if (first < 0)
        first = 0;
    if (first == firstVisible)
        return;
    firstVisible = first;
    markSelectedSlot();
    adjustLabels();
    if (repaint && screen != nullptr)
        screen->paintControl(this);
}

kw_int32 TabHeaderControl::handleTabClick(const KwPoint& point)
{
    kw_int32 hitSlot = -1;
    for (kw_int32 i = 0; i < tabButtons.size(); i++)
        if (tabButtons.get(i)->hit(point))
            hitSlot = i;
    // A slot without a tab selects nothing.
    if (hitSlot < 0 || firstVisible + hitSlot >= tabs.size())
        return -1;
    // Slots never receive mouse events themselves, so their pressed state is set here, which also
    // releases the slot selected before.
    for (kw_int32 i = 0; i < tabButtons.size(); i++)
        tabButtons.get(i)->setPressed(i == hitSlot);
    selected = firstVisible + hitSlot;
    if (screen != nullptr)
        screen->paintControl(this);
    return selected;
}

kw_int32 TabHeaderControl::handleEvent(KwObject* sender, KwEvent* event)
{
    // Repeat commands scroll just like first ones, one tab each.
    if (event->getID() != evCommand && event->getID() != evCommandRepeat)
        return 0;
    if (sender != leftButton && sender != rightButton)
        return 0;
    const kw_int32 slots = tabButtons.size();
    const kw_int32 count = tabs.size();
    kw_int32 first = firstVisible;
    if (sender == leftButton) {
        first = firstVisible - 1;
        // One step isn't enough if the window reaches more than one slot past the last tab: with 5
        // tabs, 3 slots and firstVisible 4 it jumps to 2, the last full window.
        if (count < firstVisible + slots - 1)
            first = count - slots;
    } else {
        first = firstVisible + 1;
        if (first > count - slots)
            first = count - slots;
    }
    if (first < 0)
        first = 0;
    if (first == firstVisible)
        return 0;
    firstVisible = first;
    markSelectedSlot();
    adjustLabels();
    if (screen != nullptr)
        screen->paintControl(this);
    return 0;
}

kw_int32 TabHeaderControl::dispatchEvent(KwEvent* event)
{
    switch (event->getID()) {
    case evLeftDown: {
        const KwPoint& p = event->getPoint();
        // Scroll buttons are tried before the slots, and the one hit receives the events that
        // follow until the release.
        for (KwButton* button : {leftButton, rightButton}) {
            if (button != nullptr && button->isEnabled() && button->isVisible() && button->hit(p)) {
                capturedButton = button;
                return button->dispatchEvent(event);
            }
        }
        // Remembered before the click changes it, so the release can tell a new choice from a
        // click on the tab already selected.
        selectedAtPress = selected;
        handleTabClick(p);
        return 0;
    }
    case evLeftUp:
        if (capturedButton != nullptr) {
            KwButton* button = capturedButton;
            // Cleared before the button handles the release, so whatever its command sets off
            // finds no capture in place.
            capturedButton = nullptr;
            return button->dispatchEvent(event);
        }
        if (selected != selectedAtPress && eventListener != nullptr) {
            // Updated before the listener runs, so the same change isn't reported twice. The event
            // carries the index as a kw_int32.
            selectedAtPress = selected;
            const kw_int32 index = selected;
            KwEvent changed(evSelectionChanged, &index, sizeof(index));
            eventListener->handleEvent(this, &changed);
        }
        return 0;
    default:
        if (capturedButton != nullptr)
            return capturedButton->dispatchEvent(event);
        return 0;
    }
}

void TabHeaderControl::paint(KwGraphicsAbstract* graphics)
{
    if (!isVisible())
        return;
    background->paint(graphics);
    if (leftButton != nullptr) {
        // Enabled states are refreshed only while painting, and dispatchEvent relies on them, so
        // each scroll must be followed by a paint. With 8 tabs in 4 slots the right button goes
        // off at firstVisible 4.
        leftButton->enable(firstVisible > 0);
        leftButton->paint(graphics);
    }
    if (rightButton != nullptr) {
        rightButton->enable(firstVisible + tabButtons.size() < tabs.size());
        rightButton->paint(graphics);
    }
    for (kw_int32 i = 0; i < tabButtons.size(); i++)
        tabButtons.get(i)->paint(graphics);
}
