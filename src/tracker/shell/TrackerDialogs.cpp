// The application's shared dialog slot (zap, the sample channel selector,
// the MOD save warning), the copy and swap chooser of instruments and
// samples, and the quit question.

#include "shell/Tracker.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "document/Zapper.h"
#include "fonts/KwFont.h"
#include "shell/TabManager.h"
#include "shell/TrackerControlIDs.h"
#include "shell/dialogs/DialogChannelSelector.h"
#include "shell/dialogs/DialogZap.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Carries a replaced responder to the screen's deferred deletions.
class ResponderDisposal : public KwObject
{
public:
    // Takes over the responder, which is deleted together with this object; the caller must not
    // delete it as well.
    explicit ResponderDisposal(DialogResponder* r) : responder(r) {}
    ~ResponderDisposal() override { delete responder; }

    // A copy would hold the same pointer and delete it a second time.
    ResponderDisposal(const ResponderDisposal&) = delete;
    ResponderDisposal& operator=(const ResponderDisposal&) = delete;

private:
    DialogResponder* responder;
};

kw_int32 textWidth(const KwString& text)
{
    return static_cast<kw_int32>(KwFont::getFont(KwFont::FONT_SYSTEM)->getStrWidth(text.getStrBuffer()));
}

// The places of the chooser, from the screen size.
struct ChooserGeometry
{
    // Height and width are judged separately: a small screen is filled, a larger one gets a
    // centred box of fixed size. At 320 by 240 the box starts at 0, 0 with lists 155 wide and 70
    // high; at 640 by 480 it starts at 80, 50 with lists 235 wide and 140 high.
    ChooserGeometry(kw_int32 screenWidth, kw_int32 screenHeight)
    {
        if (screenHeight < 480) {
            // The mask makes the height even, because buildChooserSide may split it into two
            // stacked lists. Everything besides the two full lists takes 94 pixels down to the end
            // of the Cancel button, so taking off 100 leaves a small margin.
            listHeight = ((screenHeight - 100) / 2) & ~1;
            height = screenHeight;
            y = 0;
        } else {
            listHeight = 140;
            height = 380;
            y = screenHeight / 2 - 190;
        }
        if (screenWidth < 491) {
            column = (screenWidth - 10) / 2;
            half = screenWidth / 2;
            separator = screenWidth - 8;
            width = screenWidth;
            x = 0;
            columnOffset = column + 5;
        } else {
            column = 235;
            half = 240;
            separator = 472;
            width = 480;
            x = screenWidth / 2 - 240;
            columnOffset = 240;
        }
        // Each row builds on the one above, so changing one moves those below. At a height of 240
        // they are 18, 103, 119 and 204, and the Cancel button ends at 234.
        sourceRow = y + 18;
        instrumentLine = sourceRow + listHeight + 15;
        targetRow = instrumentLine + 16;
        sampleLine = targetRow + listHeight + 15;
    }

    // x, y and the four rows are screen positions; the other values are sizes, or distances still
    // to be added to a position.
    kw_int32 listHeight, height, y;
    kw_int32 column, half, separator, width, x, columnOffset;
    kw_int32 sourceRow, instrumentLine, targetRow, sampleLine;
};

// Builds the chooser's controls into its box; the application listens to
// all of them.
class ChooserBuilder
{
public:
    ChooserBuilder(Tracker& t, KwMessageBoxContainer* b, const ChooserGeometry& g) : tracker(t), box(b), geometry(g) {}

    void text(kw_int32 id, kw_int32 x, kw_int32 y, const KwString& caption)
    {
        box->addControl(new KwStaticText(id, tracker.screen, nullptr, KwPoint(x, y), caption, true));
    }

    KwButton* button(kw_int32 id, kw_int32 x, kw_int32 y, kw_int32 width, kw_int32 height, const KwString& caption)
    {
        KwButton* b = new KwButton(id, tracker.screen, &tracker, KwPoint(x, y), KwSize(width, height), true, true, true);
        b->setText(caption);
        box->addControl(b);
        return b;
    }

    // rowNumberBase changes the number shown beside a row and not its index. It is 1 for modules
    // and instruments and 0 for samples, which agrees with the numbers in the chooser's text
    // lines.
    KwListBox* list(kw_int32 id, kw_int32 x, kw_int32 y, kw_int32 width, kw_int32 height, kw_int32 rowNumberBase)
    {
        KwListBox* l =
            new KwListBox(id, tracker.screen, &tracker, KwPoint(x, y), KwSize(width, height), true, false, true, true);
        l->setShowIndex(true);
        l->setRowNumberBase(rowNumberBase);
        box->addControl(l);
        return l;
    }

    void separator(kw_int32 y)
    {
        box->addControl(new KwSeperator(0, tracker.screen, KwPoint(geometry.x + 4, y),
                                        static_cast<kw_uint32>(geometry.separator), box->getColor(), true));
    }

    // A line text with its two buttons, centred as one group on the box. A
    // group wider than the inside of the frame (a swap line on a 320-pixel
    // screen) starts at the frame instead and takes its gaps from the room
    // left, mostly after the text, whose numbers may grow by a digit each.
    void actionLine(kw_int32 textId, const KwString& lineText, kw_int32 buttonId, kw_int32 stepButtonId,
                    const KwString& caption, kw_int32 y)
    {
        KwString stepCaption(caption);
        stepCaption.append("++");
        const kw_int32 w1 = textWidth(lineText), w2 = textWidth(caption), w3 = textWidth(stepCaption);
        kw_int32 textGap = 20, buttonGap = 10;
        // The 38 is made of the gaps of 20 and 10 and 4 extra pixels for each button. Texts 100,
        // 30 and 46 wide make a group of 214, which starts 107 left of the middle.
        kw_int32 left = geometry.x + geometry.half - (w1 + w2 + w3 + 38) / 2;
        const kw_int32 inner = geometry.width - 2 * FrameWidth;
        if (w1 + w2 + w3 + 38 > inner) {
            // With 314 pixels inside the frame and 290 of text, 16 are left: 2 go between the
            // buttons and 14 after the text, and the group ends at the right frame. The max keeps
            // the gaps from turning negative when even the texts do not fit.
            const kw_int32 room = std::max(0, inner - (w1 + w2 + 4 + w3 + 4));
            buttonGap = std::min(buttonGap, room / 6);
            textGap = room - buttonGap;
            left = geometry.x + FrameWidth;
        }
        text(textId, left, y, lineText);
        const kw_int32 first = left + w1 + textGap;
        button(buttonId, first, y - 2, w2 + 4, 11, caption);
        button(stepButtonId, first + w2 + 4 + buttonGap, y - 2, w3 + 4, 11, stepCaption);
    }

    // The box's frame is three pixels wide on either side.
    static constexpr kw_int32 FrameWidth = 3;

    Tracker& tracker;
    KwMessageBoxContainer* box;
    const ChooserGeometry& geometry;
};

// One side of the chooser: its texts and the controls beside its lists.
struct ChooserSide
{
    // The module heading and the exchange caption are used when several documents are open.
    // sourceSide and targetSide fill the fields by position, so their order here and there must
    // agree.
    const char* moduleHeading;
    const char* exchangeCaption;
    const char* instrumentHeading;
    const char* sampleHeading;
    kw_int32 moduleList, instrumentList, sampleList;
    kw_int32 addButton, removeButton, playButton;
    // Offsets from a heading's start to its "+" and "Play" buttons.
    kw_int32 addOffset, playOffset;
};

// These offsets are 16 pixels larger than the target's because the headings begin with the longer
// word "From".
const ChooserSide sourceSide = {"From Module:", "From<->To", "From Ins:", "From Smp:",
                                ListChooserSourceModules, ListChooserSourceInstruments, ListChooserSourceSamples,
                                ButtonChooserSourceAdd, ButtonChooserSourceRemove, ButtonChooserPlaySource,
                                76, 76};
const ChooserSide targetSide = {"To Module:", "To<->From", "To Ins:", "To Smp:",
                                ListChooserTargetModules, ListChooserTargetInstruments, ListChooserTargetSamples,
                                ButtonChooserTargetAdd, ButtonChooserTargetRemove, ButtonChooserPlayTarget,
                                60, 60};

// Works from the list and not from the modal control, because the box is still being built when
// this is asked. A missing list, an empty selection or a tab without an editor gives the current
// document.
ModuleEditor* documentOfList(Tracker& tracker, const KwListBox* moduleList)
{
    if (moduleList == nullptr || moduleList->getSelectedIndex() < 0)
        return tracker.moduleEditor;
    ModuleEditor* document = tracker.tabManager->getModuleEditorFromTabIndex(moduleList->getSelectedIndex());
    return document != nullptr ? document : tracker.moduleEditor;
}

// Builds one side; row is the heading row's y. Answers the instrument and
// sample lists.
void buildChooserSide(ChooserBuilder& b, const ChooserSide& side, kw_int32 row, bool severalDocuments,
                      kw_int32 selectedTab, KwListBox*& instruments, KwListBox*& samples)
{
    const ChooserGeometry& g = b.geometry;
    const kw_int32 h = g.listHeight;
    const kw_int32 leftList = g.x + 3, rightList = g.x + 3 + g.column + 4;
    const kw_int32 leftHeading = g.x + 5, rightHeading = g.x + 5 + g.columnOffset;
    KwListBox* modules = nullptr;

    // With one document, instruments and samples stand side by side at full height. With several,
    // the modules take the left column, and instruments and samples share the right one.
    if (!severalDocuments) {
        b.text(0, leftHeading, row, side.instrumentHeading);
        b.button(side.addButton, leftHeading + side.addOffset, row - 1, 14, 10, "+");
        b.button(side.removeButton, leftHeading + side.addOffset + 15, row - 1, 14, 10, "-");
        instruments = b.list(side.instrumentList, leftList, row + 10, g.column, h, 1);
        b.text(0, rightHeading, row, side.sampleHeading);
        b.button(side.playButton, rightHeading + side.playOffset, row - 1, 24, 10, "Play");
        samples = b.list(side.sampleList, rightList, row + 10, g.column - 1, h, 0);
    } else {
        b.text(0, leftHeading, row, side.moduleHeading);
        // Both sides give this button the same id, so either one starts the same exchange.
        b.button(ButtonChooserExchange, leftList + g.column - 50, row - 1, 50, 10, side.exchangeCaption);
        modules = b.list(side.moduleList, leftList, row + 10, g.column, h, 1);
        b.tracker.fillModuleListBox(modules);
        // The given tab applies to the source side; the target keeps the row that filling the list
        // left selected. This has to come before the instruments are filled, since they are read
        // from the selected module's document.
        if (side.moduleList == ListChooserSourceModules && selectedTab >= 0)
            modules->setSelectedIndex(selectedTab, false, true);

        // Two half lists and the 12 pixels between them take exactly the height of a full one, 64
        // + 12 + 64 for 140, as long as listHeight is even.
        const kw_int32 halfList = h / 2 - 6;
        b.text(0, rightHeading, row, side.instrumentHeading);
        b.button(side.addButton, rightHeading + side.addOffset, row - 1, 14, 10, "+");
        b.button(side.removeButton, rightHeading + side.addOffset + 15, row - 1, 14, 10, "-");
        instruments = b.list(side.instrumentList, rightList, row + 10, g.column - 1, halfList, 1);
        const kw_int32 sampleTop = row + 10 + halfList + 12;
        b.text(0, rightHeading, sampleTop - 10, side.sampleHeading);
        b.button(side.playButton, rightHeading + side.playOffset, sampleTop - 11, 24, 10, "Play");
        samples = b.list(side.sampleList, rightList, sampleTop, g.column - 1, halfList, 0);
    }
    // The samples are left for the caller to fill, who may first select another instrument.
    b.tracker.fillInstrumentListBox(instruments, documentOfList(b.tracker, modules));
}

} // namespace

// Owns the responder from here on and gives up the pair held before. The old dialog goes first,
// since it was built with a pointer to its responder. Deletion through the screen keeps a
// responder that is still running when it is replaced valid until it returns.
void Tracker::replaceDialog(KwDialogBase* newDialog, DialogResponder* newResponder)
{
    KwDialogBase::release(dialog);
    if (dialogResponder != nullptr) {
        if (screen != nullptr)
            screen->deleteLater(new ResponderDisposal(dialogResponder));
        else
            delete dialogResponder;
    }
    dialog = newDialog;
    dialogResponder = newResponder;
}

void Tracker::showZapDialog()
{
    // The same handler goes to the dialog, which gets it at construction, and to the slot, which
    // deletes it when the next dialog takes its place.
    ZapHandler* handler = new ZapHandler(Zapper(*this));
    replaceDialog(new DialogZap(screen, handler, TrackerDialogID), handler);
    dialog->show(true);
}

void Tracker::showSampleChannelSelector(kw_int32 numChannels)
{
    SampleLoadChannelSelectionHandler* handler = new SampleLoadChannelSelectionHandler(*this);
    DialogChannelSelector* selector =
        new DialogChannelSelector(screen, handler, TrackerDialogID, "Choose channel to load\xef");
    replaceDialog(selector, handler);
    for (kw_int32 i = 0; i < numChannels; i++) {
        const char* name = moduleEditor->getNameOfSampleChannel(loadFileName.getStrBuffer(), i);
        // A channel without a name still gets a row, which keeps the row numbers equal to the
        // channel numbers.
        selector->getListBox()->addItem(name != nullptr ? name : "");
    }
    // Both names are handed over before the selector is shown, so they are in place when an answer
    // arrives.
    handler->setCurrentFileName(loadFileName);
    handler->setPreferredFileName(loadedSampleName());
    signalWaitState(false);
    selector->show(true);
}

// Builds the chooser and leaves it in instrumentChooser, with no call to show it. The id comes
// back with the answers to messageBoxEventListener, so it must be one of the two chooser ids. A
// negative instrument, sample or tab keeps the selection the lists start with.
void Tracker::initInstrumentChooser(kw_int32 id, const KwString& instrumentButtonCaption,
                                    const KwString& sampleButtonCaption, const KwString& title,
                                    const KwString& instrumentLineText, const KwString& sampleLineText,
                                    kw_int32 sourceInstrument, kw_int32 sourceSample, kw_int32 tab)
{
    // The member may hold the remap box, which may be the modal control.
    releaseBox(instrumentChooser);

    const ChooserGeometry g(screen->getWidth(), screen->getHeight());
    KwMessageBoxContainer* box =
        new KwMessageBoxContainer(id, screen, this, KwPoint(g.x, g.y), KwSize(g.width, g.height), title);
    ChooserBuilder b(*this, box, g);
    // Settles the layout for the life of the box: the answers later recognise the case with
    // several documents by finding the module lists.
    const bool severalDocuments = tabManager->getNumTabs() > 1;

    KwListBox* sourceInstruments = nullptr;
    KwListBox* sourceSamples = nullptr;
    buildChooserSide(b, sourceSide, g.sourceRow, severalDocuments, tab, sourceInstruments, sourceSamples);
    // The instrument is selected before the samples are filled, because they are taken from the
    // selected row; the other way round the list would show another instrument's samples.
    if (sourceInstrument >= 0)
        sourceInstruments->setSelectedIndex(sourceInstrument, false, true);
    const KwListBox* sourceModules =
        severalDocuments ? static_cast<KwListBox*>(box->getControlByID(ListChooserSourceModules)) : nullptr;
    fillSampleListBox(sourceSamples, sourceInstruments->getSelectedIndex(), documentOfList(*this, sourceModules));
    if (sourceSample >= 0)
        sourceSamples->setSelectedIndex(sourceSample, false, true);

    b.actionLine(TextChooserInstrumentLine, instrumentLineText, ButtonChooserInstrument, ButtonChooserInstrumentStep,
                 instrumentButtonCaption, g.instrumentLine);
    b.separator(g.instrumentLine + 12);

    KwListBox* targetInstruments = nullptr;
    KwListBox* targetSamples = nullptr;
    buildChooserSide(b, targetSide, g.targetRow, severalDocuments, tab, targetInstruments, targetSamples);
    const KwListBox* targetModules =
        severalDocuments ? static_cast<KwListBox*>(box->getControlByID(ListChooserTargetModules)) : nullptr;
    fillSampleListBox(targetSamples, targetInstruments->getSelectedIndex(), documentOfList(*this, targetModules));

    b.actionLine(TextChooserSampleLine, sampleLineText, ButtonChooserSample, ButtonChooserSampleStep,
                 sampleButtonCaption, g.sampleLine);
    b.separator(g.sampleLine + 12);
    // swapAndCopyHandler finds the button by this id to relabel it once an action has been carried
    // out.
    b.button(MessageBoxButtonCancel, g.x + g.half - 35, g.sampleLine + 19, 70, 11, "Cancel");

    instrumentChooser = box;
}

// The captions change the labels and not the ids, so messageBoxEventListener still receives Yes or
// No. A null caption keeps the label the box was made with.
void Tracker::showQuitMessageBox(const char* question, const char* yesCaption, const char* noCaption)
{
    showMessageBoxSized(MessageBoxQuit, question, MessageBoxYesNo, -1, -1, false);
    const struct
    {
        kw_int32 id;
        const char* caption;
    } relabels[] = {{MessageBoxButtonYes, yesCaption}, {MessageBoxButtonNo, noCaption}};
    for (const auto& r : relabels) {
        KwControl* button = messageBoxContainer->getControlByID(r.id);
        if (r.caption != nullptr && button != nullptr)
            static_cast<KwButton*>(button)->setText(r.caption);
    }
    // The repaint follows the relabelling so that the new captions reach the screen.
    screen->paint(true, false);
}
