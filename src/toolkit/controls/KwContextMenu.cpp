/*
 * Runs one level of a pop-up menu and, through the screen's stack of context menus, the sub-menus
 * opened from it. dispatchEvent turns the pointer position into menuSelection by way of
 * processMenuHit, then opens or closes sub-menus to match, and a release on a plain entry sends
 * evCommand with its identifier. An index of -1 means that no entry is selected, and an entry
 * whose identifier is -1 is a separator. addEntry sets the control's size from the entries, so the
 * menu should be filled before it is placed.
 */
#include "controls/KwContextMenu.h"

#include "fonts/KwFont.h"
#include "controls/KwMenu.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"

// The initialiser of menu reads *color, so color has to stay declared before menu in the class.
KwContextMenu::KwContextMenu(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                             const KwPoint& loc, const KwColor& selection, bool hides, KwFont* font)
    : KwControl(controlId, parentScreen, listener, loc, KwSize(0, 0)),
      color(&KwUIConfig::color(KwUIConfig::ColorMenuBackground)),
      selectionColor(&selection),
      autoHide(hides),
      notifyParentOnHide(false),
      menu(new KwMenu(font != nullptr ? font : KwFont::getFont(KwFont::FONT_SYSTEM), selection, *color)),
      menuSelection(-1),
      startedWithMouseDrag(false),
      ignoreRelease(false),
      pointerEntered(false)
{
    menu->setTextColors(KwUIConfig::color(KwUIConfig::ColorMenuTextBright),
                        KwUIConfig::color(KwUIConfig::ColorMenuTextDark));
}

KwContextMenu::~KwContextMenu()
{
    delete menu;
}

void KwContextMenu::setSubMenu(bool b)
{
    menu->setSubMenu(b);
}

// With autoHide the separator and the "Hide menu" entry are taken off the end, the new entry is
// added, and both are put back, so they stay last.
void KwContextMenu::addEntry(const KwString& text, kw_int32 identifier, KwContextMenu* subMenu)
{
    KwSimpleVector<KwMenu::Entry>& entries = menu->getEntries();
    if (autoHide) {
        const KwMenu::Entry* last = entries.get(entries.size() - 1);
        if (last != nullptr && last->identifier == hideMenuIdentifier) {
            entries.remove(entries.size() - 1);
            last = entries.get(entries.size() - 1);
            if (last != nullptr && last->identifier == -1)
                entries.remove(entries.size() - 1);
        }
    }
    entries.add(new KwMenu::Entry(text, identifier, subMenu));
    if (autoHide) {
        // At least 9 characters, the length of "Hide menu", so the line is no shorter than that
        // entry.
        const kw_int32 n = menu->getMaxWidth() > 9 ? menu->getMaxWidth() : 9;
        KwString line;
        for (kw_int32 i = 0; i < n; i++)
            line.append(static_cast<char>(196));
        entries.add(new KwMenu::Entry(line, -1, nullptr));
        entries.add(new KwMenu::Entry("Hide menu", hideMenuIdentifier, nullptr));
    }
    if (subMenu != nullptr)
        subMenu->menu->setParentMenu(this);
    const KwRect r = menu->getBoundingRect();
    setSize(KwSize(r.x2, r.y2));
}

// On a screen 640 wide, a menu of 100 asked to open at x = 600 moves to 640 - 100 - 2 = 538. Zero
// is applied last, so a menu larger than the screen keeps its top left corner in view.
void KwContextMenu::setLocation(const KwPoint& p)
{
    kw_int32 x = p.x, y = p.y;
    if (screen != nullptr) {
        if (x + size.width + 1 >= screen->getWidth())
            x = screen->getWidth() - size.width - 2;
        if (y + size.height + 1 >= screen->getHeight())
            y = screen->getHeight() - size.height - 2;
    }
    location = KwPoint(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

void KwContextMenu::setSize(const KwSize& s)
{
    size = s;
    if (screen == nullptr)
        return;
    if (location.x + size.width + 1 >= screen->getWidth())
        location.x = screen->getWidth() - size.width - 2;
    if (location.y + size.height + 1 >= screen->getHeight())
        location.y = screen->getHeight() - size.height - 2;
}

bool KwContextMenu::hitMenu(const KwPoint& p) const
{
    const KwRect r = menu->getBoundingRect();
    return p.x >= location.x && p.x < location.x + r.x2 - 4 && p.y >= location.y && p.y < location.y + r.y2 - 4;
}

KwControl* KwContextMenu::topmost() const
{
    return screen != nullptr ? screen->getLastContextMenuControl() : nullptr;
}

void KwContextMenu::closeTopmost()
{
    if (screen != nullptr)
        screen->removeLastContextMenuControl(true);
}

// A menuSelection of -1 relies on get() giving null for an index outside the list.
KwContextMenu* KwContextMenu::highlightedSubMenu() const
{
    const KwMenu::Entry* entry = menu->getEntries().get(menuSelection);
    return entry != nullptr ? entry->subMenu : nullptr;
}

// Takes 4 pixels off the top and divides by the entry height: 30 pixels down with entries of 12
// gives 26 / 12 = 2. Disabled entries, separators and points past the last entry give -1, and only
// a change repaints.
void KwContextMenu::processMenuHit(const KwPoint& p)
{
    const kw_int32 before = menuSelection;
    const KwRect r = menu->getBoundingRect();
    const kw_int32 dx = p.x - location.x;
    const kw_int32 dy = p.y - location.y - 4;
    kw_int32 index = -1;
    if (dx >= 0 && dx < r.x2 && dy >= 0) {
        index = dy / menu->getEntryHeight();
        const KwMenu::Entry* entry = menu->getEntries().get(index);
        if (entry == nullptr || (entry->state & KwMenu::StateDisabled) || entry->identifier == -1)
            index = -1;
    }
    menuSelection = index;
    if (menuSelection != before && screen != nullptr)
        screen->paintContextMenuControl(this, true);
}

void KwContextMenu::showSubMenu(KwContextMenu* sub)
{
    if (sub == nullptr || sub == topmost() || screen == nullptr)
        return;
    // The vertical position comes from menuSelection, so the entry that leads to the sub-menu must
    // be the selected one. The 2 pixels make the two menus overlap slightly.
    KwPoint p(location.x + size.width - 2, location.y - 2 + menuSelection * menu->getEntryHeight());
    // More than half of it would leave the screen on the right: open it on
    // the left instead.
    if (screen->getWidth() + sub->size.width / 2 < p.x + sub->size.width)
        p.x = location.x - sub->size.width;
    sub->setLocation(p);
    screen->addContextMenuControl(sub, true);
}

kw_int32 KwContextMenu::dispatchEvent(KwEvent* event)
{
    if (eventListener == nullptr)
        return -1;
    switch (event->getID()) {
    case evLeftDown: {
        // A press made on the menu itself makes the next release count again.
        startedWithMouseDrag = ignoreRelease = false;
        processMenuHit(event->getPoint());
        KwContextMenu* sub = highlightedSubMenu();
        if (sub != nullptr) {
            if (sub == topmost()) {
                // A second click folds the sub-menu away.
                closeTopmost();
            } else {
                // Another sub-menu lies on top; it goes before the new one opens.
                if (topmost() != this && topmost() != sub)
                    closeTopmost();
                showSubMenu(sub);
            }
        }
        break;
    }
    case evLeftDrag:
    case evRightDrag:
    case evMouseMove: {
        const KwPoint p = event->getPoint();
        if (hit(p)) {
            // Until the pointer has been inside, being over the parent is normal, as that is where
            // the sub-menu was opened from. Without this flag it would fold at once.
            pointerEntered = true;
        } else if (pointerEntered && menu->getParentMenu() != nullptr && menu->getParentMenu()->hit(p)) {
            // Back on the parent: fold this sub-menu away.
            closeTopmost();
            break;
        }
        if (event->getID() != evMouseMove)
            startedWithMouseDrag = true;
        processMenuHit(p);
        KwControl* top = topmost();
        if (menuSelection >= 0) {
            KwContextMenu* sub = highlightedSubMenu();
            if (sub != nullptr) {
                if (sub != top) {
                    // Only a menu with a parent is closed here, so the root menu stays open.
                    if (top != nullptr && static_cast<KwContextMenu*>(top)->menu->getParentMenu() != nullptr)
                        closeTopmost();
                    showSubMenu(sub);
                }
            } else if (top != this) {
                closeTopmost();
            }
        } else if (top != nullptr && top != this && !top->hit(p) && hit(p)) {
            closeTopmost();
        }
        break;
    }
    case evLeftUp:
    case evRightUp: {
        // A right release chooses an entry only after a drag, and neither button does while
        // ignoreRelease is set.
        if ((event->getID() == evRightUp && !startedWithMouseDrag) || ignoreRelease)
            break;
        processMenuHit(event->getPoint());
        const KwMenu::Entry* entry = menu->getEntries().get(menuSelection);
        if (entry != nullptr && entry->subMenu == nullptr && entry->identifier != -1) {
            // A copy on the stack, so the command's data does not depend on the entry while the
            // listener runs.
            kw_int32 identifier = entry->identifier;
            KwEvent command(evCommand, &identifier, sizeof(identifier));
            eventListener->handleEvent(this, &command);
            if (screen != nullptr)
                screen->setContextMenuControl(nullptr, true);
            menuSelection = -1;
        }
        break;
    }
    case evFocusIn:
    case evFocusInQuiet:
        menuSelection = -1;
        // The release that belongs to the click which opened the menu must not choose an entry.
        ignoreRelease = true;
        startedWithMouseDrag = pointerEntered = false;
        break;
    case evFocusOut:
    case evFocusOutQuiet:
        menuSelection = -1;
        ignoreRelease = startedWithMouseDrag = pointerEntered = false;
        break;
    default: break;
    }
    return eventListener->handleEvent(this, event);
}

void KwContextMenu::paint(KwGraphicsAbstract* g)
{
    if (!isVisible())
        return;
    // A local copy, so lighting the open sub-menu's entry does not alter the selection.
    kw_int32 highlight = menuSelection;
    // The entry that leads to the open sub-menu stays lit.
    const KwControl* top = topmost();
    const KwSimpleVector<KwMenu::Entry>& entries = menu->getEntries();
    for (kw_int32 i = 0; i < entries.size(); i++)
        if (top != nullptr && entries.get(i)->subMenu == top)
            highlight = i;
    menu->paint(g, location.x, location.y, highlight);
}
