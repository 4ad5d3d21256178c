// The title of a document's tab: its song title, or its file name when the
// song has none.
#pragma once

#include "core/KwString.h"

class ModuleEditor;

class TabTitleProvider
{
public:
    explicit TabTitleProvider(ModuleEditor& document) : document(document) {}

    KwString getTabTitle() const;

private:
    ModuleEditor& document;
};
