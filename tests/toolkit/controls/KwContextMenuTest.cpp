/*
 * Drives a popup menu through simulated pointer input and checks its size and place, its
 * highlight, the commands it sends and the pixels it paints. A rig builds a menu of three entries
 * that is not on the screen until open places it and hands it to the screen; from then on, input
 * sent to the screen reaches the menu. A chosen entry comes back as an evCommand carrying its
 * identifier, and the screen's count of open menus shows whether it closed. Entry positions are
 * counted from 0 while identifiers are free numbers, and the tests use both.
 */
#include "core/KwContainer.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "core/KwUIConfig.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

using namespace zt_test;

namespace {

const KwColor selection(128, 128, 255);

struct MenuRig : ScreenRig
{
    explicit MenuRig(bool autoHide = false) : input(screen)
    {
        menu = new KwContextMenu(0, &screen, &listener, KwPoint(0, 0), selection, autoHide);
        menu->addEntry("abc", 1);
        menu->addEntry("defg", 2);
        menu->addEntry("hijkl", 3);
    }

    // The menu is taken off the screen before it is deleted, since the screen outlives this
    // destructor body and would otherwise hold a pointer to a deleted menu.
    ~MenuRig()
    {
        screen.setContextMenuControl(nullptr, false);
        delete menu;
    }

    // The menu is placed before it is shown, and setLocation may move it to fit. Tests therefore
    // take points from getLocation, by way of on, rather than from x and y.
    void open(int x, int y)
    {
        menu->setLocation(KwPoint(x, y));
        screen.setContextMenuControl(menu, true);
    }

    // Point on entry i of a menu at (x, y).
    static KwPoint on(const KwContextMenu* m, int i)
    {
        // Entries are 8 pixels high and begin 4 below the top edge; the 3 aims at the middle. For
        // a menu at y = 50, entry 1 is hit at 65.
        return KwPoint(m->getLocation().x + 10, m->getLocation().y + 4 + 8 * i + 3);
    }

    std::vector<kw_int32> commands() const
    {
        // The identifiers of the chosen entries in order, limited to commands sent by this rig's
        // own menu.
        std::vector<kw_int32> v;
        for (const auto& e : intEventsFrom(listener, menu, evCommand, evCommand))
            v.push_back(e.second);
        return v;
    }

    void clickOn(int i)
    {
        const KwPoint p = on(menu, i);
        click(input, p.x, p.y);
    }

    RecordingListener listener;
    PlatformInput input;
    KwContextMenu* menu;
};

kw_int32 shade(kw_int32 first, kw_int32 second, kw_int32 h, kw_int32 r)
{
    // Fixed point with 16 fraction bits. Row 0 is exactly the first colour, and the second would
    // be reached at row h, one past the end.
    const kw_int32 step = ((second - first) * 65536) / h;
    return (first * 65536 + r * step) >> 16;
}

} // namespace

TEST(KwContextMenu, SizeFollowsTheEntries)
{
    MenuRig rig;
    // Five characters of 8 pixels plus 5 make 45, and three rows of 8 plus 4 make 28.
    EXPECT_EQ(rig.menu->getSize(), KwSize(45, 28));

    MenuRig hiding(true);
    // Auto-hide adds a separator and "Hide menu", whose nine characters are now the longest: 9 * 8
    // + 5 = 77 and 5 * 8 + 4 = 44.
    EXPECT_EQ(hiding.menu->getSize(), KwSize(77, 44));
    // A later entry goes in before the separator, so the hide entry stays last. The separator's
    // text grows with the longest name, here to 11 characters.
    hiding.menu->addEntry("mnopqrstuvw", 4);
    const KwSimpleVector<KwMenu::Entry>& entries = hiding.menu->getMenu()->getEntries();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries.get(3)->identifier, 4);
    EXPECT_EQ(entries.get(4)->identifier, -1);
    EXPECT_EQ(std::string(entries.get(4)->name.getStrBuffer()), std::string(11, static_cast<char>(196)));
    EXPECT_EQ(std::string(entries.get(5)->name.getStrBuffer()), "Hide menu");
    EXPECT_EQ(entries.get(5)->identifier, KwContextMenu::hideMenuIdentifier);
}

TEST(KwContextMenu, StaysOnTheScreen)
{
    MenuRig rig(true);
    rig.menu->setLocation(KwPoint(300, 230));
    // Two pixels are kept free for the shadow: 320 - 77 - 2 = 241 and 240 - 44 - 2 = 194.
    EXPECT_EQ(rig.menu->getLocation(), KwPoint(241, 194));
    rig.menu->setLocation(KwPoint(-20, -3));
    EXPECT_EQ(rig.menu->getLocation(), KwPoint(0, 0));
}

TEST(KwContextMenu, PointerHighlightsEntriesFourPixelsDown)
{
    MenuRig rig;
    rig.open(50, 50);
    // The menu starts at y = 50, so 53 is still on its upper edge. Entry 0 takes 54 to 61, and
    // entry 1 begins at 62.
    rig.input.move(60, 53);
    EXPECT_EQ(rig.menu->getMenuSelection(), -1);
    rig.input.move(60, 54);
    EXPECT_EQ(rig.menu->getMenuSelection(), 0);
    rig.input.move(60, 61);
    EXPECT_EQ(rig.menu->getMenuSelection(), 0);
    rig.input.move(60, 62);
    EXPECT_EQ(rig.menu->getMenuSelection(), 1);
    // Across, the menu ends earlier for the pointer than for the eye: it is 45 pixels wide, but
    // offset 41 no longer hits.
    EXPECT_FALSE(rig.menu->hitMenu(KwPoint(50 + 41, 60)));
    EXPECT_TRUE(rig.menu->hitMenu(KwPoint(50 + 40, 60)));
}

TEST(KwContextMenu, TheOpeningClickNeverChooses)
{
    MenuRig rig;
    // Opened while the right button is held, as the editors do.
    rig.input.rightDown(60, 60);
    rig.open(50, 50);
    const KwPoint second = MenuRig::on(rig.menu, 1);
    rig.input.move(second.x, second.y);
    // The release falls on an entry yet belongs to a press made before the menu was open, so the
    // menu must stay up and send nothing.
    rig.input.rightUp(second.x, second.y);
    EXPECT_TRUE(rig.commands().empty());
    EXPECT_TRUE(rig.screen.hasContextMenu(rig.menu));

    rig.clickOn(1);
    EXPECT_EQ(rig.commands(), (std::vector<kw_int32>{2}));
    EXPECT_EQ(rig.screen.getNumContextMenuControls(), 0);
    EXPECT_EQ(rig.menu->getMenuSelection(), -1);
    // Every event the menu gets also reaches its listener, with it as sender.
    EXPECT_GT(rig.listener.count(evLeftDown), 0u);
    for (const RecordedEvent& e : rig.listener.events)
        EXPECT_EQ(e.sender, rig.menu);
}

TEST(KwContextMenu, DisabledEntriesAndSeparatorsAreNeverChosen)
{
    MenuRig rig(true);
    // setState goes by identifier, so 3 is the entry at position 2. An identifier that no entry
    // has, such as 7, returns false.
    EXPECT_TRUE(rig.menu->getMenu()->setState(3, KwMenu::StateDisabled));
    EXPECT_FALSE(rig.menu->getMenu()->setState(7, KwMenu::StateDisabled));
    rig.open(50, 50);
    // clickOn goes by position. Neither click closes the menu, or the later click on position 4
    // would find nothing to choose.
    rig.clickOn(2);
    rig.clickOn(3); // the separator
    EXPECT_TRUE(rig.commands().empty());
    EXPECT_EQ(rig.menu->getMenuSelection(), -1);

    rig.clickOn(4); // "Hide menu"
    EXPECT_EQ(rig.commands(), (std::vector<kw_int32>{KwContextMenu::hideMenuIdentifier}));
    EXPECT_EQ(rig.screen.getNumContextMenuControls(), 0);
}

TEST(KwContextMenu, SubMenusOpenBesideTheirEntryAndFoldAway)
{
    MenuRig rig;
    // The sub-menu has a listener of its own, which lets the test see that its commands go there
    // and not to the parent's.
    RecordingListener subListener;
    KwContextMenu* sub = new KwContextMenu(0, &rig.screen, &subListener, KwPoint(0, 0), selection);
    sub->setSubMenu(true);
    sub->addEntry("one", 11);
    sub->addEntry("two", 12);
    rig.menu->addEntry("more", 4, sub);
    rig.open(50, 50);

    const KwPoint more = MenuRig::on(rig.menu, 3);
    rig.input.move(more.x, more.y);
    ASSERT_EQ(rig.screen.getLastContextMenuControl(), sub);
    // The sub-menu overlaps its parent by 2 pixels, at x = 93, and starts at y = 72. Its first
    // entry then takes rows 76 to 83, level with the parent's fourth at 78 to 85.
    EXPECT_EQ(sub->getLocation(), KwPoint(50 + 45 - 2, 50 - 2 + 3 * 8));
    // The entry leading to the open sub-menu stays lit.
    rig.screen.paint();
    EXPECT_NE(rig.device.getPixel(50 + 41, 50 + 3 * 8 + 5), rig.device.getPixel(50 + 41, 50 + 1 * 8 + 5));

    // Into the sub-menu and back onto the parent: it folds away.
    const KwPoint two = MenuRig::on(sub, 1);
    rig.input.move(two.x, two.y);
    EXPECT_EQ(sub->getMenuSelection(), 1);
    const KwPoint first = MenuRig::on(rig.menu, 0);
    rig.input.move(first.x, first.y);
    EXPECT_EQ(rig.screen.getLastContextMenuControl(), rig.menu);

    // A chosen sub-menu entry reports to the sub-menu's listener and closes all.
    rig.input.move(more.x, more.y);
    rig.input.move(two.x, two.y);
    click(rig.input, two.x, two.y);
    EXPECT_EQ(intEventsFrom(subListener, sub, evCommand, evCommand),
              (std::vector<std::pair<EEventDescriptor, kw_int32>>{{evCommand, 12}}));
    EXPECT_EQ(rig.screen.getNumContextMenuControls(), 0);
    // The test owns the sub-menu and deletes it here, once no menu is left on the screen.
    delete sub;
}

TEST(KwContextMenu, StripesBevelShadowAndHighlightBar)
{
    MenuRig rig;
    // Something not black behind the menu, to tell the shadow from it.
    rig.screen.addControl(new KwContainer(1, &rig.screen, nullptr, KwPoint(0, 0), KwSize(320, 240), false));
    rig.open(50, 50);
    rig.input.move(60, 63); // entry 1
    rig.screen.paint(true, true);
    const int x = 50, y = 50, W = 45, right = x + W, bottom = y + 3 * 8 + 4;
    // Five greys repeat down the menu, counted from its top edge and darkened by 64. The first row
    // tested is row 1, so it is 210 - 64 = 146.
    const kw_int32 pattern[5] = {224, 210, 198, 210, 224};
    for (int r = y + 1; r < bottom - 1; r++) {
        if (r >= y + 8 + 1 && r < y + 8 + 1 + 9)
            continue; // under the highlight bar
        const kw_int32 grey = pattern[(r - y) % 5] - 64;
        EXPECT_EQ(rig.device.getPixel(right - 2, r), KwColor(grey, grey, grey)) << r;
    }
    const KwColor& frame = KwUIConfig::color(KwUIConfig::ColorMenuBackground);
    EXPECT_EQ(rig.device.getPixel(x + 20, y), frame.scaled(87163));
    EXPECT_EQ(rig.device.getPixel(x, y + 10), frame.scaled(87163));
    EXPECT_EQ(rig.device.getPixel(x + 20, bottom - 1), frame.scaled(20000));
    EXPECT_EQ(rig.device.getPixel(right - 1, y + 10), frame.scaled(20000));
    // Two pixels of black shadow right and below, set off by one pixel.
    EXPECT_EQ(picture(rig.device, KwRect(right - 1, bottom - 1, right + 3, bottom + 3), KwColor(0, 0, 0)),
              ".##.\n"
              "###.\n"
              "###.\n"
              "....\n");

    // The bar: dark to light over its upper half, light to dark below.
    const KwColor light = selection.scaled(75000), dark = selection.scaled(45000);
    // The bar of entry 1 is 9 rows high, from 59 to 67, split into 4 rows getting lighter and 5
    // getting darker. The lower part starts at the full light colour, which the upper part stops
    // just short of.
    const int top = y + 8 + 1;
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(rig.device.getPixel(right - 3, top + r).r, shade(dark.r, light.r, 4, r)) << r;
    for (int r = 0; r < 5; r++)
        EXPECT_EQ(rig.device.getPixel(right - 3, top + 4 + r).b, shade(light.b, dark.b, 5, r)) << r;

    // Texts: black on a grey 127 shadow; the lit entry white on black.
    auto count = [&](int row, const KwColor& c) {
        // Counts pixels of one exact colour in the text area of an entry. The area is one pixel
        // larger than five glyphs each way, to take in a shadow set off by one pixel.
        int n = 0;
        for (int yy = y + row * 8 + 2; yy < y + row * 8 + 11; yy++)
            for (int xx = x + 2; xx < x + 2 + 5 * 8 + 1; xx++)
                n += rig.device.getPixel(xx, yy) == c;
        return n;
    };
    EXPECT_GT(count(0, KwColor(0, 0, 0)), 5);
    EXPECT_GT(count(0, KwColor(127, 127, 127)), 5);
    EXPECT_GT(count(1, KwColor(255, 255, 255)), 5);
    EXPECT_EQ(count(1, KwColor(127, 127, 127)), 0);

    // A disabled entry is drawn in the frame colour, without shadow.
    rig.menu->getMenu()->setState(3, KwMenu::StateDisabled);
    rig.screen.paint(true, true);
    EXPECT_GT(count(2, frame), 5);
    EXPECT_EQ(count(2, KwColor(127, 127, 127)), 0);
}
