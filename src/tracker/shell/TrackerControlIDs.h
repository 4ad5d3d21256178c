// The numeric ids of the main screen's controls: the contract between the
// screen's construction and the Tracker's event router, which switches on
// the id of the control that sent an event. Several ids occur in more than
// one container and mean the same action there.
#pragma once

enum TrackerControlIDs
{
    // Labels without an action.
    LabelPlain = 0,
    // The order list's three labels, told apart by expandOrderlist.
    LabelOrderLength = 0,
    LabelOrderLengthShort = 1,
    LabelOrderRepeat = 2,

    // Tab bar, container 3042.
    ButtonPageMain = 100,
    ButtonPageSong = 101,
    ButtonPageInstruments = 102,
    ButtonPageScopes = 103,
    ButtonPageJam = 104,
    ButtonExit = 110,

    // Order list, container 3001.
    ButtonOrderInsert = 180,
    ButtonOrderNextPattern = 181,
    ButtonOrderPreviousPattern = 182,
    ButtonOrderDelete = 184,
    ButtonSongLengthPlus = 185,
    ButtonSongLengthMinus = 186,
    ButtonRepeatPlus = 187,
    ButtonRepeatMinus = 188,
    ButtonOrderListExpand = 189,
    ButtonOrderSeq = 190,
    ButtonOrderClone = 191,

    // Jam page steppers and the instrument steps beside the lists.
    ButtonJamNextOrder = 200,
    ButtonJamPreviousOrder = 201,
    TextJamOrder = 202,
    TextJamPattern = 203,
    ButtonNextInstrument = 204,
    ButtonPreviousInstrument = 205,
    TextJamInstrument = 206,
    ButtonJamPianoSize = 207,

    // Speed values, container 3002.
    ButtonBPMPlus = 210,
    ButtonBPMMinus = 211,
    ButtonSpeedPlus = 212,
    ButtonSpeedMinus = 213,
    ButtonAddPlus = 214,
    ButtonAddMinus = 215,
    ButtonOctavePlus = 216,
    ButtonOctaveMinus = 217,
    ButtonSpeedFlip = 218,

    // Pattern values, container 3003 (220 and 221 also on the jam page).
    ButtonNextPattern = 220,
    ButtonPreviousPattern = 221,
    ButtonPatternLengthPlus = 222,
    ButtonPatternLengthMinus = 223,
    ButtonPatternExpand = 224,
    ButtonPatternShrink = 225,

    // Instrument lists, container 3007.
    TextSamplesHeading = 226,
    TextSamplesInstrument = 227,
    ButtonListsFlip = 228,
    ButtonInstrumentWriting = 229,
    ButtonInstrumentAdd = 230,
    ButtonInstrumentRemove = 231,

    // Buttons of the bottom sections that close them.
    ButtonBottomSectionExit1 = 265,
    ButtonBottomSectionExit2 = 300,

    // On-screen keys: digits 400 + d, letters 410 + place in the alphabet.
    KeyDigit0 = 400,
    KeyLetterA = 410,
    KeyLetterF = 415,
    KeyLetterZ = 435,
    KeyDelete = 450,
    KeyInsert = 451,
    KeyBackspace = 452,
    KeyBackspaceLine = 453,
    KeyInsertLine = 454,
    KeyNoteOff = 455,
    KeyMinus = 457,
    KeyEquals = 458,
    KeyBracketOpen = 460,
    KeyBracketClose = 461,
    KeySemicolon = 462,
    KeyApostrophe = 463,
    KeyBackslash = 464,
    KeyTilde = 465,
    KeyComma = 466,
    KeyPeriod = 467,
    KeySlash = 468,
    KeyTab = 470,
    KeyCapsLock = 471,
    KeyShift = 472,
    KeyReturn = 474,
    KeySpace = 475,
    ButtonInputShrink = 480,
    ButtonInputExpand = 481,
    KeyBackQuote = 491,

    TextSamplesCaption = 492,
    ButtonRenderToSample = 493,

    // Main options, container 3004 (the play buttons also elsewhere).
    ButtonZap = 530,
    ButtonLoad = 531,
    ButtonSave = 532,
    ButtonDiskMenu = 533,
    ButtonSampleEditor = 534,
    ButtonInstrumentEditor = 535,
    ButtonAdvancedEdit = 536,
    ButtonTranspose = 537,
    ButtonAbout = 538,
    ButtonOptimize = 539,
    ButtonQuickOptions = 540,
    ButtonSettings = 541,
    ButtonPlaySong = 542,
    ButtonPlayPattern = 543,
    ButtonStop = 544,
    ButtonPlayPosition = 550,
    ButtonSaveAs = 551,
    ButtonRecord = 552,
    ButtonAddChannels = 560,
    ButtonSubChannels = 561,

    // Title line, container 3005.
    ButtonTitlePageTitle = 600,
    ButtonTitlePagePeak = 601,
    ButtonTitlePageTime = 602,
    ButtonFollowSong = 603,
    ButtonProspective = 604,
    ButtonWrapAround = 605,
    ButtonLiveSwitch = 606,
    TextTitleHeading = 610,
    TextPlayTime = 611,
    ButtonEstimate = 612,
    ButtonCloseTab = 613,
    ButtonOpenTab = 614,

    // List boxes.
    ListSongTitle = 2000,
    ListOrders = 2001,
    ListInstruments = 2002,
    ListSamples = 2003,

    // Containers.
    ContainerOrderList = 3001,
    ContainerSpeed = 3002,
    ContainerPattern = 3003,
    ContainerMainOptions = 3004,
    ContainerTitleLine = 3005,
    ContainerInstrumentLists = 3007,
    ContainerTabBar = 3042,
    ContainerPlayColumn = 3043,
    ContainerJam = 3044,
    ContainerInputDefault = 3045,
    ContainerInputExtended = 3046,

    // Custom controls of other parts of the program.
    ControlPatternEditor = 10000,
    ControlPiano = 10001,
    ControlPeakMeter = 10003,
    ControlScopes = 10004,
    ControlTabHeader = 10005,

    // Value texts.
    TextSongLength = 10200,
    TextRepeat = 10201,
    LabelBPM = 10300,
    LabelSpeed = 10301,
    LabelAdd = 10302,
    LabelOctave = 10303,
    LabelMainVolume = 10304,
    TextBPM = 10305,
    TextSpeed = 10306,
    TextAdd = 10307,
    TextOctave = 10308,
    TextMainVolume = 10309,
    TextPatternNumber = 10400,
    TextPatternLength = 10401,

    // The remap box and the instrument chooser.
    ListChooserSourceInstruments = 21101,
    ListChooserTargetInstruments = 21102,
    ListChooserSourceSamples = 21103,
    ListChooserTargetSamples = 21104,
    ListChooserSourceModules = 21105,
    ListChooserTargetModules = 21106,
    TextRemapCaption = 21107,
    TextChooserInstrumentLine = 21107,
    TextChooserSampleLine = 21108,

    // Message boxes of the application.
    MessageBoxChooserCopy = 21000,
    MessageBoxChooserSwap = 21001,
    MessageBoxError = 29999,
    MessageBoxRemap = 30004,
    MessageBoxQuit = 30006,
    MessageBoxOverwriteSong = 30010,

    // Scopes side, container 65536.
    ContainerScopesSide = 65536,
    ButtonScopesMute = 65537,
    ButtonScopesSolo = 65538,
    ButtonScopesRecord = 65539
};

// Message-box buttons of the application's boxes: 31000 to 31017.
enum TrackerMessageBoxButtons
{
    MessageBoxButtonYes = 31000,
    MessageBoxButtonNo = 31001,
    MessageBoxButtonCancel = 31002,
    MessageBoxButtonUser1 = 31003,
    MessageBoxButtonUser2 = 31004,
    MessageBoxButtonUser3 = 31005,
    MessageBoxButtonUser4 = 31006,
    MessageBoxButtonFirst = 31000,
    MessageBoxButtonLastCommandOnly = 31011,
    MessageBoxButtonLast = 31017
};

// The buttons of the copy and swap chooser.
enum TrackerChooserButtons
{
    ButtonChooserInstrument = 31003,
    ButtonChooserSample = 31004,
    ButtonChooserInstrumentStep = 31005,
    ButtonChooserSampleStep = 31006,
    ButtonChooserExchange = 31007,
    ButtonChooserPlaySource = 31008,
    ButtonChooserPlayTarget = 31009,
    ButtonChooserSourceAdd = 31012,
    ButtonChooserSourceRemove = 31013,
    ButtonChooserTargetAdd = 31014,
    ButtonChooserTargetRemove = 31015
};

// Transient dialogs whose answers are not routed by id.
const int TrackerDialogID = 0x12345678;
