// The running Tracker with its settings screen, driven by clicks on the
// memory display: the screen opened by its key, page controls looked up in
// the panel, and the live database and the snapshot compared key by key.
#pragma once

#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwEvent.h"
#include "fonts/KwFont.h"
#include "settings/SectionSettings.h"
#include "settings/TabPage.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zt_test {

typedef SectionSettings S;

// Holds modifier keys while it lives.
struct HeldModifiers
{
    explicit HeldModifiers(kw_uint32 bits) : bits(static_cast<KeyModifiers>(bits)) { setKeyModifier(this->bits); }
    ~HeldModifiers() { clearKeyModifier(bits); }
    KeyModifiers bits;
};

struct SettingsRig : TrackerRig
{
    explicit SettingsRig(kw_int32 width = 320, kw_int32 height = 240) : TrackerRig(width, height) {}

    SectionSettings& settings() const { return *tracker->sectionSettings; }
    TrackerSettingsDatabase& live() const { return *tracker->settingsDatabase; }

    void pressKey(kw_uint16 key, kw_uint32 modifiers)
    {
        HeldModifiers held(modifiers);
        input.key(key, 0, 0);
    }

    void open() { pressKey('C', ModCtrl | ModAlt); }

    KwControl* pageControl(kw_int32 id) const
    {
        KwContainer* panel = settings().getSectionContainer();
        return panel != nullptr ? panel->getControlByID(id) : nullptr;
    }

    // A click on a control of the panel; it must be shown to take it.
    void clickControl(kw_int32 id)
    {
        KwControl* c = pageControl(id);
        ASSERT_NE(c, nullptr) << id;
        click(c);
    }

    // A click on the button of item `index` of a radio group, where the
    // group lays out its rows (font height plus spacing) or columns (the
    // widest text plus the button).
    void chooseRadio(kw_int32 id, kw_int32 index, bool horizontal = false)
    {
        KwRadioGroup* r = static_cast<KwRadioGroup*>(pageControl(id));
        ASSERT_NE(r, nullptr) << id;
        const KwPoint at = r->getLocation();
        KwFont* font = r->getFont();
        kw_int32 x = at.x + 2 + 5, y = at.y + 2 + 2;
        if (horizontal) {
            kw_int32 widest = 0;
            for (kw_int32 i = 0; i < r->getNumItems(); i++)
                widest = std::max(widest, static_cast<kw_int32>(font->getStrWidth(r->getItem(i)->getStrBuffer())));
            x += index * (widest + 14);
        } else {
            y += index * static_cast<kw_int32>(font->getCharHeight() + 5);
        }
        input.leftDown(x, y);
        input.leftUp(x, y);
    }

    // A slider moved to one end by holding its end button.
    KwSlider* slider(kw_int32 id) const { return static_cast<KwSlider*>(pageControl(id)); }
    KwCheckBox* box(kw_int32 id) const { return static_cast<KwCheckBox*>(pageControl(id)); }
    KwRadioGroup* radio(kw_int32 id) const { return static_cast<KwRadioGroup*>(pageControl(id)); }
    KwStaticText* staticText(kw_int32 id) const { return static_cast<KwStaticText*>(pageControl(id)); }
    KwButton* frameButton(kw_int32 id) const { return static_cast<KwButton*>(pageControl(id)); }
    std::string shownText(kw_int32 id) const { return staticText(id)->getText().getStrBuffer(); }

    // The slider reports a new value as a drag of its bar would.
    void moveSlider(kw_int32 id, kw_uint32 value)
    {
        KwSlider* s = slider(id);
        ASSERT_NE(s, nullptr) << id;
        s->setCurrentValue(value);
        KwEvent e(evContentUpdated);
        settings().handleEvent(s, &e);
    }

    // Goes to a category and scrolls until the page with this id is shown.
    void showPageWith(kw_int32 pageId)
    {
        for (kw_int32 c = 0; c < SectionSettings::NumCategories; c++)
            for (kw_int32 p = 0; p < settings().getNumPages(c); p++)
                if (settings().getPage(c, p)->getID() == pageId) {
                    clickControl(S::ButtonCategoryIO + c);
                    for (int guard = 0; guard < 4 && !settings().getPage(c, p)->isVisible(); guard++)
                        clickControl(settings().getCurrentPage() < p ? S::ButtonNextPage : S::ButtonPreviousPage);
                    return;
                }
    }

    std::string value(const char* key) const
    {
        const KwDictionaryKey* k = live().restore(key);
        return k != nullptr ? k->getStringValue().getStrBuffer() : "<absent>";
    }
};

// Every key of a equal to the same key of b, and the other way round.
inline ::testing::AssertionResult sameSettings(TrackerSettingsDatabase& a, TrackerSettingsDatabase& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (KwDictionaryKey* k = a.getFirstKey(); k != nullptr; k = a.getNextKey()) {
        const KwDictionaryKey* other = b.restore(k->getKey());
        if (other == nullptr || other->getStringValue() != k->getStringValue()) {
            a.stopEnumeration();
            return ::testing::AssertionFailure()
                   << k->getKey().getStrBuffer() << ": " << k->getStringValue().getStrBuffer() << " vs "
                   << (other != nullptr ? other->getStringValue().getStrBuffer() : "<absent>");
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace zt_test
