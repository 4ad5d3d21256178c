/*
 * Supplies what the settings pages are built from: functions that create controls, functions that
 * read a setting for display and functions that put a value into an existing control.
 * createContainer has to run before any control is added, because the add functions use its screen
 * and hand each control to its container. Interactive controls report to the page, which passes
 * their events on to the parent section unchanged. Values are read from the given database first
 * and from the built-in defaults when the key is absent.
 */
#include "settings/TabPage.h"

#include "config/SettingRanges.h"
#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "fonts/KwFont.h"
#include "settings/SectionSettings.h"

namespace {

// The built-in settings, for keys a database lacks.
const TrackerSettingsDatabase& defaults()
{
    // Built on first use and kept for the rest of the program, so the pointers that lookUp returns
    // from it stay usable.
    static const TrackerSettingsDatabase* built = [] {
        TrackerSettingsDatabase* d = new TrackerSettingsDatabase(-1);
        TrackerDefaults::build(d);
        return d;
    }();
    return *built;
}

// Accepts a null database and then uses the defaults alone. The result is still null when neither
// has the key, so callers have to test it.
const KwDictionaryKey* lookUp(TrackerSettingsDatabase* settings, const char* key)
{
    const KwDictionaryKey* pair = settings != nullptr ? settings->restore(key) : nullptr;
    return pair != nullptr ? pair : defaults().restore(key);
}

} // namespace

kw_int32 TabPage::handleEvent(KwObject* sender, KwEvent* event)
{
    return parent.handleEvent(sender, event);
}

// Gives null before createContainer has run.
KwControl* TabPage::getControl(kw_int32 controlId) const
{
    return container != nullptr ? container->getControlByID(controlId) : nullptr;
}

void TabPage::createContainer(KwScreen* newScreen)
{
    screen = newScreen;
    container = new KwTransparentContainer(id, screen, this, KwPoint(0, 0), KwSize(PageWidth, PageHeight));
}

kw_int32 TabPage::number(TrackerSettingsDatabase* settings, const char* key)
{
    const KwDictionaryKey* pair = lookUp(settings, key);
    // A key unknown to both databases counts as 0. Clamping comes last, so stored, built-in and
    // missing values all go through the key's range.
    kw_uint32 v = pair != nullptr ? pair->getIntValue() : 0;
    SettingRanges::clamp(key, v);
    return static_cast<kw_int32>(v);
}

KwString TabPage::text(TrackerSettingsDatabase* settings, const char* key)
{
    const KwDictionaryKey* pair = lookUp(settings, key);
    return pair != nullptr ? pair->getStringValue() : KwString("");
}

KwStaticText* TabPage::addLabel(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y, bool tiny,
                                kw_int32 maxWidth)
{
    KwStaticText* t = new KwStaticText(controlId, screen, nullptr, KwPoint(x, y), caption, true, false, maxWidth > 0);
    // The font has to be set before the width is measured below, or the label would be fitted to
    // the wrong text size.
    if (tiny)
        t->setFont(KwFont::getFont(KwFont::FONT_TINY));
    // A maxWidth of 0 leaves the label at its natural size. Otherwise the measured height is kept
    // while the width is set to the limit, and setSize enforces it if the label is still wider.
    if (maxWidth > 0) {
        t->calcExtent();
        const KwSize fitted(maxWidth, t->getSize().height);
        t->setExtent(fitted);
        if (t->getSize().width > maxWidth)
            t->setSize(fitted);
    }
    container->addControl(t);
    return t;
}

KwStaticText* TabPage::addHeading(const char* caption, kw_int32 x, kw_int32 y)
{
    // Headings and separators carry id 0, as no page needs to find them again; a control that is
    // changed later needs an id of its own.
    KwStaticText* t = new KwStaticText(0, screen, nullptr, KwPoint(x, y), caption, true, true);
    container->addControl(t);
    return t;
}

KwStaticText* TabPage::addValueText(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y)
{
    // Created with an id so that setText can replace the caption whenever the value changes.
    KwStaticText* t = new KwStaticText(controlId, screen, nullptr, KwPoint(x, y), caption, false);
    container->addControl(t);
    return t;
}

KwCheckBox* TabPage::addCheckBox(kw_int32 controlId, kw_int32 x, kw_int32 y)
{
    KwCheckBox* b = new KwCheckBox(controlId, screen, this, KwPoint(x, y), true);
    container->addControl(b);
    return b;
}

KwButton* TabPage::addButton(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y, kw_int32 w,
                             kw_int32 h, bool tiny)
{
    KwButton* b = new KwButton(controlId, screen, this, KwPoint(x, y), KwSize(w, h), true, true, true);
    if (tiny)
        b->setFont(KwFont::getFont(KwFont::FONT_TINY));
    b->setText(caption);
    container->addControl(b);
    return b;
}

KwSlider* TabPage::addSlider(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 length, kw_uint32 maxValue,
                             kw_int32 barSize)
{
    KwSlider* s = new KwSlider(controlId, screen, this, KwPoint(x, y), length, true);
    // Sliders start at 0, so a setting whose lowest value is higher needs an offset in the page or
    // another minimum set afterwards.
    s->setMinValue(0);
    s->setMaxValue(maxValue);
    s->setBarSize(barSize, false);
    container->addControl(s);
    return s;
}

KwRadioGroup* TabPage::addRadioGroup(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h,
                                     const char* const* items, kw_int32 numItems, bool tiny)
{
    KwRadioGroup* r = new KwRadioGroup(controlId, screen, this, KwPoint(x, y), KwSize(w, h), 5);
    r->setColor(TrackerConfig::colorThemeMain);
    // Before the items: the group measures them in its font.
    if (tiny)
        r->setFont(KwFont::getFont(KwFont::FONT_TINY));
    for (kw_int32 i = 0; i < numItems; i++)
        r->addItem(items[i]);
    container->addControl(r);
    return r;
}

KwListBox* TabPage::addListBox(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h)
{
    KwListBox* l = new KwListBox(controlId, screen, this, KwPoint(x, y), KwSize(w, h), true, false, true, true);
    l->setFrameColor(TrackerConfig::colorThemeMain);
    l->setAcceptsFocus(false);
    l->setDimUnfocusedSelection(false);
    container->addControl(l);
    return l;
}

void TabPage::addSeparator(kw_int32 x, kw_int32 y, kw_int32 length, bool horizontal)
{
    container->addControl(new KwSeperator(0, screen, KwPoint(x, y), static_cast<kw_uint32>(length),
                                          TrackerConfig::colorThemeMain, horizontal));
}

void TabPage::setChecked(kw_int32 controlId, bool checked)
{
    KwControl* c = getControl(controlId);
    // The assertion only catches a missing control. The cast relies on the caller passing the id
    // of a check box, and the setters below depend on the right kind of control in the same way.
    KW_ASSERT(c != nullptr);
    static_cast<KwCheckBox*>(c)->checkIt(checked);
}

void TabPage::setSliderValue(kw_int32 controlId, kw_int32 value)
{
    KwControl* c = getControl(controlId);
    KW_ASSERT(c != nullptr);
    KwSlider* s = static_cast<KwSlider*>(c);
    kw_int32 v = value;
    // The limits are made signed so that a negative value compares correctly. On a slider from 0
    // to 100, -5 becomes 0 and 130 becomes 100.
    const kw_int32 low = static_cast<kw_int32>(s->getMinValue()), high = static_cast<kw_int32>(s->getMaxValue());
    v = v < low ? low : (v > high ? high : v);
    s->setCurrentValue(static_cast<kw_uint32>(v));
    // The bar's position is set separately from the value, computed from the clamped number so
    // that both agree.
    s->setBarPosition(s->positionFromValue(static_cast<kw_uint32>(v)), false);
}

void TabPage::setChoice(kw_int32 controlId, kw_int32 choice)
{
    KwControl* c = getControl(controlId);
    KW_ASSERT(c != nullptr);
    KwRadioGroup* r = static_cast<KwRadioGroup*>(c);
    const kw_int32 last = r->getNumItems() - 1;
    // Keeps the choice within the items: in a group of four, 9 selects item 3 and -1 selects item
    // 0.
    r->setChoice(choice < 0 ? 0 : (choice > last ? last : choice));
}

void TabPage::setText(kw_int32 controlId, const char* newText)
{
    KwControl* c = getControl(controlId);
    KW_ASSERT(c != nullptr);
    static_cast<KwStaticText*>(c)->setText(newText);
}
