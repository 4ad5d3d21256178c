// "Total devastation of the...": the zap dialog asks which part of the song
// to clear, and ZapHandler clears it through the document's Zapper.
// ZapInstrumentHandler, of the same family, clears the current instrument.
#pragma once

#include "dialogs/KwDialogBase.h"

class Tracker;
class Zapper;

class DialogZap : public KwDialogBase
{
public:
    enum
    {
        ButtonAll = 31003,
        ButtonSong = 31004,
        ButtonPattern = 31005,
        ButtonInstruments = 31006
    };

    DialogZap(KwScreen* screen, DialogResponder* responder, kw_int32 id);
};

// All, Song, Pattern and Instr. are the user actions 1 to 4; each answers 0,
// so the dialog closes whatever the clearing did.
class ZapHandler : public DialogResponder
{
public:
    // Keeps a copy of the zapper.
    explicit ZapHandler(const Zapper& zapper);
    ~ZapHandler() override;

    ZapHandler(const ZapHandler&) = delete;
    ZapHandler& operator=(const ZapHandler&) = delete;

    kw_int32 ActionUser1(KwObject* sender) override;
    kw_int32 ActionUser2(KwObject* sender) override;
    kw_int32 ActionUser3(KwObject* sender) override;
    kw_int32 ActionUser4(KwObject* sender) override;

private:
    Zapper* zapper;
};

class ZapInstrumentHandler : public DialogResponder
{
public:
    explicit ZapInstrumentHandler(Tracker& tracker) : tracker(tracker) {}

    kw_int32 ActionOkay(KwObject* sender) override;

private:
    Tracker& tracker;
};
