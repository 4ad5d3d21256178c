// The colour page: the list of adjustable colours, three sliders, the
// swatch, copy and paste, darker and brighter, the six palette slots, and
// import, export, preview and restore.
#include "settings/TabPages.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "fonts/KwFont.h"
#include "settings/KwColPrevButton.h"
#include "settings/SectionSettings.h"

// Lays out the colour page and keeps it in step with the colour the section is editing. init()
// runs first and creates the controls, placing those below the list by its height; update() then
// copies the current colour from the section into the sliders. The settings database plays no part
// here.
typedef SectionSettings S;

void TabPageLayout_2::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Colors", 2, 2);
    addButton(S::ButtonImport, "I", 54, 2, 9, 9, true);
    addButton(S::ButtonExport, "E", 64, 2, 9, 9, true);
    addButton(S::ButtonPreview, "Preview", 115, 2, 39, 9, true);
    addButton(S::ButtonRestore, "Restore", 75, 2, 39, 9, true);

    KwListBox* list = addListBox(S::ListColors, 2, 14, 153, PageHeight - 66);
    // The loop ends at the first missing description instead of skipping it, so a list index
    // always equals its row in getColorListOrder().
    for (kw_int32 row = 0; row < S::NumColorDescriptors; row++) {
        const char* description = parent.getColorDescriptor(parent.getColorListOrder(row)).readableDescription;
        if (description == nullptr)
            break;
        list->addItem(description);
    }
    parent.listBoxColors = list;
    // Read back from the list, so the controls below follow its real height. At the requested 52
    // the bottom buttons span y 104 to 113 of 118.
    const kw_int32 l = list->getSize().height;

    container->addControl(new KwColPrevButton(S::ButtonColorPreview, screen, this, KwPoint(88, l + 15),
                                              KwSize(31, 34), parent.getCurrentColor()));
    addButton(S::ButtonCopy, "Copy", 122, l + 16, 32, 9, true);
    addButton(S::ButtonPaste, "Paste", 122, l + 26, 32, 9, true);
    addButton(S::ButtonDarker, "<<", 122, l + 39, 16, 9, true);
    addButton(S::ButtonBrighter, ">>", 139, l + 39, 15, 9, true);

    const char* const names[3] = {"R", "G", "B"};
    const kw_int32 sliders[3] = {S::SliderRed, S::SliderGreen, S::SliderBlue};
    for (kw_int32 i = 0; i < 3; i++) {
        addLabel(0, names[i], 2, l + 16 + 12 * i);
        addSlider(sliders[i], 12, l + 15 + 12 * i, 74, 255, 65536 / 4);
    }

    addLabel(0, "Predef:", 2, l + 53);
    kw_int32 x = 60;
    // Ids run on from ButtonPaletteFirst, so the palette ids must be consecutive. Six palettes
    // take x from 60 to 120, which puts Store at 122.
    for (kw_int32 i = 0; i < parent.getNumPredefinedColorPalettes(); i++) {
        const char caption[2] = {static_cast<char>('A' + i), '\0'};
        addButton(S::ButtonPaletteFirst + i, caption, x, l + 52, 9, 9, true);
        x += 10;
    }
    // addButton() has no parameters for these three flags, so font, text and adding to the
    // container are done by hand.
    KwButton* store = new KwButton(S::ButtonStore, screen, this, KwPoint(x + 2, l + 52), KwSize(32, 9), true, true,
                                   false);
    store->setFont(KwFont::getFont(KwFont::FONT_TINY));
    store->setText("Store");
    container->addControl(store);
}

void TabPageLayout_2::update(KwScreen*, TrackerSettingsDatabase*, ModuleEditor&)
{
    const KwColor& c = parent.getCurrentColor();
    setSliderValue(S::SliderRed, c.r);
    setSliderValue(S::SliderGreen, c.g);
    setSliderValue(S::SliderBlue, c.b);
    // Paste works only while the section holds a copied colour. init() must have added the button,
    // as getControl() can return null.
    getControl(S::ButtonPaste)->enable(parent.getColorCopy() != nullptr);
}
