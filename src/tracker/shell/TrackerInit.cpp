// The main screen: its containers and controls with their ids, built once at
// start-up. Every position is an absolute screen coordinate; the rows of the
// tables below are relative to their container's corner.

#include "shell/Tracker.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "core/KwUIConfig.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "instrument/PianoControl.h"
#include "pattern/PatternEditorControl.h"
#include "playback/PlayerController.h"
#include "shell/SectionAbstract.h"
#include "shell/SectionSwitcher.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "views/PeakLevelControl.h"
#include "views/ScopesControl.h"

#include <initializer_list>

namespace {

// Decides a button's border and colours. Only Std gets a border; Theme and Key are both flat, and
// only Theme replaces the default colours. Builder::button tests for Std and Theme by name, so a
// new value added here would behave exactly like Key until that method learns about it.
enum Style
{
    Std,   // border, clickable, updated on press, default colours
    Theme, // theme face, static-text colour
    Key    // no border, clickable, updated on press, default colours
};

// Flags beyond a style's own: what the tables say per control.
enum Flags
{
    // Each flag is its own bit, so a table row can join several with |, for example FlagTiny |
    // FlagHidden gives 1 + 16 = 17. A further flag needs the next free power of two, 128.
    // Builder::text looks at FlagTiny and FlagHidden only; the other flags have no effect on a
    // text.
    FlagTiny = 1,
    FlagNoUpdate = 2,    // the owner draws the pressed state
    // Covers FlagNoUpdate as well and removes the border whatever the style, so combining it with
    // Std gives a flat button.
    FlagOnlyClickable = 4, // no border, clickable, not updated on press
    FlagPressed = 8,
    FlagHidden = 16,
    FlagVertical = 32,
    FlagShiftLeft = 64
};

KwFont* tinyFont()
{
    return KwFont::getFont(KwFont::FONT_TINY);
}

// Creates controls for one container and adds each to it at once. It is a short-lived helper on
// the stack: it keeps plain pointers and deletes nothing, so the controls and the container
// outlive it. The listener given here is the default for buttons only; texts get the one passed in
// their own call.
class Builder
{
public:
    Builder(KwScreen* s, EventListenerInterface* l, KwContainer* c) : screen(s), listener(l), container(c) {}

    // Works out the three constructor switches from style and flags, applies the looks, then adds
    // the button to the container. x and y are relative to the container. A null buttonListener
    // means the builder's own listener, which lets one panel mix buttons that report to different
    // listeners, as the jam page does.
    KwButton* button(kw_int32 id, Style style, const char* caption, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h,
                     kw_int32 flags = 0, EventListenerInterface* buttonListener = nullptr)
    {
        bool border = style == Std;
        bool clickable = true;
        bool update = (flags & FlagNoUpdate) == 0;
        if (flags & FlagOnlyClickable) {
            border = false;
            update = false;
        }
        // The control is given a screen position, so the container's corner is added here once and
        // the callers' tables can stay relative.
        const KwPoint at = origin(x, y);
        KwButton* b = new KwButton(id, screen, buttonListener != nullptr ? buttonListener : listener, at, KwSize(w, h),
                                   border, clickable, update);
        if (style == Theme) {
            b->setColor(TrackerConfig::colorThemeMain);
            b->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
        }
        if (flags & FlagTiny)
            b->setFont(tinyFont());
        if (flags & FlagVertical)
            b->setVerticalText(true);
        if (flags & FlagShiftLeft)
            b->setXOffset(-1);
        b->setText(caption);
        b->setPressed((flags & FlagPressed) != 0);
        if (flags & FlagHidden)
            b->hide(true);
        container->addControl(b);
        return b;
    }

    // Unlike button(), this passes textListener on as it is: leaving it out gives the text no
    // listener rather than the builder's. A text that should report clicks, such as the title
    // heading, must therefore be given one explicitly.
    KwStaticText* text(kw_int32 id, const char* caption, kw_int32 x, kw_int32 y, bool shadow,
                       EventListenerInterface* textListener = nullptr, kw_int32 flags = 0)
    {
        KwStaticText* t = new KwStaticText(id, screen, textListener, origin(x, y), caption, shadow);
        if (flags & FlagTiny) {
            // The constructor received the caption before the tiny font was chosen, so the extent
            // has to be calculated again once the font is changed. Otherwise the text would keep
            // the size of the default font.
            t->setFont(tinyFont());
            t->calcExtent();
        }
        if (flags & FlagHidden)
            t->hide(true);
        container->addControl(t);
        return t;
    }

    // A caption with a shadow and no listener. value() below is the same without the shadow, which
    // sets the changing figures apart from their fixed labels.
    KwStaticText* label(kw_int32 id, const char* caption, kw_int32 x, kw_int32 y, kw_int32 flags = 0)
    {
        return text(id, caption, x, y, true, nullptr, flags);
    }

    KwStaticText* value(kw_int32 id, const char* caption, kw_int32 x, kw_int32 y, kw_int32 flags = 0)
    {
        return text(id, caption, x, y, false, nullptr, flags);
    }

    // Turns a position inside the container into a screen position. For the title line, whose
    // corner is (114, h - 80), origin(2, 10) gives (116, h - 70). The corner is read at the moment
    // of the call, so the container must already have its place when controls are built.
    KwPoint origin(kw_int32 x, kw_int32 y) const
    {
        const KwPoint& corner = container->getLocation();
        return KwPoint(corner.x + x, corner.y + y);
    }

    KwScreen* screen;
    EventListenerInterface* listener;
    KwContainer* container;
};

// Creates an empty container in the theme colour at a screen position. It is not added to the
// screen here: each caller fills it first, hides it if it should start hidden, and then calls
// screen->addControl itself.
KwContainer* panel(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, kw_int32 x, kw_int32 y,
                   kw_int32 w, kw_int32 h)
{
    KwContainer* c = new KwContainer(id, screen, listener, KwPoint(x, y), KwSize(w, h), false);
    c->setColor(TrackerConfig::colorThemeMain);
    return c;
}

// The panels' pianos play the note under the pointer through the on-screen
// keyboard, starting with middle C in view.
PianoControl* addPiano(KwScreen* screen, KwContainer* container, EventListenerInterface* keys, kw_int32 x,
                       kw_int32 y, const KwSize& size, kw_int32 xScale, kw_int32 yScale)
{
    // Repeats the sum of Builder::origin, because this function is handed the container and not a
    // builder.
    const KwPoint& corner = container->getLocation();
    PianoControl* piano =
        new PianoControl(ControlPiano, screen, keys, KwPoint(corner.x + x, corner.y + y), size, 96, true);
    piano->setColor(TrackerConfig::colorThemeMain);
    piano->mode = PianoControl::ModePlay;
    piano->setxScale(xScale);
    piano->setyScale(yScale);
    piano->assureNoteVisible(48);
    container->addControl(piano);
    return piano;
}

} // namespace

void Tracker::initUI()
{
    // The whole layout hangs on these two sizes and is measured up from the bottom edge: the tab
    // bar takes the last 16 lines and the control panels the 64 above it, which is where the
    // recurring h - 80 comes from.
    const kw_int32 w = screen->getWidth();
    const kw_int32 h = screen->getHeight();

    // The sections are initialised before any container, list box or grid below exists, so a
    // section's init() must not look for them.
    for (kw_int32 i = 0; i < sections->size(); i++)
        sections->get(i)->init();

    // Title line.
    {
        // The title line, speed and pattern panels fill the space beside the order list. The title
        // line spans x 114 to 320 and is 24 high, so the two panels under it start at h - 80 + 24
        // = h - 56. The speed panel is 97 wide, which puts the pattern panel at 114 + 97 = 211,
        // and 211 + 109 ends at 320 again.
        KwContainer* c = panel(ContainerTitleLine, screen, this, 114, h - 80, 206, 24);
        Builder b(screen, this, c);
        KwListBox* title =
            new KwListBox(ListSongTitle, screen, this, b.origin(2, 10), KwSize(202, 12), true, true, false, false);
        title->setMaxEditLength(20);
        title->setSingleClickEdit(true);
        title->setShowSelection(false);
        title->setFrameColor(TrackerConfig::colorThemeMain);
        // The buffer is one longer than the 20 characters asked for and starts zeroed, so the last
        // byte still ends the string when the title uses its full length.
        char songTitle[21] = {};
        moduleEditor->getTitle(songTitle, 20);
        title->addItem(songTitle);
        c->addControl(title);

        // Takes exactly the same rectangle as the title list box, so the two must not be shown
        // together. It starts hidden, as do the time page's text and button, which lie in that
        // rectangle too.
        peakLevelControl = new PeakLevelControl(ControlPeakMeter, screen, this, b.origin(2, 10), KwSize(202, 12), true);
        peakLevelControl->setBorderColor(TrackerConfig::colorThemeMain);
        peakLevelControl->hide(true);
        c->addControl(peakLevelControl);

        // The time page's controls; the title page is the one shown.
        playTimeText = b.text(TextPlayTime, "", 4, 13, false, this, FlagHidden);
        b.button(ButtonEstimate, Std, "Estimate", 154, 12, 48, 9, FlagTiny | FlagHidden);
        b.button(ButtonTitlePageTitle, Theme, "Title", 30, 1, 29, 9, FlagTiny | FlagOnlyClickable);
        b.button(ButtonTitlePageTime, Theme, "Time", 59, 1, 24, 9, FlagTiny | FlagOnlyClickable);
        b.button(ButtonTitlePagePeak, Theme, "Peak", 83, 1, 24, 9, FlagTiny | FlagOnlyClickable);
        // The ids of the play and stop buttons come back in several panels, so such an id names an
        // action and not one control. Code that needs a particular button has to find its
        // container first and search inside that.
        b.button(ButtonPlaySong, Key, "Play", 109, 1, 23, 9, FlagTiny);
        b.button(ButtonPlayPattern, Key, "Pat", 132, 1, 23, 9, FlagTiny);
        b.button(ButtonStop, Key, "Stop", 155, 1, 23, 9, FlagTiny);
        b.button(ButtonFollowSong, Key, "F", 178, 1, 12, 9, FlagTiny | FlagOnlyClickable);
        b.button(ButtonLiveSwitch, Key, "L", 190, 1, 12, 9, FlagTiny | FlagOnlyClickable);
        b.text(TextTitleHeading, "Title:", 2, 3, true, this, FlagTiny);
        screen->addControl(c);
    }

    // These panels share screen space. The main options panel is 320 by 64 at (0, h - 80) and so
    // covers the order list, title line, speed and pattern panels together; the list box section
    // begins at the same corner. Which of them can be seen is left to the section switcher further
    // down.
    initSectionOrderlist(0, h - 80);
    initSectionSpeed(114, h - 56);
    initSectionPattern(211, h - 56);
    initSectionMainOptions(0, h - 80);
    initListboxesSection(0, h - 80);

    // Starts hidden over the same area as the panels above. The channel count is taken from the
    // module that is loaded now, so the module editor must hold a module before initUI runs.
    scopesControl = new ScopesControl(ControlScopes, screen, this, KwPoint(0, h - 80), KwSize(294, 64), true);
    scopesControl->setColor(TrackerConfig::colorThemeMain);
    scopesControl->hide(true);
    scopesControl->attachSource(playerController);
    scopesControl->setNumChannels(moduleEditor->getModule()->header.channum);
    screen->addControl(scopesControl);

    // Scopes side.
    {
        // Fills what the scopes leave free, from x 294 to the right edge, and starts hidden like
        // them.
        KwContainer* c = panel(ContainerScopesSide, screen, this, 294, h - 80, w - 294, 64);
        Builder b(screen, this, c);
        // Five buttons share the height less a 2 pixel top margin. Integer division gives 62 / 5 =
        // 12, so the last one ends at 2 + 5 * 12 = 62 and stays inside the 64.
        const kw_int32 bh = (64 - 2) / 5;
        const kw_int32 bw = w - 297;
        b.button(ButtonScopesMute, Theme, "Mute", 1, 2, bw, bh, FlagTiny | FlagOnlyClickable);
        b.button(ButtonScopesSolo, Theme, "Solo", 1, 2 + bh, bw, bh, FlagTiny | FlagOnlyClickable);
        b.button(ButtonScopesRecord, Theme, "Rec.", 1, 2 + 2 * bh, bw, bh, FlagTiny | FlagOnlyClickable);
        b.button(ButtonPlaySong, Key, "Play", 1, 2 + 3 * bh, bw, bh, FlagTiny);
        b.button(ButtonStop, Key, "Stop", 1, 2 + 4 * bh, bw, bh, FlagTiny);
        c->hide(true);
        screen->addControl(c);
    }

    // Tab bar.
    {
        KwContainer* c = panel(ContainerTabBar, screen, this, 0, h - 16, w, 16);
        Builder b(screen, this, c);
        // The 42 pixels kept back hold the Exit button and the margins. With a width of 320, t is
        // 278 / 5 = 55: the tabs start at 2, 57, 112, 167 and 222, the last ends at 277, and Exit
        // runs from 281 to 316.
        const kw_int32 t = (w - 42) / 5;
        // The order has to match the page button ids, because the loop forms each id as
        // ButtonPageMain + i. Moving a caption alone would put it on another page's button.
        static const char* const pages[5] = {"Main", "Song", "Ins.", "Scopes", "Jam"};
        for (kw_int32 i = 0; i < 5; i++)
            b.button(ButtonPageMain + i, Theme, pages[i], i * t + 2, 1, t, 13, FlagOnlyClickable);
        b.button(ButtonExit, Std, "Exit", 5 * t + 6, 2, 35, 11);
        screen->addControl(c);
    }

    // Comes after the panels are built, since the switcher can only show or hide containers that
    // exist. The false passed here and in the update calls below is true where the key actions
    // call the same methods at run time.
    sectionSwitcher->updateSubMenusButtons(false);
    sectionSwitcher->showSubMenu(sectionSwitcher->getCurrentPage(), false);

    // The grid ends at h - 119, where the default input panel begins; that one is 39 high and
    // reaches h - 80. The extended panel is 52 high and starts at h - 132 to end on the same line,
    // so when shown it covers the lowest 13 lines of this rectangle.
    patternEditorControl =
        new PatternEditorControl(ControlPatternEditor, screen, this, KwPoint(0, 0), KwSize(w, h - 119), true);

    initInputContainerDefault(0, h - 119);
    initInputContainerExtended(0, h - 132);

    // The grid needs its pattern editor before the update calls and the cursor and scroll bar
    // steps further down work on it.
    patternEditorControl->attachPatternEditor(getPatternEditor());
    patternEditorControl->backgroundColor = TrackerConfig::colorPatternEditorBackground;
    patternEditorControl->currentOrderIndex = getOrderListBoxIndex();
    screen->addControl(patternEditorControl);

    // These have to follow the construction: the texts for song length, repeat, speed and pattern
    // were created with empty captions and get their contents from the module now.
    updateSamplesListBox(false);
    updateSongLength(false);
    updateSongRepeat(false);
    updateSpeed(false);
    updatePatternAddAndOctave(false);
    updatePatternIndex(false);
    updatePatternLength(false);
    updatePatternEditorControl(false, true);

    switchEditMode(EditModeZarvoTracker);
    screen->setFocus(patternEditorControl, false);
    setInputControl(SIPDefault);
    updateJamMenuOrder(false);

    setFollowSong(true, false);
    setProspectiveMode(false, false);
    setCursorWrapAround(true, false);

    // The record flags belong to the player; the grid keeps its own copy as 0 or 1, which is
    // brought into line here for every channel slot and not just for the channels the module uses.
    for (kw_int32 i = 0; i < PatternEditorControl::NumChannelFlags; i++)
        patternEditorControl->recordChannels[i] = playerController->isChannelRecording(i) ? 1 : 0;
    // The scroll mode is set first, then the scroll bars are fitted, and the cursor is brought
    // into view last, so that it is placed under the final settings.
    patternEditorControl->scrollMode = PatternEditorControl::ScrollModeAlwaysCentered;
    patternEditorControl->adjustScrollBarPositionsAndSizes();
    patternEditorControl->assureCursorVisible(true, true);

    // The first tab takes over the player and module editor the controls above were just attached
    // to. The key action for a new tab passes null for both instead.
    tabManager->openNewTab(playerController, moduleEditor);
}

// Builds the order list panel in its collapsed form. Some controls for the other form are created
// here too and start hidden; expandOrderlist chooses between them.
void Tracker::initSectionOrderlist(kw_int32 x, kw_int32 y)
{
    KwContainer* c = panel(ContainerOrderList, screen, this, x, y, 114, 64);
    Builder b(screen, this, c);

    listBoxOrders = new KwListBox(ListOrders, screen, this, b.origin(2, 2), KwSize(51, 36), true, false, true, true);
    listBoxOrders->setAutoHideVerticalBar(false);
    listBoxOrders->setCentreSelection(true);
    listBoxOrders->setScrollMovesSelection(true);
    listBoxOrders->setFrameColor(TrackerConfig::colorThemeMain);
    c->addControl(listBoxOrders);

    b.button(ButtonOrderListExpand, Theme, TrackerConfig::stringButtonCollapsed, 56, 2, 19, 10);
    b.button(ButtonOrderSeq, Std, "Seq", 56, 14, 18, 11, FlagTiny | FlagShiftLeft);
    b.button(ButtonOrderClone, Std, "Cln", 56, 26, 18, 11, FlagTiny | FlagShiftLeft);
    b.button(ButtonOrderInsert, Std, "Ins.", 78, 2, 33, 11);
    b.button(ButtonOrderNextPattern, Std, TrackerConfig::stringButtonPlus, 78, 14, 16, 11);
    b.button(ButtonOrderPreviousPattern, Std, TrackerConfig::stringButtonMinus, 95, 14, 16, 11);
    b.button(ButtonOrderDelete, Std, "Del", 78, 26, 33, 11);
    b.button(ButtonSongLengthPlus, Std, TrackerConfig::stringButtonPlus, 78, 38, 16, 11);
    b.button(ButtonSongLengthMinus, Std, TrackerConfig::stringButtonMinus, 95, 38, 16, 11);
    b.button(ButtonRepeatPlus, Std, TrackerConfig::stringButtonPlus, 78, 50, 16, 11);
    b.button(ButtonRepeatMinus, Std, TrackerConfig::stringButtonMinus, 95, 50, 16, 11);
    b.label(LabelOrderLength, "Length", 2, 40);
    // Lies at (56, 52), where the repeat value at (58, 52) is drawn, so the two must not be
    // visible at once.
    b.label(LabelOrderLengthShort, "Len.", 56, 52, FlagHidden);
    b.label(LabelOrderRepeat, "Repeat", 2, 52);
    b.value(TextSongLength, "", 58, 40);
    b.value(TextRepeat, "", 58, 52);

    screen->addControl(c);
    // Runs last because it rearranges controls that must already be in the container. It also
    // settles the starting state as collapsed, matching the caption given to the expand button.
    expandOrderlist(false);
}

// Holds two pages in one panel, switched by the Flip button. BPM and octave share the first row,
// Add and main volume the third, while the speed row belongs to both. BPM and Add start visible,
// and the controls of the other page carry FlagHidden.
void Tracker::initSectionSpeed(kw_int32 x, kw_int32 y)
{
    KwContainer* c = panel(ContainerSpeed, screen, this, x, y, 97, 40);
    Builder b(screen, this, c);

    b.label(LabelBPM, "BPM", 2, 4);
    b.value(TextBPM, "", 29, 4);
    b.label(LabelOctave, "Oct", 2, 4, FlagHidden);
    b.value(TextOctave, "", 37, 4, FlagHidden);
    b.label(LabelSpeed, "Spd", 2, 16);
    b.value(TextSpeed, "", 37, 16);
    b.label(LabelAdd, "Add", 2, 28);
    b.value(TextAdd, "", 37, 28);
    b.label(LabelMainVolume, "Mainvol", 2, 28, FlagHidden);
    // This value at x 63 lies under the Add buttons, which span x 56 to 84 in the same row.
    // Showing it means hiding those buttons along with the Add label and value.
    b.value(TextMainVolume, "xx", 63, 28, FlagHidden);
    b.button(ButtonBPMPlus, Std, TrackerConfig::stringButtonPlus, 56, 2, 14, 11);
    b.button(ButtonBPMMinus, Std, TrackerConfig::stringButtonMinus, 71, 2, 13, 11);
    b.button(ButtonOctavePlus, Std, TrackerConfig::stringButtonPlus, 56, 2, 14, 11, FlagHidden);
    b.button(ButtonOctaveMinus, Std, TrackerConfig::stringButtonMinus, 71, 2, 13, 11, FlagHidden);
    b.button(ButtonSpeedPlus, Std, TrackerConfig::stringButtonPlus, 56, 14, 14, 11);
    b.button(ButtonSpeedMinus, Std, TrackerConfig::stringButtonMinus, 71, 14, 13, 11);
    b.button(ButtonAddPlus, Std, TrackerConfig::stringButtonPlus, 56, 26, 14, 11);
    b.button(ButtonAddMinus, Std, TrackerConfig::stringButtonMinus, 71, 26, 13, 11);
    b.button(ButtonSpeedFlip, Theme, "Flip", 85, 1, 10, 37, FlagTiny | FlagVertical);

    screen->addControl(c);
}

void Tracker::initSectionPattern(kw_int32 x, kw_int32 y)
{
    KwContainer* c = panel(ContainerPattern, screen, this, x, y, 109, 40);
    Builder b(screen, this, c);

    // LabelPlain is shared by fixed labels here and on the jam page, so it cannot be used to look
    // up one of them. A label that must be hidden or changed later needs an id of its own.
    b.label(LabelPlain, "Patn.", 2, 4);
    b.value(TextPatternNumber, "", 52, 4);
    b.label(LabelPlain, "Len.", 2, 16);
    b.value(TextPatternLength, "", 44, 16);
    b.button(ButtonNextPattern, Std, TrackerConfig::stringButtonPlus, 72, 2, 16, 11);
    b.button(ButtonPreviousPattern, Std, TrackerConfig::stringButtonMinus, 89, 2, 17, 11);
    b.button(ButtonPatternLengthPlus, Std, TrackerConfig::stringButtonPlus, 72, 14, 16, 11);
    b.button(ButtonPatternLengthMinus, Std, TrackerConfig::stringButtonMinus, 89, 14, 17, 11);
    b.button(ButtonPatternExpand, Std, "Expand", 3, 26, 51, 11);
    b.button(ButtonPatternShrink, Std, "Shrink", 55, 26, 51, 11);

    screen->addControl(c);
}

void Tracker::initSectionMainOptions(kw_int32 x, kw_int32 y)
{
    KwContainer* c = panel(ContainerMainOptions, screen, this, x, y, 320, 64);
    Builder b(screen, this, c);

    // The rows step by 14 with buttons 13 high, and neighbours are one pixel apart: the first
    // button covers 4 to 81 and the next begins at 82. Half-width pairs keep to the same columns,
    // such as Save from 160 to 198 and its partner from 199 to 237.
    static const struct
    {
        kw_int32 id;
        const char* caption;
        kw_int32 x, y, w;
        // Rec is the one row that sets a flag: its pressed look is left to the owner, since it
        // shows record mode and not the mouse button.
        kw_int32 flags;
    } buttons[] = {
        {ButtonZap, "Zap", 4, 5, 77, 0},
        {ButtonLoad, "Load", 82, 5, 77, 0},
        {ButtonSave, "Save", 160, 5, 38, 0},
        {ButtonSaveAs, "As\xef", 199, 5, 38, 0},
        {ButtonDiskMenu, "Disk Op.", 238, 5, 77, 0},
        {ButtonSampleEditor, "Smp. Ed.", 4, 19, 77, 0},
        {ButtonInstrumentEditor, "Ins. Ed.", 82, 19, 77, 0},
        {ButtonAdvancedEdit, "Adv. Edit", 160, 19, 77, 0},
        {ButtonTranspose, "Transpose", 238, 19, 77, 0},
        {ButtonAbout, "About", 4, 33, 77, 0},
        {ButtonOptimize, "Optimize", 82, 33, 77, 0},
        {ButtonQuickOptions, "Options", 160, 33, 77, 0},
        {ButtonSettings, "Config", 238, 33, 77, 0},
        {ButtonPlaySong, "Play Sng", 4, 47, 77, 0},
        {ButtonPlayPattern, "Pat", 82, 47, 37, 0},
        {ButtonPlayPosition, "Pos", 120, 47, 39, 0},
        {ButtonStop, "Stop", 160, 47, 38, 0},
        {ButtonRecord, "Rec", 199, 47, 38, FlagNoUpdate},
        {ButtonAddChannels, "Add", 238, 47, 37, 0},
        {ButtonSubChannels, "Sub", 276, 47, 39, 0},
    };
    // Style and height are the same for the whole table and are therefore given here, not in the
    // rows.
    for (const auto& row : buttons)
        b.button(row.id, Std, row.caption, row.x, row.y, row.w, 13, row.flags);

    screen->addControl(c);
}

// Builds three panels: the play column at the left, the instrument and sample lists beside it, and
// the jam page. The column and the lists meet at x + c - 48, so both must use the same c.
void Tracker::initListboxesSection(kw_int32 x, kw_int32 y)
{
    const kw_int32 w = screen->getWidth();
    // Half the available width less 4, but at most 236. A 320 pixel screen gives 160 - 4 = 156,
    // hence a play column 108 wide and lists 212 wide. The limit joins without a jump, as a half
    // of 240 also gives 236; beyond that, extra width goes to the lists.
    kw_int32 c = (w - x) / 2;
    c = c < 241 ? c - 4 : 236;

    // Play column.
    {
        // The buttons reach x 78 + 26 = 104, which just fits the 108 pixels of a 320 pixel screen.
        // A narrower screen would cut off the right-hand column.
        KwContainer* column = panel(ContainerPlayColumn, screen, this, x, y, c - 48, 64);
        Builder b(screen, this, column);
        b.button(ButtonPlaySong, Std, "Play Sng", 4, 5, 73, 13);
        b.button(ButtonPlayPattern, Std, "Pat", 4, 19, 35, 13);
        b.button(ButtonPlayPosition, Std, "Pos", 40, 19, 37, 13);
        b.button(ButtonStop, Std, "Stop", 4, 33, 35, 13);
        b.button(ButtonRecord, Std, "Rec", 40, 33, 37, 13, FlagNoUpdate);
        b.button(ButtonAddChannels, Std, "Add", 4, 47, 35, 13);
        b.button(ButtonSubChannels, Std, "Sub", 40, 47, 37, 13);
        b.button(ButtonInstrumentEditor, Std, "Ins", 78, 5, 26, 13);
        b.button(ButtonSampleEditor, Std, "Smp", 78, 19, 26, 13);
        b.button(ButtonAdvancedEdit, Std, "Adv", 78, 33, 26, 13);
        b.button(ButtonTranspose, Std, "Trn", 78, 47, 26, 13);
        screen->addControl(column);
    }

    // Jam page.
    {
        // Taller than the other panels: it starts 53 lines above them and is 117 high, so it ends
        // at y + 64, exactly on the tab bar. It therefore covers the lower part of the pattern
        // grid when shown.
        KwContainer* jam = panel(ContainerJam, screen, this, 0, y - 53, w, 117);
        Builder b(screen, this, jam);
        // The piano and the Key... buttons of this page report to the on-screen keyboard, the
        // remaining buttons to the tracker. That is why the four key buttons pass a listener of
        // their own.
        EventListenerInterface* keys = onScreenKeyListener();
        addPiano(screen, jam, keys, 2, 1, KwSize(w - 4, 87), 6, 3);
        b.label(LabelPlain, "Pos", 4, 91);
        b.value(TextJamOrder, "FF", 32, 91);
        b.button(ButtonJamNextOrder, Std, TrackerConfig::stringButtonPlus, 49, 89, 12, 11);
        b.button(ButtonJamPreviousOrder, Std, TrackerConfig::stringButtonMinus, 62, 89, 12, 11);
        b.label(LabelPlain, "Pat", 77, 91);
        b.value(TextJamPattern, "FF", 105, 91);
        b.button(ButtonNextPattern, Std, TrackerConfig::stringButtonPlus, 122, 89, 12, 11);
        b.button(ButtonPreviousPattern, Std, TrackerConfig::stringButtonMinus, 135, 89, 12, 11);
        b.label(LabelPlain, "Ins", 150, 91);
        b.value(TextJamInstrument, "FF", 178, 91);
        // Here the up arrow means the next instrument, while in the list panel below the up arrow
        // means the previous one, following the rows of the list. The id decides what happens, not
        // the caption.
        b.button(ButtonNextInstrument, Std, TrackerConfig::stringButtonUp, 195, 89, 12, 11);
        b.button(ButtonPreviousInstrument, Std, TrackerConfig::stringButtonDown, 208, 89, 12, 11);
        b.button(KeyInsert, Std, "Ins", 223, 89, 17, 11, FlagTiny, keys);
        b.button(KeyDelete, Std, "Del", 241, 89, 17, 11, FlagTiny, keys);
        b.button(KeyBackspace, Std, "Back", 259, 89, 22, 11, FlagTiny, keys);
        b.button(KeyNoteOff, Std, "Off", 282, 89, 17, 11, FlagTiny, keys);
        b.button(ButtonJamPianoSize, Theme, TrackerConfig::stringButtonCollapsed, 302, 90, 12, 11);
        b.button(ButtonPlaySong, Std, "Play Sng", 4, 103, 77, 11);
        b.button(ButtonPlayPattern, Std, "Pat", 82, 103, 37, 11);
        b.button(ButtonPlayPosition, Std, "Pos", 120, 103, 39, 11);
        b.button(ButtonStop, Std, "Stop", 160, 103, 38, 11);
        b.button(ButtonRecord, Std, "Rec", 199, 103, 38, 11, FlagNoUpdate);
        b.button(ButtonAddChannels, Std, "Add", 238, 103, 37, 11);
        b.button(ButtonSubChannels, Std, "Sub", 276, 103, 39, 11);
        screen->addControl(jam);
    }

    // Instrument and sample lists.
    {
        // Positions of the form w - n - x0 are measured from the right edge of the screen. At a
        // width of 320, x0 is 108, so Flip starts at 320 - 27 - 108 = 185 and ends 3 pixels before
        // the panel does.
        const kw_int32 x0 = x + c - 48;
        KwContainer* lists = panel(ContainerInstrumentLists, screen, this, x0, y, w - x0, 64);
        Builder b(screen, this, lists);
        // Starts pressed and does not update itself on a click, so the owner has to keep the look
        // in step with the state. The two hidden sample texts that follow begin at the same corner
        // and replace this heading when the samples are shown.
        b.button(ButtonInstrumentWriting, Theme, "Instruments", 2, 1, 92, 11, FlagNoUpdate | FlagPressed);
        b.text(TextSamplesHeading, "Samples / Ins:", 3, 3, true, this, FlagHidden);
        b.text(TextSamplesInstrument, "xx", 115, 3, false, this, FlagHidden);
        b.button(ButtonInstrumentAdd, Std, TrackerConfig::stringButtonPlus, 96, 2, 15, 9);
        b.button(ButtonInstrumentRemove, Std, TrackerConfig::stringButtonMinus, 112, 2, 15, 9);
        b.button(ButtonListsFlip, Theme, "Flip", w - 27 - x0, 1, 24, 11, FlagTiny);
        b.button(ButtonPreviousInstrument, Std, TrackerConfig::stringButtonUp, w - 43 - x0, 2, 15, 9);
        b.button(ButtonNextInstrument, Std, TrackerConfig::stringButtonDown, w - 59 - x0, 2, 15, 9);

        listBoxInstruments =
            new KwListBox(ListInstruments, screen, this, b.origin(2, 13), KwSize(c + 51, 48), true, true, true, true);
        b.label(TextSamplesCaption, "Samples", c + 58, 3);
        listBoxSamples =
            new KwListBox(ListSamples, screen, this, b.origin(c + 2, 13), KwSize(c - 4, 48), true, true, true, true);
        // The settings both lists have in common. What differs follows the loop: the sample rows
        // are numbered from 0, and the sample list starts hidden.
        for (KwListBox* list : {listBoxInstruments, listBoxSamples}) {
            list->setFrameColor(TrackerConfig::colorThemeMain);
            list->setShowIndex(true);
            list->setMaxEditLength(22);
            lists->addControl(list);
        }
        listBoxSamples->setRowNumberBase(0);
        listBoxSamples->hide(true);
        // Only the instrument list is filled here. The sample list gets its rows from
        // updateSamplesListBox, which initUI calls once everything is built.
        fillInstrumentListBox(listBoxInstruments);
        screen->addControl(lists);
    }
}

// Builds the small on-screen keyboard: hex digits at the left, the piano in the middle, note-off
// and the expand button at the right. The builder's default listener is the on-screen key
// listener, so the expand button reports there too, although it is not a key.
void Tracker::initInputContainerDefault(kw_int32 x, kw_int32 y)
{
    const kw_int32 w = screen->getWidth();
    KwContainer* c = panel(ContainerInputDefault, screen, this, x, y, w, 39);
    EventListenerInterface* keys = onScreenKeyListener();
    Builder b(screen, keys, c);

    // Sixteen hex digits in two rows of eight, which relies on sixteen consecutive ids from
    // KeyDigit0. Digit 10, for instance, is row 1, column 2 and lands at (24, 14) with the id
    // KeyDigit0 + 10.
    for (kw_int32 row = 0; row < 2; row++) {
        for (kw_int32 i = 0; i < 8; i++) {
            const kw_int32 digit = row * 8 + i;
            // Room for one hex digit and the end of the string.
            char caption[2];
            KwTools::convertToHex(caption, static_cast<kw_uint32>(digit), 1);
            b.button(KeyDigit0 + digit, Key, caption, 2 + 11 * i, 2 + 12 * row, 11, 12);
        }
    }
    b.button(KeyDelete, Key, "Del", 90, 2, 22, 12, FlagTiny);
    b.button(KeyInsert, Key, "Ins", 90, 14, 22, 12, FlagTiny);
    b.button(KeyInsertLine, Key, "Insline", 2, 26, 44, 12, FlagTiny);
    b.button(KeyBackspaceLine, Key, "Backline", 46, 26, 44, 12, FlagTiny);
    b.button(KeyBackspace, Key, "Back", 90, 26, 22, 12, FlagTiny);
    b.button(KeyNoteOff, Key, "Off", w - 24, 2, 22, 18, FlagTiny);
    b.button(ButtonInputExpand, Theme, "Exp.", w - 24, 20, 22, 17, FlagTiny);
    // The piano takes the width left over: 113 + (w - 138) ends at w - 25, one pixel before the
    // buttons at w - 24.
    addPiano(screen, c, keys, 113, 1, KwSize(w - 138, 37), 2, 1);

    c->hide(true);
    screen->addControl(c);
    // Makes this the current input panel while it is still hidden; initUI selects it through
    // setInputControl once the grid is ready. The extended panel only records its own pointer.
    inputControl = c;
    inputContainerDefault = c;
}

// Builds the large on-screen keyboard, laid out like a PC keyboard with the piano and the editing
// keys to its right. The literal ids follow a pattern: 400 plus the digit, and 410 plus the
// letter's place counted from a = 0, so 's' is 410 + 18 = 428.
void Tracker::initInputContainerExtended(kw_int32 x, kw_int32 y)
{
    const kw_int32 w = screen->getWidth();
    KwContainer* c = panel(ContainerInputExtended, screen, this, x, y, w, 52);
    EventListenerInterface* keys = onScreenKeyListener();
    Builder b(screen, keys, c);

    // The digit row and the home row: key characters with their ids.
    static const char digitRow[] = "`1234567890-=";
    static const kw_int32 digitRowIds[] = {KeyBackQuote, 401, 402, 403, 404, 405, 406, 407,
                                           408,          409, 400, KeyMinus, KeyEquals};
    static const char homeRow[] = "asdfghjkl;'\\";
    static const kw_int32 homeRowIds[] = {410, 428, 413, 415, 416, 417, 419, 420, 421, KeySemicolon, KeyApostrophe,
                                          KeyBackslash};

    // The loop runs to the end of the string and takes the id at the same index, so the string and
    // its id table must stay equally long, 13 entries here and 12 in the home row. The last key
    // ends at 2 + 13 * 11 = 145, where Back begins.
    for (kw_int32 i = 0; digitRow[i] != '\0'; i++) {
        const char caption[2] = {digitRow[i], '\0'};
        b.button(digitRowIds[i], Key, caption, 2 + 11 * i, 2, 11, 12);
    }
    b.button(KeyBackspace, Key, "Back", 145, 2, 23, 12, FlagTiny);

    b.button(KeyTab, Key, "->", 2, 14, 15, 12, FlagTiny);
    // This row lists its positions because '[' and ']' and 'u' are 12 wide, not 11. Each x is the
    // previous x plus its width, and the last key ends at 152, where Ret begins.
    static const struct
    {
        char key;
        kw_int32 id;
        kw_int32 x, w;
    } topRow[] = {{'q', 426, 17, 11},  {'w', 432, 28, 11},  {'e', 414, 39, 11},  {'r', 427, 50, 11},
                  {'t', 429, 61, 11},  {'y', 434, 72, 11},  {'u', 430, 83, 12},  {'i', 418, 95, 11},
                  {'o', 424, 106, 11}, {'p', 425, 117, 11}, {'[', KeyBracketOpen, 128, 12},
                  {']', KeyBracketClose, 140, 12}};
    for (const auto& key : topRow) {
        const char caption[2] = {key.key, '\0'};
        b.button(key.id, Key, caption, key.x, 14, key.w, 12);
    }
    // 25 high, so it spans the top row (12) and the home row (13). The home row ends at 20 + 12 *
    // 11 = 152 and so meets it as well.
    b.button(KeyReturn, Key, "Ret", 152, 14, 16, 25, FlagTiny);

    // Caps lock and shift do not update on a press; their pressed look has to be set by the owner,
    // which lets it stay while other keys are hit.
    b.button(KeyCapsLock, Key, "Cap", 2, 26, 18, 13, FlagTiny | FlagNoUpdate);
    for (kw_int32 i = 0; homeRow[i] != '\0'; i++) {
        const char caption[2] = {homeRow[i], '\0'};
        b.button(homeRowIds[i], Key, caption, 20 + 11 * i, 26, 11, 13);
    }

    b.button(KeyShift, Key, "Sh", 2, 39, 14, 12, FlagTiny | FlagNoUpdate);
    static const struct
    {
        char key;
        kw_int32 id;
    } bottomRow[] = {{'~', KeyTilde}, {'z', 435}, {'x', 433}, {'c', 412},       {'v', 431},        {'b', 411},
                     {'n', 423},      {'m', 422}, {',', KeyComma}, {'.', KeyPeriod}, {'/', KeySlash}};
    // Eleven keys of 11 pixels bring this from 16 to 137, the start of the space bar. Adding a key
    // to the row means moving Space too.
    kw_int32 bx = 16;
    for (const auto& key : bottomRow) {
        const char caption[2] = {key.key, '\0'};
        b.button(key.id, Key, caption, bx, 39, 11, 12);
        bx += 11;
    }
    b.button(KeySpace, Key, "Space", 137, 39, 31, 12, FlagTiny);

    b.button(KeyDelete, Key, "Del", 170, 39, 18, 12, FlagTiny);
    b.button(KeyInsert, Key, "Ins", 188, 39, 18, 12, FlagTiny);
    b.button(KeyInsertLine, Key, "Insline", 206, 39, 37, 12, FlagTiny);
    b.button(KeyBackspaceLine, Key, "Backline", 243, 39, 41, 12, FlagTiny);
    b.button(ButtonInputShrink, Theme, "Shrink", 285, 39, 33, 12, FlagTiny);
    addPiano(screen, c, keys, 170, 1, KwSize(w - 171, 37), 2, 1);

    c->hide(true);
    screen->addControl(c);
    inputContainerExtended = c;
}
