/*
 * Lays out a frame sized to its choices and keeps the index of the chosen entry. The radio group
 * reports each change to handleEvent, which copies the choice into selection before the base class
 * sees the event; until then selection is 0.
 */
#include "shell/dialogs/DialogGroupSelection.h"

#include "controls/KwRadioGroup.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"

DialogGroupSelection::DialogGroupSelection(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& text,
                                           const KwSimpleVector<KwString>& choices)
    : selection(0)
{
    KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const kw_int32 charHeight = static_cast<kw_int32>(font->getCharHeight());
    const kw_int32 charWidth = static_cast<kw_int32>(font->getCharWidth());
    const kw_int32 count = choices.size();
    // With characters 8 high, three choices make the frame 3 * 14 + 74 = 116 high.
    initDialog(s, r, id, text, 290, count * (charHeight + 6) + 74, 26, "Ok", "Cancel");
    KwMessageBoxContainer* frame = messageBoxContainer;

    kw_int32 widest = 0;
    for (kw_int32 i = 0; i < count; i++) {
        // Estimated from the character count: five characters of width 8 need 54.
        const kw_int32 width = charWidth * static_cast<kw_int32>(choices.get(i)->length()) + 14;
        if (width > widest)
            widest = width;
    }

    const KwControl* line = frame->getControlByID(1);
    const kw_int32 x = frame->getLocation().x + frame->getSize().width / 2 - widest / 2;
    KwRadioGroup* group =
        new KwRadioGroup(RadioGroupChoices, s, this, KwPoint(x, line->getLocation().y + 12), KwSize(widest, 0), 5);
    group->setFont(font);
    group->setColor(frame->getColor());
    for (kw_int32 i = 0; i < count; i++)
        group->addItem(*choices.get(i));
    // The group was created with height 0, so it is fitted once all entries are in.
    group->fitSize();
    frame->addControl(group);
}

kw_int32 DialogGroupSelection::handleEvent(KwObject* sender, KwEvent* event)
{
    // The screen can be a sender too and is ruled out before the cast to KwControl.
    if (event->getID() == evSelectionChanged && sender != nullptr && sender != screen &&
        static_cast<KwControl*>(sender)->getID() == RadioGroupChoices)
        selection = static_cast<KwRadioGroup*>(sender)->getChoice();
    return KwDialogBase::handleEvent(sender, event);
}
