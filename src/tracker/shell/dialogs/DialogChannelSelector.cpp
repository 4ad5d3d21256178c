/*
 * Builds a frame with a channel list and an extra Mix button, and carries out the load once the
 * dialog is answered. The list starts without rows; the owner adds them through getListBox. Okay
 * and Mix both end in loadChannel, with the selected row or -1 as the channel, while Cancel goes
 * straight to Tracker::finishLoading. loadChannel reads both file names from the handler, so they
 * must be set before the dialog is answered.
 */
#include "shell/dialogs/DialogChannelSelector.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "core/KwScreen.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "shell/Tracker.h"

DialogChannelSelector::DialogChannelSelector(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption)
    : listBox(nullptr)
{
    initDialog(s, r, id, caption, 290, 142, 26, "Ok", "Cancel");
    KwMessageBoxContainer* frame = messageBoxContainer;
    const kw_int32 x = frame->getLocation().x;
    const kw_int32 y = frame->getLocation().y;

    listBox = new KwListBox(ListChannels, s, this, KwPoint(x + 95, y + 46), KwSize(100, 60), true, false, true, true);
    listBox->setShowIndex(true);
    frame->addControl(listBox);

    KwButton* mix = new KwButton(ButtonMix, s, this, KwPoint(x + 35, y + 116), KwSize(60, 11), true, true, true);
    mix->setText("Mix");
    frame->addControl(mix);
    frame->getControlByID(ButtonOkay)->setLocation(KwPoint(x + 120, y + 116));
    frame->getControlByID(ButtonCancel)->setLocation(KwPoint(x + 190, y + 116));
}

kw_int32 SampleLoadChannelSelectionHandler::loadChannel(kw_int32 channel)
{
    tracker.signalWaitState(true);
    // Without a list box the module editor's current index names the target, so the load does not
    // depend on the lists being there.
    const kw_int32 instrument = tracker.listBoxInstruments != nullptr ? tracker.listBoxInstruments->getSelectedIndex()
                                                                      : tracker.moduleEditor->currentInstrumentIndex;
    const kw_int32 sample = tracker.listBoxSamples != nullptr ? tracker.listBoxSamples->getSelectedIndex()
                                                              : tracker.moduleEditor->currentSampleIndex;
    // An empty preferred name is handed on as a null pointer, not as an empty string.
    const char* name = preferredFileName.isEmpty() ? nullptr : preferredFileName.getStrBuffer();
    tracker.loadSucceeded =
        tracker.moduleEditor->loadSample(currentFileName.getStrBuffer(), instrument, sample, channel, name);
    tracker.refreshAfterSampleLoad();
    return tracker.finishLoading() ? 0 : 1;
}

kw_int32 SampleLoadChannelSelectionHandler::ActionOkay(KwObject* sender)
{
    // The sender is the selector whose button was pressed: the
    // application's open dialog.
    KwObject* dialog = sender != nullptr ? sender : tracker.dialog;
    const DialogChannelSelector* selector = static_cast<const DialogChannelSelector*>(dialog);
    // The row index is the channel number, so rows must be added in channel order: the third row
    // loads channel 2.
    const kw_int32 channel = selector != nullptr ? selector->getListBox()->getSelectedIndex() : 0;
    return loadChannel(channel);
}

kw_int32 SampleLoadChannelSelectionHandler::ActionUser1(KwObject*)
{
    return loadChannel(-1);
}

kw_int32 SampleLoadChannelSelectionHandler::ActionCancel(KwObject*)
{
    // Set before finishLoading, so that the flag already stands when the load is ended.
    tracker.loadCancelled = true;
    tracker.finishLoading();
    return 0;
}
