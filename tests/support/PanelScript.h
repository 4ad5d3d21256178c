// Answers the modal panels a test expects, in order, as a user would: a file
// panel gets its folder and name typed in and its "Ok" clicked (and "Yes" to
// its overwrite question), a question gets the button or key of the script.
// What each panel showed is kept: caption, the proposed name, the files its
// list offered, the lines of a message. A panel the script did not expect
// ends as a failed wait (Cancel) and counts as unexpected.
#pragma once

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwListBoxFileBrowser.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/DialogFileSelector.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "dialogs/KwPathEntry.h"
#include "panels/KwModalDialog.h"
#include "support/KwTestSupport.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zt_test {

class PanelScript
{
public:
    struct Seen
    {
        std::string caption;            // a file panel's heading, a box's frame caption
        bool fileDialog = false;
        std::string proposedName;     // a file panel's name field
        std::string folder;           // the folder a file panel opened in
        std::vector<std::string> files; // the files its list offered in the answer's folder
        std::vector<std::string> lines; // a question's texts
        bool askedToOverwrite = false;  // a file panel's "Overwrite existing file?" came up
        std::string answeredName;       // a file panel's name field when it was answered
    };

    PanelScript() { KwSetModalLoopStep(step, this); }
    ~PanelScript() { KwSetModalLoopStep(nullptr, nullptr); }

    PanelScript(const PanelScript&) = delete;
    PanelScript& operator=(const PanelScript&) = delete;

    // A file panel answered with this folder and name ("Ok").
    PanelScript& choose(const std::string& folder, const std::string& name)
    {
        answers.push_back({Choose, folder, name, 0, 0});
        return *this;
    }
    // A file panel whose name field is left as proposed, in this folder.
    PanelScript& acceptIn(const std::string& folder)
    {
        answers.push_back({Accept, folder, "", 0, 0});
        return *this;
    }
    // A file panel answered as it opened: folder and name as proposed.
    PanelScript& accept() { return acceptIn(""); }
    // Any panel: a click on one of its buttons (31000 Yes/Ok, 31001 No,
    // 31002 Cancel).
    PanelScript& press(kw_int32 buttonId)
    {
        answers.push_back({Press, "", "", buttonId, 0});
        return *this;
    }
    PanelScript& key(kw_uint16 keyCode)
    {
        answers.push_back({Key, "", "", 0, keyCode});
        return *this;
    }

    // The overwrite question the last answer raises gets no answer: the
    // panel's wait ends there as a failed one.
    PanelScript& leaveOverwriteQuestion()
    {
        if (!answers.empty())
            answers.back().overwriteLeft = true;
        return *this;
    }

    // What the user does right after the last answer, before the program
    // goes on (the second click of a double click on the panel's button
    // lands on whatever the panel covered).
    PanelScript& then(std::function<void()> action)
    {
        if (!answers.empty())
            answers.back().after = std::move(action);
        return *this;
    }

    // Where the last answer's click on its button lands (its centre when
    // not given), from the button.
    PanelScript& at(std::function<KwPoint(const KwControl& button)> spot)
    {
        if (!answers.empty())
            answers.back().spot = std::move(spot);
        return *this;
    }

    size_t pending() const { return answers.size(); }

    std::vector<Seen> seen;
    int unexpected = 0;
    // Runs once the panel is up, before the answer (a test may look at it).
    std::function<void(KwScreen&, KwDialogBase&)> onShown;

private:
    enum Kind
    {
        Choose,
        Accept,
        Press,
        Key
    };

    struct Answer
    {
        Kind kind;
        std::string folder;
        std::string name;
        kw_int32 button;
        kw_uint16 keyCode;
        std::function<void()> after = nullptr;
        std::function<KwPoint(const KwControl&)> spot = nullptr;
        bool overwriteLeft = false;
    };

    static void click(KwScreen& screen, KwControl* control,
                      const std::function<KwPoint(const KwControl&)>& spot = nullptr)
    {
        if (control == nullptr)
            return;
        PlatformInput input(screen);
        const KwPoint p = spot ? spot(*control)
                               : KwPoint(control->getLocation().x + control->getSize().width / 2,
                                         control->getLocation().y + control->getSize().height / 2);
        input.leftDown(p.x, p.y);
        input.leftUp(p.x, p.y);
    }

    static bool isFileDialog(KwDialogBase* dialog)
    {
        KwMessageBoxContainer* box = dialog->getMessageBoxContainer();
        return box != nullptr && box->getControlByID(DialogFileSelector::FieldName) != nullptr &&
               box->getControlByID(DialogFileSelector::ListFiles) != nullptr;
    }

    static void listFiles(DialogFileSelector& selector, std::vector<std::string>& files)
    {
        KwListBoxFileBrowser* list = selector.getFileList();
        for (kw_int32 i = 0; i < list->getNumItems(); i++) {
            const KwPathEntry* e = list->getPathEntry(i);
            if (e != nullptr && e->isFile())
                files.push_back(e->getName().getStrBuffer());
        }
    }

    static bool step(KwScreen* screen, KwDialogBase* dialog, void* context)
    {
        PanelScript& script = *static_cast<PanelScript*>(context);
        if (dialog != script.current) {
            script.current = dialog;
            script.steps = 0;
            Seen s;
            KwMessageBoxContainer* box = dialog->getMessageBoxContainer();
            s.caption = box != nullptr ? box->getCaption().getStrBuffer() : "";
            s.fileDialog = isFileDialog(dialog);
            if (s.fileDialog) {
                // A file panel's caption is its heading line.
                KwControl* heading = box->getControlByID(1);
                if (heading != nullptr)
                    s.caption = static_cast<KwStaticText*>(heading)->getText().getStrBuffer();
                DialogFileSelector* selector = static_cast<DialogFileSelector*>(dialog);
                const KwString* name = selector->getNameField()->getItem(0);
                s.proposedName = name != nullptr ? name->getStrBuffer() : "";
                s.folder = selector->getFileList()->getCurrentPathAsString().getStrBuffer();
            } else if (box != nullptr) {
                for (kw_int32 i = 0; i < box->getControls().size(); i++) {
                    KwControl* c = box->getControls().get(i);
                    if (c->getID() >= 1 && c->getID() < 100)
                        s.lines.push_back(static_cast<KwStaticText*>(c)->getText().getStrBuffer());
                }
            }
            script.seen.push_back(s);
            if (script.onShown)
                script.onShown(*screen, *dialog);
            if (script.answers.empty()) {
                script.unexpected++;
                return false;
            }
            const Answer a = script.answers.front();
            script.answers.pop_front();
            script.overwriteLeft = a.overwriteLeft;
            script.answer(*screen, *dialog, a);
            if (s.fileDialog)
                script.seen.back().answeredName = nameIn(dialog);
            if (a.after)
                a.after();
            // A dialog that is done is deleted, and the next one may come at
            // the same address.
            if (!script.asksToOverwrite(dialog))
                script.current = nullptr;
            return true;
        }
        // Still up: the file panel asks whether to overwrite.
        if (++script.steps > 3)
            return false;
        if (script.asksToOverwrite(dialog)) {
            script.seen.back().askedToOverwrite = true;
            script.seen.back().answeredName = nameIn(dialog);
            if (script.overwriteLeft)
                return false;
            click(*screen, static_cast<DialogFileSelector*>(dialog)->getOverwriteQuestion()->getMessageBoxContainer()
                               ->getControlByID(KwDialogBase::ButtonOkay));
        }
        script.current = nullptr;
        return true;
    }

    static std::string nameIn(KwDialogBase* dialog)
    {
        const KwString* name = static_cast<DialogFileSelector*>(dialog)->getNameField()->getItem(0);
        return name != nullptr ? name->getStrBuffer() : "";
    }

    static bool asksToOverwrite(KwDialogBase* dialog)
    {
        if (!isFileDialog(dialog))
            return false;
        KwDialogBase* question = static_cast<DialogFileSelector*>(dialog)->getOverwriteQuestion();
        return question != nullptr && question->isShown();
    }

    void answer(KwScreen& screen, KwDialogBase& dialog, const Answer& a)
    {
        KwMessageBoxContainer* box = dialog.getMessageBoxContainer();
        switch (a.kind) {
        case Choose:
        case Accept: {
            DialogFileSelector& selector = static_cast<DialogFileSelector&>(dialog);
            if (!a.folder.empty())
                selector.gotoPath(a.folder.c_str());
            listFiles(selector, seen.back().files);
            if (a.kind == Choose)
                selector.setCurrentEditFileName(a.name.c_str());
            click(screen, box->getControlByID(KwDialogBase::ButtonOkay), a.spot);
            break;
        }
        case Press: click(screen, box->getControlByID(a.button), a.spot); break;
        case Key: {
            KwEvent down = keyEvent(evKeyPress, a.keyCode, 0, 0);
            screen.raiseEvent(&down);
            KwEvent up = keyEvent(evKeyRelease, a.keyCode, 0, 0);
            screen.raiseEvent(&up);
            break;
        }
        }
    }

    std::deque<Answer> answers;
    KwDialogBase* current = nullptr;
    int steps = 0;
    bool overwriteLeft = false;
};

} // namespace zt_test
