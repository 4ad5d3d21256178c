// A save panel that asks nothing: it answers Okay at once with the name it
// was made with. The disk menu knows the file name already (its own field
// and folder) and drives the application's saving flow with it.
#pragma once

#include "panels/KwModalDialog.h"

class KwDummySavePanel : public KwSavePanel
{
public:
    explicit KwDummySavePanel(const KwString& fileName) : KwSavePanel(nullptr, "", fileName), name(fileName) {}

    KwModalResult runModal() override { return ModalResultOkay; }
    const KwString& getFileName() override { return name; }

private:
    KwString name;
};
