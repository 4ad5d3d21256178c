// The pattern-editor layout page, the two font pages and the three
// miscellaneous pages.
#include "settings/TabPages.h"

#include "config/TrackerConfig.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "fonts/KwFont.h"
#include "settings/SectionSettings.h"

#include <cstdio>

// Builds the pattern editor layout page, the two font pages and the three miscellaneous pages, and
// sets their controls from the settings database. Each init() creates controls under ids from
// SectionSettings, and the matching update() looks up values by key and passes them to the
// controls with those ids, so init() must run first. Radio choices are stored as indexes, which
// ties the order of the captions to the stored values. The font face page also shares its two list
// boxes with the section through pointers that init() sets.
typedef SectionSettings S;

namespace {

// Ties a check box to the key that holds its state, so that update() can set a group of boxes in
// one loop.
struct Flag
{
    kw_int32 id;
    const char* key;
};

} // namespace

// --- Pattern editor layout ------------------------------------------------------------

void TabPageLayout_1::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Pattern Editor", 2, 2);
    addLabel(0, "Spacing:", 2, 14);
    addValueText(S::TextSpacing, "0px", 72, 14);
    // The position is the spacing itself, 0 to 31 pixels, so update() passes the value on without
    // conversion. The mute slider below does the same with 0 to 100 percent.
    addSlider(S::SliderSpacing, 106, 13, 49, 31, 65536 / 4);
    addLabel(0, "Hex count:", 4, 25);
    addCheckBox(S::CheckBoxHexCount, 144, 24);
    addLabel(0, "Show zero effect:", 4, 36);
    addCheckBox(S::CheckBoxShowZeroEffect, 144, 35);
    addLabel(0, "Prospective:", 2, 47);
    addCheckBox(S::CheckBoxProspective, 144, 46);
    addLabel(0, "Muting opacity:", 2, 58);
    addValueText(S::TextMuteFade, "100%", 4, 69);
    addSlider(S::SliderMuteFade, 40, 68, 113, 100, 65536 / 8);
    addLabel(0, "Row hilight spacing:", 2, 81, true);

    // Both highlight rows share one layout. The y is that of the texts; buttons and check box sit
    // one pixel higher.
    const struct
    {
        const char* label;
        kw_int32 text, plus, minus, full, y;
    } rows[2] = {{"1st:", S::TextHighlight1, S::ButtonHighlight1Plus, S::ButtonHighlight1Minus, S::CheckBoxHighlightRow1, 92},
                 {"2nd:", S::TextHighlight2, S::ButtonHighlight2Plus, S::ButtonHighlight2Minus, S::CheckBoxHighlightRow2,
                  103}};
    for (const auto& r : rows) {
        addLabel(0, r.label, 2, r.y);
        addValueText(r.text, "xx", 36, r.y);
        addButton(r.plus, TrackerConfig::stringButtonPlus, 58, r.y - 1, 12, 9);
        addButton(r.minus, TrackerConfig::stringButtonMinus, 71, r.y - 1, 13, 9);
        addLabel(0, "Full:", 91, r.y);
        addCheckBox(r.full, 144, r.y - 1);
    }
}

void TabPageLayout_1::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    char out[32];
    const kw_int32 spacing = number(settings, "SPACING");
    std::snprintf(out, sizeof out, "%ipx", spacing);
    setText(S::TextSpacing, out);
    setSliderValue(S::SliderSpacing, spacing);

    const kw_int32 fade = number(settings, "MUTEFADE");
    char percent[16];
    // The percent sign is attached first so that number and sign are aligned together: 5 becomes "
    // 5%", as wide as the "100%" given in init().
    std::snprintf(percent, sizeof percent, "%i%%", fade);
    std::snprintf(out, sizeof out, "%4s", percent);
    setText(S::TextMuteFade, out);
    setSliderValue(S::SliderMuteFade, fade);

    // Two digits with a leading zero, then a blank: 4 reads "04 ".
    std::snprintf(out, sizeof out, "%02i ", number(settings, "HIGHLIGHTMODULO1"));
    setText(S::TextHighlight1, out);
    std::snprintf(out, sizeof out, "%02i ", number(settings, "HIGHLIGHTMODULO2"));
    setText(S::TextHighlight2, out);

    static const Flag flags[5] = {{S::CheckBoxHighlightRow1, "HIGHLIGHTROW1"},
                                  {S::CheckBoxHighlightRow2, "HIGHLIGHTROW2"},
                                  {S::CheckBoxHexCount, "HEXCOUNT"},
                                  {S::CheckBoxShowZeroEffect, "SHOWZEROEFFECT"},
                                  {S::CheckBoxProspective, "PROSPECTIVE"}};
    for (const Flag& f : flags)
        setChecked(f.id, number(settings, f.key) != 0);
}

// --- Fonts ------------------------------------------------------------------------------

void TabPageFonts_1::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Pattern Editor", 2, 2);
    const char* families[KwFont::FONT_LAST + 1];
    kw_int32 count = 0;
    // The count is tested before each write, so the last slot used is FONT_LAST and the array
    // can't overflow. getNextFontFamilyName() takes no argument, so a walk has to begin with
    // getFirstFontFamilyName() and shouldn't be mixed with another.
    for (const char* name = KwFont::getFirstFontFamilyName(); name != nullptr && count <= KwFont::FONT_LAST;
         name = KwFont::getNextFontFamilyName())
        families[count++] = name;
    addRadioGroup(S::RadioPatternFont, 0, 11, 159, count * 14, families, count);
    addSeparator(0, 11 + count * 14, 158);
}

void TabPageFonts_1::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    // PATTERNFONT is used as an index into the radio group, so it counts the families in the order
    // in which init() walked them.
    setChoice(S::RadioPatternFont, number(settings, "PATTERNFONT"));
}

void TabPageFonts_2::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Font face config", 2, 2);
    addLabel(0, "Available sizes:", 2, 14);
    KwListBox* families = addListBox(S::ListFontFamilies, 2, 22, 153, (PageHeight - 44) / 2);
    for (const char* name = KwFont::getFirstFontFamilyName(); name != nullptr; name = KwFont::getNextFontFamilyName())
        families->addItem(name);
    // Everything below is placed by the height the list really has. At the requested 37 the face
    // list starts at y 69 and ends at 113.
    const kw_int32 h = families->getSize().height;
    addLabel(0, "Available faces:", 2, h + 24);
    KwListBox* faces = addListBox(S::ListFontFaces, 2, h + 32, 153, 44);
    // Both pointers are handed over before the section is asked for the faces of family 0, the
    // first row. update() reads them too and doesn't test them for null.
    parent.listBoxFontFamilies = families;
    parent.listBoxFontEntries = faces;
    parent.enumerateFontFacesInListBox(0);
}

void TabPageFonts_2::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    // The row number doubles as the FontID, so the list must keep the order of the ids. With no
    // row selected, or one beyond FONT_LAST, the face list is left as it is.
    const kw_int32 family = parent.listBoxFontFamilies->getSelectedIndex();
    if (family < 0 || family > KwFont::FONT_LAST)
        return;
    // The internal name of the family is the key, and the value is the face's name as it appears
    // in the list, so the row is found by its text instead of a number.
    const KwString face = text(settings, KwFont::getFamilyInternalName(static_cast<KwFont::FontID>(family)));
    parent.listBoxFontEntries->setSelectedIndexByItem(face, false);
}

// --- Miscellaneous ------------------------------------------------------------------------

void TabPageMisc_1::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Edit mode", 2, 2);
    // EDITMODE holds the index of the caption, and SCROLLMODE does the same for the scrolling
    // styles below; new captions belong at the end.
    static const char* const modes[2] = {"ZarvoTracker", "Fasttracker II"};
    addRadioGroup(S::RadioEditMode, 0, 13, 160, 42, modes, 2);
    addSeparator(0, 44, 156);
    addHeading("Scrolling Style", 2, 52);
    static const char* const scrolls[3] = {"Scroll to end", "Scroll to center", "Always centered"};
    addRadioGroup(S::RadioScrollMode, 0, 63, 160, 42, scrolls, 3);
}

void TabPageMisc_1::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    setChoice(S::RadioEditMode, number(settings, "EDITMODE"));
    setChoice(S::RadioScrollMode, number(settings, "SCROLLMODE"));
}

namespace {

// init() and update() both walk this table, so a new entry gets its control and its value
// together. The y is that of the label, with the box one pixel higher. Another row at the same
// distance of 12 would be at 75 and run into the separator at 74.
const struct
{
    const char* label;
    kw_int32 id;
    const char* key;
    kw_int32 y;
} misc2Boxes[] = {
    {"Paste autoresize:", S::CheckBoxAutoResize, "PATTERNAUTORESIZE", 15},
    {"Instr. backtrace:", S::CheckBoxInstrumentBacktrace, "INSTRUMENTBACKTRACE", 27},
    {"TAB to note:", S::CheckBoxTabToNote, "TABTONOTE", 39},
    {"Click to cursor:", S::CheckBoxClickToCursor, "CLICKTOCURSOR", 51},
    {"Wrap cursor:", S::CheckBoxWrapAround, "WRAPAROUND", 63},
};

} // namespace

void TabPageMisc_2::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Pattern Editor", 2, 2);
    for (const auto& b : misc2Boxes) {
        addLabel(0, b.label, 2, b.y);
        addCheckBox(b.id, 144, b.y - 1);
    }
    addSeparator(0, 74, 158);
    addHeading("Sample Editor", 2, 77);
    addLabel(0, "Enable undo buff:", 2, 92);
    addCheckBox(S::CheckBoxSampleUndo, 144, 91);
    // The label's cells would reach under the box and take its clicks.
    addLabel(0, "Auto-mixdown stereo samples:", 2, 106, true, 140);
    addCheckBox(S::CheckBoxAutoMixdown, 144, 103);
}

void TabPageMisc_2::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    for (const auto& b : misc2Boxes)
        setChecked(b.id, number(settings, b.key) != 0);
    // These two boxes stand outside the table because init() places them separately under their
    // own heading, so each needs its own line here.
    setChecked(S::CheckBoxSampleUndo, number(settings, "SAMPLEEDITORUNDOBUFFER") != 0);
    setChecked(S::CheckBoxAutoMixdown, number(settings, "AUTOMIXDOWNSAMPLES") != 0);
}

void TabPageMisc_3::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Other", 2, 0);
    addLabel(0, "Internal browser:", 2, 15);
    addCheckBox(S::CheckBoxInternalBrowser, 144, 14);
    addLabel(0, "Splash screen:", 2, 27);
    addCheckBox(S::CheckBoxSplash, 144, 26);
    // The limit ends the label at x 142, just short of the box at 144.
    addLabel(0, "Estimate playtime after load", 2, 41, true, 140);
    addCheckBox(S::CheckBoxEstimatePlayTime, 144, 38);
    addLabel(S::TextScopeStyle, "Scope Style:", 2, 51);
    static const char* const styles[3] = {"Dots", "Solid", "Smooth Lines"};
    addRadioGroup(S::RadioScopeStyle, 0, 61, 160, 42, styles, 3, true);
}

void TabPageMisc_3::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    setChecked(S::CheckBoxEstimatePlayTime, number(settings, "AUTOESTPLAYTIME") != 0);
    setChecked(S::CheckBoxInternalBrowser, number(settings, "INTERNALDISKBROWSER") != 0);
    setChecked(S::CheckBoxSplash, number(settings, "SHOWSPLASH") != 0);
    // The choice is the stored value without its lowest bit: 0 and 1 show Dots, 2 and 3 Solid, 4
    // and 5 Smooth Lines. The lowest bit has no control on this page, so code that writes a new
    // style back has to take care to preserve it.
    setChoice(S::RadioScopeStyle, number(settings, "SCOPES") >> 1);
}
