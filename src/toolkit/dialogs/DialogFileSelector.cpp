/*
 * Puts the file dialog's controls on the frame made by the base class and turns their events into
 * moves of the list, changes of the name field or a confirmation. A confirmation starts in
 * confirm() or with an activated row, is sorted into folder or file, and either enters the folder,
 * shows a refusal or goes on to confirmFile(). From there the Okay answer goes through
 * pressButton(), which calls the base handler directly and so reaches the caller's responder
 * without coming back to confirm(). The list's folder and the name field together give fullPath,
 * which is rebuilt from them whenever the result is asked for.
 */
#include "dialogs/DialogFileSelector.h"

#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "fonts/KwFont.h"
#include "controls/KwListBoxFileBrowser.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "dialogs/KwPath.h"
#include "dialogs/KwPathEntry.h"
#include "dialogs/KwSaveName.h"
#include "core/KwScreen.h"
#include "controls/KwStaticText.h"

#include <initializer_list>

namespace {

// Indexed by the list's sort type, so the order must follow KwListBoxFileBrowser::SortTypes. A
// type added there without a label here would leave a null pointer in the table.
const char* const sortKeyLabels[KwListBoxFileBrowser::NumSortTypes] = {"Name", "Size", "Extension"};

KwString directionLabel(bool ascending)
{
    // The choice is made at run time and the codes do not fit a signed char, so without the cast
    // the braces would reject it as a narrowing conversion.
    const char text[2] = {static_cast<char>(ascending ? 253 : 254), '\0'};
    return KwString(text);
}

} // namespace

// initDialog() has to run first, because it creates the frame that everything else is placed on.
// The buttons, the check box, the list and the name field get this dialog as their receiver, while
// r hears just the final outcome through the base class.
DialogFileSelector::DialogFileSelector(KwScreen* s, DialogResponder* r, kw_int32 id, const KwString& caption,
                                       bool isEditableName, bool askBeforeOverwrite, bool choosesDirectories)
    : fileList(nullptr),
      nameField(nullptr),
      typeFilter(nullptr),
      fullPath(new KwString()),
      overwriteQuestion(nullptr),
      overwriteResponder(nullptr),
      refusedFolderMessage(nullptr),
      refusedNameMessage(nullptr),
      refusalResponder(nullptr),
      overwritePrompt(askBeforeOverwrite),
      selectDirectories(choosesDirectories),
      editableName(isEditableName),
      ascending(true),
      filters(16, true)
{
    const kw_int32 width = 310, height = 230;
    initDialog(s, r, id, caption, width, height, 26, "Ok", "Cancel");
    KwMessageBoxContainer* frame = messageBoxContainer;
    // Control positions are screen coordinates, so the frame's corner is added to every offset
    // below.
    const kw_int32 x = frame->getLocation().x, y = frame->getLocation().y;

    // Control 1 is the caption text that initCommon() placed at y + 28. It moves up four pixels to
    // make room for the navigation row at y + 38 and keeps its centred x.
    KwControl* text = frame->getControlByID(1);
    text->setLocation(KwPoint(text->getLocation().x, y + 24));

    struct
    {
        kw_int32 id;
        kw_int32 x;
        kw_int32 width;
        const char* label;
    } const navigation[] = {{ButtonPrevious, 13, 52, "Prev."},
                            {ButtonNext, 71, 52, "Next"},
                            {ButtonParent, 129, 52, "Parent"},
                            {ButtonRoot, 187, 52, "Root"},
                            {ButtonHome, 245, 54, "Home"}};
    for (const auto& n : navigation) {
        KwButton* b = new KwButton(n.id, s, this, KwPoint(x + n.x, y + 38), KwSize(n.width, 12), true, true, true);
        b->setText(n.label);
        frame->addControl(b);
    }

    frame->addControl(new KwStaticText(TextSortBy, s, nullptr, KwPoint(x + 13, y + 57), "Sort by:"));
    KwButton* sortKey = new KwButton(ButtonSortKey, s, this, KwPoint(x + 77, y + 56), KwSize(51, 11), false);
    sortKey->setFont(KwFont::getFont(KwFont::FONT_TINY));
    // A starting label. updateButtons() replaces it as soon as it finds that the list sorts by
    // another key.
    sortKey->setText(sortKeyLabels[KwListBoxFileBrowser::SortByExtension]);
    frame->addControl(sortKey);
    KwButton* direction = new KwButton(ButtonSortDirection, s, this, KwPoint(x + 128, y + 56), KwSize(13, 11), false);
    direction->setText(directionLabel(ascending));
    frame->addControl(direction);
    frame->addControl(new KwStaticText(TextTypeFilter, s, nullptr, KwPoint(x + 191, y + 57), "Type filter:"));
    typeFilter = new KwCheckBox(CheckBoxTypeFilter, s, this, KwPoint(x + 289, y + 56), true);
    frame->addControl(typeFilter);

    // Multiplied before dividing, since 240 / 256 alone would be 0 in integers. Here 310 * 240 /
    // 256 gives 290, which leaves a margin of 10 pixels on the left.
    const kw_int32 listWidth = width * 240 / 256;
    const kw_int32 listX = x + (width - listWidth) / 2;
    fileList = new KwListBoxFileBrowser(ListFiles, s, this, KwPoint(listX, y + 71), KwSize(listWidth, 108));
    fileList->setFilePrefix("");
    fileList->setDirectoryPrefix("");
    fileList->setDirectorySuffixPathSeperator();
    fileList->setSortAscending(ascending);
    frame->addControl(fileList);

    // The name field is a list box used for one row, and the row added below is the one that
    // currentNameText() reads. It spans y + 183 to y + 195, between the list's end at y + 179 and
    // the Okay and Cancel buttons at y + 204.
    nameField = new KwListBox(FieldName, s, this, KwPoint(listX, y + 183), KwSize(listWidth, 12), true,
                              editableName, false, false);
    nameField->setMaxEditLength(4096);
    nameField->setFrameColor(frame->getColor());
    nameField->setShowSelection(false);
    nameField->setSingleClickEdit(true);
    nameField->addItem("");
    frame->addControl(nameField);

    for (kw_int32 buttonId : {static_cast<kw_int32>(ButtonOkay), static_cast<kw_int32>(ButtonCancel)}) {
        KwControl* b = frame->getControlByID(buttonId);
        b->setLocation(KwPoint(b->getLocation().x + 5, b->getLocation().y));
    }

    // Both answer Return and Escape as the program's other questions do.
    overwriteResponder = new OverwritePromptResponder(*this);
    // The three boxes report to the nested responders instead of r, so the caller does not hear of
    // a question or a refusal. In a Yes/No box, No is the Cancel button, which is why the
    // overwrite responder handles ActionOkay and ActionCancel and why Escape means No.
    overwriteQuestion = new KwDialogBase(s, overwriteResponder, id, "Overwrite existing file?", BoxYesNo);
    overwriteQuestion->setAnswersKeys(true);
    refusalResponder = new RefusalResponder(*this);
    refusedFolderMessage = new KwDialogBase(s, refusalResponder, id, "Couldn't change directory.", BoxOkay);
    refusedFolderMessage->setAnswersKeys(true);
    refusedNameMessage = new KwDialogBase(s, refusalResponder, id, KwSaveName::refusedText, BoxOkay);
    refusedNameMessage->setAnswersKeys(true);
}

// The boxes are deleted before the responders they point to. The list, the name field and the
// check box are not deleted here, because they were handed to the frame, which the base destructor
// deletes.
DialogFileSelector::~DialogFileSelector()
{
    delete fullPath;
    delete overwriteQuestion;
    delete overwriteResponder;
    delete refusedFolderMessage;
    delete refusedNameMessage;
    delete refusalResponder;
}

// The cast is unchecked and a missing control is not reported, so the id must be that of a button
// the constructor has added.
KwButton* DialogFileSelector::button(kw_int32 id) const
{
    return static_cast<KwButton*>(messageBoxContainer->getControlByID(id));
}

// Leaves an edit in progress uncommitted. A caller that needs the text as typed so far must commit
// first, as getSelectedPathFull() does.
KwString DialogFileSelector::currentNameText() const
{
    const KwString* name = nameField->getItem(0);
    return name != nullptr ? *name : KwString();
}

// A leading slash decides: "/a/b" stands for itself, while "a/b" is taken from the list's folder.
bool DialogFileSelector::isAbsolute(const KwString& name)
{
    return name.getStrBuffer()[0] == '/';
}

void DialogFileSelector::setFullPath(const KwString& name)
{
    // A path typed from the root names that file; any other name is the
    // list's folder's.
    *fullPath = isAbsolute(name) ? KwString() : fileList->getCurrentPathAsString();
    // No separator is inserted here, so the folder text has to end with its own: "/music/" and
    // "a.txt" give "/music/a.txt".
    fullPath->append(name);
}

// The pair is just stored. The list receives it in refreshExtensions(), which show() and filter()
// call while the check box is set, so a filter added to an open dialog does not change the listing
// at once.
void DialogFileSelector::addExtension(const KwString& extension, const KwString& description)
{
    filters.add(new Filter{extension, description});
}

// Clearing first keeps repeated calls from adding the same filters twice. The files are not
// re-read here; show() and filter() call refresh() afterwards for that.
void DialogFileSelector::refreshExtensions()
{
    fileList->clearExtensions();
    for (kw_int32 i = 0; i < filters.size(); i++)
        fileList->addExtension(filters.get(i)->extension, filters.get(i)->description);
}

void DialogFileSelector::setCurrentEditFileName(const KwString& name)
{
    nameField->clear();
    nameField->addItem(name);
    setFullPath(name);
}

// Rebuilt at each call, so a change of folder since the last one counts. The same string object is
// reused, and a pointer kept from an earlier call therefore sees the new path.
const KwString* DialogFileSelector::getSelectedPathFull()
{
    nameField->commitChanges();
    setFullPath(currentNameText());
    return fullPath;
}

void DialogFileSelector::show(bool visible)
{
    if (visible) {
        // The filter follows the check box, which the user may have cleared
        // before the dialog was last hidden.
        if (typeFilter->isChecked())
            refreshExtensions();
        else
            fileList->clearExtensions();
        // The extensions must be set before this re-reads the files. No repaint is asked for, as
        // the base class makes the frame modal right after.
        refresh(false);
    }
    KwDialogBase::show(visible);
}

void DialogFileSelector::repaintFrame()
{
    if (screen != nullptr)
        screen->paintControl(messageBoxContainer, true);
}

// With repaint set, the three history and home buttons are painted in any case, but the two sort
// buttons just when their label has changed. refresh() passes false and paints the whole frame
// afterwards instead.
void DialogFileSelector::updateButtons(bool repaint)
{
    KwButton* home = button(ButtonHome);
    KwButton* previous = button(ButtonPrevious);
    KwButton* next = button(ButtonNext);
    home->setClickable(fileList->canGotoHome());
    previous->setClickable(fileList->canPrev());
    next->setClickable(fileList->canNext());
    button(ButtonParent)->setClickable(true);
    button(ButtonRoot)->setClickable(true);
    if (repaint && screen != nullptr) {
        screen->paintControl(home, true);
        screen->paintControl(previous, true);
        screen->paintControl(next, true);
    }

    KwButton* direction = button(ButtonSortDirection);
    const KwString wantDirection = directionLabel(ascending);
    if (direction->getText() != wantDirection) {
        direction->setText(wantDirection);
        if (repaint && screen != nullptr)
            screen->paintControl(direction, true);
    }
    KwButton* sortKey = button(ButtonSortKey);
    const KwString wantKey(sortKeyLabels[fileList->getSortType()]);
    if (sortKey->getText() != wantKey) {
        sortKey->setText(wantKey);
        if (repaint && screen != nullptr)
            screen->paintControl(sortKey, true);
    }
}

// Copies the selected entry's name into the field. Without a selection the field keeps its text,
// and when opening a file a directory's name is copied too.
void DialogFileSelector::refreshNameField(bool repaint)
{
    const KwPathEntry* entry = fileList->getPathEntry(fileList->getSelectedIndex());
    if (entry == nullptr)
        return;
    // While saving, moving over directories keeps the typed name.
    if (editableName && !entry->isFile())
        return;
    const KwString name = entry->getName();
    nameField->clear();
    nameField->addItem(name);
    if (repaint && screen != nullptr)
        screen->paintControl(nameField, true);
}

// The files are read first, because the button states and the name are both taken from the list.
void DialogFileSelector::refresh(bool repaint, bool reread)
{
    if (reread)
        fileList->refreshFiles();
    updateButtons(false);
    refreshNameField(false);
    if (repaint)
        repaintFrame();
}

void DialogFileSelector::navigated()
{
    // The list re-read itself as it moved.
    refresh(true, false);
}

void DialogFileSelector::listTakesKeys()
{
    // A click into the name field had them; its edit ends as by any click
    // elsewhere, and the repaint after the button's work shows the focus.
    messageBoxContainer->setFocus(fileList, false);
}

// The five navigation buttons share this sequence. The moves report no result, so the dialog is
// refreshed even if the list stayed where it was.
void DialogFileSelector::navigate(void (KwListBoxFileBrowser::*move)())
{
    listTakesKeys();
    (fileList->*move)();
    navigated();
}

void DialogFileSelector::filter()
{
    fileList->clearExtensions();
    if (typeFilter->isChecked())
        refreshExtensions();
    refresh(true);
}

// In save mode a selected directory changes fullPath but not the field. getSelectedPathFull() goes
// by the field again, so this path is provisional.
void DialogFileSelector::selectionChanged(kw_int32 index, bool repaint)
{
    refreshNameField(repaint);
    const KwPathEntry* entry = fileList->getPathEntry(index);
    if (entry != nullptr)
        setFullPath(entry->getName());
}

// When saving, a name in the field outranks the selection. When opening, the list's entry is used
// if the field still shows its name: with "a.txt" selected, the text "a.txt" confirms that entry,
// while "b.txt" has to be looked up by confirmTyped(). An empty field leaves the selection to
// decide.
void DialogFileSelector::confirm()
{
    const KwPathEntry* selected = fileList->getPathEntry(fileList->getSelectedIndex());
    const KwString name = currentNameText();
    if (editableName && !name.isEmpty())
        confirmName(name);
    else if (!name.isEmpty() && (selected == nullptr || name != selected->getName()))
        confirmTyped(name);
    else if (selected != nullptr)
        confirmEntry(*selected);
    // Neither a selected entry nor a name: nothing to confirm.
}

KwPathEntry DialogFileSelector::classify(const KwString& name) const
{
    KwPathEntry* typed = KwPathFactory::createPathEntry();
    typed->create(isAbsolute(name) ? KwString() : fileList->getCurrentPathAsString(), name);
    // Copied into a value before the factory's object is deleted, so the caller has nothing to
    // free.
    const KwPathEntry entry(typed->getName(), typed->getType(), typed->getSize());
    delete typed;
    return entry;
}

void DialogFileSelector::confirmTyped(const KwString& name)
{
    confirmEntry(classify(name));
}

void DialogFileSelector::confirmEntry(const KwPathEntry& chosen)
{
    // A copy: stepping into the entry re-reads the list that holds it.
    const KwPathEntry entry(chosen.getName(), chosen.getType(), chosen.getSize());
    // A dialog that chooses directories lets them pass as an answer; otherwise a directory is a
    // place to go, and the dialog stays open.
    if (!selectDirectories && entry.isDirectory()) {
        enter(entry);
        return;
    }
    // A file picked from the list is saved under the name in the field.
    if (editableName)
        confirmName(currentNameText());
    else
        confirmFile(entry);
}

// The steps build on each other: a name that means a folder is dealt with first, then the text is
// trimmed, given its extension, checked, and looked up under its final form. With the extension
// ".txt", "song" is looked up as "song.txt".
void DialogFileSelector::confirmName(const KwString& typed)
{
    const KwString folder = KwSaveName::folderNamed(typed, fileList->getCurrentPathAsString());
    if (!folder.isEmpty()) {
        if (selectDirectories)
            pressButton(ButtonOkay);
        else
            enter(classify(folder));
        return;
    }
    const KwString name = KwSaveName::trimmed(typed);
    // The file written carries its format's extension, so that the lists
    // that filter by it show it and a reload names it the same; the
    // question asks about that file. A folder of that name is entered.
    const KwString saved = saveExtension.isEmpty() ? name : KwSaveName::withExtension(name, saveExtension);
    // The trimmed name is tested by itself, because the saved form of an empty name could still
    // hold the extension.
    if (name.isEmpty() || !KwSaveName::isUsable(saved, saveExtension)) {
        refusedNameMessage->show(true);
        return;
    }
    // The field must hold the final name before confirmFile() runs, since the path for the
    // overwrite question and for the caller is rebuilt from the field.
    if (saved != typed)
        setCurrentEditFileName(saved);
    const KwPathEntry file = classify(saved);
    if (file.isDirectory() && !selectDirectories)
        enter(file);
    else
        confirmFile(file);
}

// When the question is shown, nothing has been answered yet: OverwritePromptResponder presses Okay
// later if the user agrees. Without a question, Okay is pressed at once.
void DialogFileSelector::confirmFile(const KwPathEntry& entry)
{
    if (overwritePrompt && entry.isFile()) {
        const KwString* full = getSelectedPathFull();
        if (fileList->getPath().fileExists(*full)) {
            overwriteQuestion->show(true);
            return;
        }
    }
    pressButton(ButtonOkay);
}

// While the name field is being edited, Return and Escape are left to it. The result tells
// handleEvent() whether the key was used and must be cancelled.
bool DialogFileSelector::processKeys(KwEvent* event)
{
    if (event->getID() != evKeyPress || nameField->isEditing())
        return false;
    const kw_uint16 key = event->getKey().keyCode;
    if (key == VK_RETURN)
        confirm();
    else if (key == VK_ESCAPE)
        pressButton(ButtonCancel);
    else
        return false;
    return true;
}

kw_int32 DialogFileSelector::baseClassHandleEvent(KwObject* sender, KwEvent* event)
{
    return KwDialogBase::handleEvent(sender, event);
}

void DialogFileSelector::gotoPath(const KwString& path)
{
    if (fileList->gotoPath(path, true))
        navigated();
}

// A path from the root is opened as a whole, any other name as a step from the current folder.
// Failure brings up the message, whose Okay shows this dialog again; gotoPath() and stepInto()
// leave failure without one.
bool DialogFileSelector::enter(const KwPathEntry& entry)
{
    const bool entered =
        isAbsolute(entry.getName()) ? fileList->gotoPath(entry.getName(), true) : fileList->stepInto(entry);
    if (entered) {
        navigated();
        return true;
    }
    refusedFolderMessage->show(true);
    return false;
}

bool DialogFileSelector::stepInto(const KwPathEntry& entry)
{
    if (!fileList->stepInto(entry))
        return false;
    navigated();
    return true;
}

kw_int32 DialogFileSelector::handleEvent(KwObject* sender, KwEvent* event)
{
    switch (event->getID()) {
    case evKeyPress:
        if (processKeys(event)) {
            // The key has been answered; nothing else may act on it.
            event->cancel();
            return 0;
        }
        break;
    case evCommand: {
        // The cast below needs a control as sender, so the screen is excluded. The list's own
        // commands go to the base handler as well.
        if (sender == nullptr || sender == screen || sender == fileList)
            break;
        switch (static_cast<KwControl*>(sender)->getID()) {
        // Cancel has no case here and falls through to the base handler, which tells the responder
        // and closes the dialog. Okay must be confirmed first.
        case ButtonOkay: confirm(); return 0;
        case ButtonHome: navigate(&KwListBoxFileBrowser::gotoHome); return 0;
        case ButtonParent: navigate(&KwListBoxFileBrowser::gotoParent); return 0;
        case ButtonRoot: navigate(&KwListBoxFileBrowser::gotoRoot); return 0;
        case ButtonPrevious: navigate(&KwListBoxFileBrowser::prev); return 0;
        case ButtonNext: navigate(&KwListBoxFileBrowser::next); return 0;
        case CheckBoxTypeFilter:
            listTakesKeys();
            filter();
            return 0;
        case ButtonSortKey:
            listTakesKeys();
            // Steps to the next sort key and wraps from the last to the first. refresh() then
            // re-reads the list and updates the label.
            fileList->setSortType(static_cast<KwListBoxFileBrowser::SortTypes>((fileList->getSortType() + 1) %
                                                                               KwListBoxFileBrowser::NumSortTypes));
            refresh(true);
            return 0;
        case ButtonSortDirection:
            listTakesKeys();
            ascending = !ascending;
            fileList->setSortAscending(ascending);
            refresh(true);
            return 0;
        default: break;
        }
        break;
    }
    case evItemActivated:
        if (sender == fileList) {
            const KwPathEntry* entry = fileList->getPathEntry(event->getInt());
            if (entry != nullptr)
                confirmEntry(*entry);
            return 0;
        }
        break;
    case evSelectionChanged:
        if (sender == fileList)
            selectionChanged(event->getInt(), true);
        break;
    // Keeps fullPath in step with the field's new text, which the event carries as a pointer.
    // Updates from other senders end here too.
    case evContentUpdated:
        if (sender == nameField) {
            const KwString* text = static_cast<const KwString*>(event->getPointer());
            setFullPath(*text);
        }
        return 0;
    default: break;
    }
    return KwDialogBase::handleEvent(sender, event);
}

kw_int32 DialogFileSelector::OverwritePromptResponder::ActionOkay(KwObject*)
{
    // The question is still the modal control at this point, so the file dialog's own show(false)
    // finds itself not shown and does nothing. The base handler returns 0, and that answer lets
    // the question close itself.
    return dialog.pressButton(ButtonOkay);
}

kw_int32 DialogFileSelector::OverwritePromptResponder::ActionCancel(KwObject*)
{
    // Back to a fresh listing; a nonzero answer keeps the question's own
    // handler from clearing the modal control the file dialog has taken.
    dialog.show(true);
    return 1;
}

kw_int32 DialogFileSelector::RefusalResponder::ActionOkay(KwObject*)
{
    // As the overwrite question's No: the file dialog takes the modal
    // control back, which the message's own handler must then leave alone.
    dialog.show(true);
    return 1;
}
