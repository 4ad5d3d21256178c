// Which channel of a multi-channel sample file to load, or all of them
// mixed into one: the dialog with its list of channel names, and the
// responder that ends the load the application began.
#pragma once

#include "dialogs/KwDialogBase.h"

class KwListBox;
class Tracker;

class DialogChannelSelector : public KwDialogBase
{
public:
    enum
    {
        ListChannels = 400,
        ButtonMix = 31003
    };

    DialogChannelSelector(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption);

    // The owner fills it with one row per channel and reads its selection.
    KwListBox* getListBox() const { return listBox; }

private:
    KwListBox* listBox;
};

// Ok loads the selected channel, Mix all channels mixed down, Cancel
// abandons the load without an error box; each ends the load
// (Tracker::finishLoading).
class SampleLoadChannelSelectionHandler : public DialogResponder
{
public:
    explicit SampleLoadChannelSelectionHandler(Tracker& tracker) : tracker(tracker) {}

    void setCurrentFileName(const KwString& name) { currentFileName = name; }
    void setPreferredFileName(const KwString& name) { preferredFileName = name; }

    kw_int32 ActionOkay(KwObject* sender) override;
    kw_int32 ActionCancel(KwObject* sender) override;
    kw_int32 ActionUser1(KwObject* sender) override;

private:
    // Answers nonzero when the load failed: the error box it showed is the
    // modal control then, and the dialog must not hide (and with it remove)
    // that box.
    kw_int32 loadChannel(kw_int32 channel);

    Tracker& tracker;
    KwString currentFileName;
    KwString preferredFileName;
};
