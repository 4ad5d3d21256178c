// Questions that must be answered before the code asking them goes on:
// which file to open, under which name to save, whether to save changes,
// and a message to read. runModal shows a toolkit dialog and runs a nested
// SDL event loop until the dialog is answered, then returns the answer,
// still inside the event handler that asked. While a panel is up the
// application sees only timer ticks; a window-close request is ignored.
//
// Callers hold the global lock (they run inside a raised event); the loop
// lets go of one level of it while it waits and takes it back.
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwDialogBase;
class KwScreen;

typedef int KwModalResult;
enum
{
    ModalResultOkay = 0,   // Okay or Yes
    ModalResultCancel = 1, // Cancel, Escape, or the event wait failed
    ModalResultNo = 2
};

// Shows the dialog and waits for its answer; the caller owns the dialog.
KwModalResult SDL_runModalLoop(KwScreen* screen, KwDialogBase* dialog);

// Tests and tools without an SDL event queue drive panels with this: while
// set, the modal loop calls it in place of waiting for each SDL event. It
// may raise events on the screen (clicks, keys) to answer the dialog and
// returns false to end the loop as a failed wait would. Null restores SDL.
typedef bool (*KwModalLoopStep)(KwScreen* screen, KwDialogBase* dialog, void* context);
void KwSetModalLoopStep(KwModalLoopStep step, void* context);

class KwModalDialog
{
public:
    virtual ~KwModalDialog() {}
    virtual KwModalResult runModal() = 0;
};

// The file dialog for choosing a file to open.
class KwOpenPanel : public KwModalDialog
{
public:
    KwOpenPanel(KwScreen* screen, const char* caption);
    ~KwOpenPanel() override;

    KwOpenPanel(const KwOpenPanel&) = delete;
    KwOpenPanel& operator=(const KwOpenPanel&) = delete;

    KwModalResult runModal() override;
    // (extension, description) pairs until a null extension.
    virtual void addExtensions(const char* const* extensions);
    virtual void addExtension(const KwString& extension, const KwString& description);
    // The chosen full path after an okay answer; empty otherwise.
    virtual const KwString& getFileName() { return fileName; }

    // True while a file panel waits for its answer. One asked for meanwhile
    // answers Cancel at once, and the flows that load or save through a
    // panel do not start: the second click of a double click on a panel's
    // Ok reaches the button the panel covered before the panel's loop ends.
    static bool isAnyRunning();

    kw_int32 getNumExtensions() const { return extensions.size(); }

protected:
    struct Filter
    {
        KwString extension;
        KwString description;
    };

    KwModalResult runFileSelector(bool saving, const KwString* defaultName);

    KwScreen* screen;
    KwSimpleVector<Filter> extensions;
    KwString fileName;
    KwString caption;
};

// The file dialog for a name to save under: an editable name field preset
// with the default name, and a question before overwriting a file. A name
// given without the extension of the first file type added gets it.
class KwSavePanel : public KwOpenPanel
{
public:
    KwSavePanel(KwScreen* screen, const char* caption, const KwString& defaultFileName);
    ~KwSavePanel() override;

    KwModalResult runModal() override;

private:
    KwString defaultFileName;
};

// "Save current changes?" with Yes (okay), No and Cancel; Return is Yes and
// Escape Cancel, so a key never throws the changes away.
class KwQuitSaveAlert : public KwModalDialog
{
public:
    explicit KwQuitSaveAlert(KwScreen* screen);
    KwModalResult runModal() override;

private:
    KwScreen* screen;
};

// A caption and a text with one "Okay" button; Return and Escape close it.
class KwMessageBox : public KwModalDialog
{
public:
    KwMessageBox(KwScreen* screen, const KwString& caption, const KwString& text);
    ~KwMessageBox() override;
    KwModalResult runModal() override;

private:
    KwScreen* screen;
    KwString caption;
    KwString text;
};
