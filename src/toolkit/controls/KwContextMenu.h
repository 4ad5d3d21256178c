// The pop-up menu control that the screen shows over everything: it owns
// its entries, follows the pointer, opens sub-menus beside itself and
// reports the chosen entry as a command with the entry's id.
#pragma once

#include "core/KwControl.h"
#include "core/KwString.h"

class KwFont;
class KwMenu;

class KwContextMenu : public KwControl
{
public:
    // Id of the "Hide menu" entry of a menu that hides itself.
    static constexpr kw_int32 hideMenuIdentifier = 65536;

    // A null font means the system font.
    KwContextMenu(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                  const KwColor& selectionColor, bool autoHide = false, KwFont* font = nullptr);
    KwContextMenu(kw_int32, KwScreen*, EventListenerInterface*, const KwPoint&, const KwColor&&, bool = false,
                  KwFont* = nullptr) = delete;
    ~KwContextMenu() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    // Both keep the menu and its shadow on the screen.
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;
    bool notifyParentOnHideRequested() const override { return notifyParentOnHide; }

    void addEntry(const KwString& text, kw_int32 identifier, KwContextMenu* subMenu = nullptr);
    void processMenuHit(const KwPoint& p);
    void showSubMenu(KwContextMenu* subMenu);
    bool hitMenu(const KwPoint& p) const;

    KwMenu* getMenu() const { return menu; }
    void setNotifyParentOnHide(bool b) { notifyParentOnHide = b; }
    void setSubMenu(bool b);
    kw_int32 getMenuSelection() const { return menuSelection; }

private:
    KwControl* topmost() const;
    void closeTopmost();
    KwContextMenu* highlightedSubMenu() const;

    const KwColor* color;
    [[maybe_unused]] const KwColor* selectionColor;
    bool autoHide;
    bool notifyParentOnHide;
    KwMenu* menu;
    kw_int32 menuSelection;
    bool startedWithMouseDrag;
    bool ignoreRelease;
    bool pointerEntered;
};
