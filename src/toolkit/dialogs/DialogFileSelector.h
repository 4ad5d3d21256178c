// The program's own dialog for choosing a file to open or a name to save
// under: a directory list, a name field, history and navigation buttons, a
// sort control and a type filter. In save mode it asks before accepting the
// name of an existing file. A folder that cannot be read, and a name that
// would give a file no list shows, are refused with a message, and the
// dialog stays where it was.
#pragma once

#include "dialogs/KwDialogBase.h"
#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwButton;
class KwCheckBox;
class KwListBox;
class KwListBoxFileBrowser;
class KwPathEntry;

class DialogFileSelector : public KwDialogBase
{
public:
    enum
    {
        ButtonHome = 31003,
        ButtonParent = 31004,
        ButtonRoot = 31005,
        ButtonPrevious = 31006,
        ButtonNext = 31007,
        TextTypeFilter = 31008,
        CheckBoxTypeFilter = 31009,
        TextSortBy = 31010,
        ButtonSortKey = 31011,
        ButtonSortDirection = 31012,
        ListFiles = 400,
        FieldName = 401
    };

    // The list starts at the process's working directory.
    DialogFileSelector(KwScreen* screen, DialogResponder* responder, kw_int32 id, const KwString& caption,
                       bool editableName = false, bool overwritePrompt = false, bool selectDirectories = false);
    ~DialogFileSelector() override;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void show(bool visible) override;

    void addExtension(const KwString& extension, const KwString& description);
    // In save mode, the extension (with its dot) a name gets when it lacks
    // it in any case, before the question whether to overwrite is asked.
    void setSaveExtension(const KwString& extension) { saveExtension = extension; }
    void setCurrentEditFileName(const KwString& name);
    // The current directory followed by the name field's text, or the text
    // alone when it is a path from the root (an edit in progress is
    // committed first); the dialog keeps the string.
    const KwString* getSelectedPathFull();

    KwListBoxFileBrowser* getFileList() const { return fileList; }
    KwListBox* getNameField() const { return nameField; }
    KwDialogBase* getOverwriteQuestion() const { return overwriteQuestion; }
    KwDialogBase* getRefusedFolderMessage() const { return refusedFolderMessage; }
    KwDialogBase* getRefusedNameMessage() const { return refusedNameMessage; }

    // Members no caller uses, kept with the class.
    void refreshExtensions();
    kw_int32 baseClassHandleEvent(KwObject* sender, KwEvent* event);
    bool processKeys(KwEvent* event);
    void gotoPath(const KwString& path);
    bool stepInto(const KwPathEntry& entry);

private:
    class OverwritePromptResponder : public DialogResponder
    {
    public:
        explicit OverwritePromptResponder(DialogFileSelector& d) : dialog(d) {}
        kw_int32 ActionOkay(KwObject* sender) override;
        kw_int32 ActionCancel(KwObject* sender) override;

    private:
        DialogFileSelector& dialog;
    };

    // The messages that refuse a folder or a name: their Okay goes back to
    // the file dialog where it was.
    class RefusalResponder : public DialogResponder
    {
    public:
        explicit RefusalResponder(DialogFileSelector& d) : dialog(d) {}
        kw_int32 ActionOkay(KwObject* sender) override;

    private:
        DialogFileSelector& dialog;
    };

    struct Filter
    {
        KwString extension;
        KwString description;
    };

    KwButton* button(kw_int32 id) const;
    KwString currentNameText() const;
    static bool isAbsolute(const KwString& name);
    void setFullPath(const KwString& name);
    void confirm();
    // The name as the file system has it: a file, a folder, or nothing yet.
    KwPathEntry classify(const KwString& name) const;
    // A name that no entry of the list holds, classified.
    void confirmTyped(const KwString& name);
    void confirmEntry(const KwPathEntry& entry);
    // In save mode, the name in the field: a folder is entered, anything
    // else is saved under the name the rules of KwSaveName give it.
    void confirmName(const KwString& typed);
    // After the question whether to overwrite, when one is due.
    void confirmFile(const KwPathEntry& entry);
    // Into a directory of the list; a folder that cannot be read is said so.
    bool enter(const KwPathEntry& entry);
    void navigated();
    // The keys go to the list again after a button of the dialog.
    void listTakesKeys();
    void navigate(void (KwListBoxFileBrowser::*move)());
    void selectionChanged(kw_int32 index, bool repaint);
    void refreshNameField(bool repaint);
    void updateButtons(bool repaint);
    void refresh(bool repaint, bool reread = true);
    void filter();
    void repaintFrame();

    KwListBoxFileBrowser* fileList;
    KwListBox* nameField;
    KwCheckBox* typeFilter;
    KwString* fullPath;
    KwDialogBase* overwriteQuestion;
    OverwritePromptResponder* overwriteResponder;
    KwDialogBase* refusedFolderMessage;
    KwDialogBase* refusedNameMessage;
    RefusalResponder* refusalResponder;
    bool overwritePrompt;
    bool selectDirectories;
    bool editableName;
    bool ascending;
    KwSimpleVector<Filter> filters;
    KwString saveExtension;
};
