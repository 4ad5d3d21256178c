// Shared pieces of the dialog tests: a responder that records its answers,
// lookups inside the modal frame, a table row for a control's place and
// caption, and typing as the keyboard does.
#pragma once

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dialog_test {

class RecordingResponder : public DialogResponder
{
public:
    kw_int32 ActionOkay(KwObject* s) override { return record("okay", s); }
    kw_int32 ActionCancel(KwObject* s) override { return record("cancel", s); }
    kw_int32 ActionNo(KwObject* s) override { return record("no", s); }
    kw_int32 ActionUser1(KwObject* s) override { return record("user1", s); }
    kw_int32 ActionUser2(KwObject* s) override { return record("user2", s); }
    kw_int32 ActionUser3(KwObject* s) override { return record("user3", s); }
    kw_int32 ActionUser4(KwObject* s) override { return record("user4", s); }

    std::vector<std::string> actions;
    // Runs inside the action, where a real responder reads the dialog.
    std::function<void(const std::string&, KwObject*)> onAction;
    kw_int32 answer = 0;

private:
    kw_int32 record(const char* name, KwObject* sender)
    {
        actions.push_back(name);
        if (onAction)
            onAction(name, sender);
        return answer;
    }
};

inline KwMessageBoxContainer* modalFrame(zt_test::TrackerRig& rig)
{
    KwControl* modal = rig.screen.getModalControl();
    return modal != nullptr && modal->isContainer() ? static_cast<KwMessageBoxContainer*>(modal) : nullptr;
}

inline KwControl* inFrame(const KwMessageBoxContainer* frame, kw_int32 id)
{
    return frame != nullptr ? frame->getControlByID(id) : nullptr;
}

inline KwRect rectOf(const KwControl* c)
{
    return KwRect(c->getLocation(), c->getSize());
}

inline std::string textOf(const KwControl* c)
{
    return static_cast<const KwButton*>(c)->getText().getStrBuffer();
}

inline std::string staticTextOf(const KwControl* c)
{
    return static_cast<const KwStaticText*>(c)->getText().getStrBuffer();
}

inline std::string itemOf(const KwControl* list, kw_int32 index = 0)
{
    const KwString* item = static_cast<const KwListBox*>(list)->getItem(index);
    return item != nullptr ? item->getStrBuffer() : std::string("<none>");
}

// One control of a dialog: its id, rectangle (x, y, width, height on the
// screen) and, for buttons, its caption (null: not checked).
struct ControlPlace
{
    kw_int32 id;
    kw_int32 x, y, width, height;
    const char* caption;
};

inline void expectPlaces(const KwMessageBoxContainer* frame, const std::vector<ControlPlace>& places)
{
    for (const ControlPlace& p : places) {
        KwControl* c = inFrame(frame, p.id);
        ASSERT_NE(c, nullptr) << "control " << p.id;
        EXPECT_EQ(rectOf(c), KwRect(p.x, p.y, p.x + p.width, p.y + p.height)) << "control " << p.id;
        if (p.caption != nullptr) {
            EXPECT_EQ(textOf(c), p.caption) << "control " << p.id;
        }
    }
}

// Keys as the platform sends them from the main block of a keyboard.
inline void typeKeys(zt_test::PlatformInput& input, const std::string& text)
{
    for (char c : text) {
        kw_uint16 key = static_cast<kw_uint16>(static_cast<unsigned char>(c));
        if (c >= 'a' && c <= 'z')
            key = static_cast<kw_uint16>(c - 32);
        else if (c == '.')
            key = 190;
        else if (c == '-')
            key = 189;
        else if (c == '+')
            key = 187;
        input.key(key, 0, static_cast<kw_uint16>(static_cast<unsigned char>(c)));
    }
}

} // namespace dialog_test
