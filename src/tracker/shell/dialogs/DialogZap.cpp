/*
 * Lays out the zap dialog in its constructor and carries out the chosen answer in two responders.
 * The buttons have the dialog itself as their listener. ZapHandler's four actions each call one
 * method of its private Zapper, while ZapInstrumentHandler has the module editor clear a single
 * instrument and then refreshes the tracker.
 */
#include "shell/dialogs/DialogZap.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "document/Zapper.h"
#include "fonts/KwFont.h"
#include "shell/Tracker.h"

namespace {

const kw_int32 frameWidth = 290;
const kw_int32 frameHeight = 74;

} // namespace

DialogZap::DialogZap(KwScreen* s, DialogResponder* r, kw_int32 id)
{
    responder = r;
    screen = s;
    // Centres the frame: on a screen 640 pixels wide, x is 320 - 145 = 175. The text and button
    // positions below are offsets from this corner.
    const kw_int32 x = s->getWidth() / 2 - frameWidth / 2;
    const kw_int32 y = s->getHeight() / 2 - frameHeight / 2;
    setMessageBoxContainer(
        new KwMessageBoxContainer(id, s, this, KwPoint(x, y), KwSize(frameWidth, frameHeight), "System request"));
    KwMessageBoxContainer* frame = messageBoxContainer;
    frame->show(false);

    // Character 239 of the fonts is their ellipsis.
    const char question[] = "Total devastation of the\xef";
    // Measured in the system font to centre the question: a width of 120 starts it 145 - 60 = 85
    // pixels into the frame.
    const kw_int32 textWidth = static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_SYSTEM)->getStrWidth(question));
    frame->addControl(new KwStaticText(0, s, nullptr, KwPoint(x + frameWidth / 2 - textWidth / 2, y + 20), question, true));

    struct
    {
        kw_int32 id, x, y;
        const char* caption;
    } const buttons[] = {{ButtonAll, 10, 35, "All"},
                         {ButtonSong, 80, 35, "Song"},
                         {ButtonPattern, 150, 35, "Pattern"},
                         {ButtonInstruments, 220, 35, "Instr."},
                         {ButtonCancel, 220, 54, "Cancel"}};
    for (const auto& b : buttons) {
        KwButton* button =
            new KwButton(b.id, s, this, KwPoint(x + b.x, y + b.y), KwSize(60, 11), true, true, true);
        button->setText(b.caption);
        frame->addControl(button);
    }
}

// The copy belongs to this handler and is deleted with it, so the caller's object need not outlive
// the handler.
ZapHandler::ZapHandler(const Zapper& z) : zapper(new Zapper(z)) {}

ZapHandler::~ZapHandler()
{
    delete zapper;
}

kw_int32 ZapHandler::ActionUser1(KwObject*)
{
    zapper->zapAll();
    return 0;
}

kw_int32 ZapHandler::ActionUser2(KwObject*)
{
    zapper->zapSong();
    return 0;
}

kw_int32 ZapHandler::ActionUser3(KwObject*)
{
    zapper->zapPattern();
    return 0;
}

kw_int32 ZapHandler::ActionUser4(KwObject*)
{
    zapper->zapInstruments();
    return 0;
}

kw_int32 ZapInstrumentHandler::ActionOkay(KwObject*)
{
    // The list box's selection decides when there is a list box; otherwise the editor's current
    // instrument is used.
    const kw_int32 instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex()
                                                                      : tracker.moduleEditor->currentInstrumentIndex;
    tracker.moduleEditor->zapInstrument(instrument);
    tracker.refreshAfterInstrumentLoad();
    return 0;
}
