/*
 * Reads up to 20 title characters into a zeroed buffer with a spare byte to end the text, and uses
 * the file name if the first is zero.
 */
#include "shell/TabTitleProvider.h"

#include "document/ModuleEditor.h"

#include <initializer_list>

KwString TabTitleProvider::getTabTitle() const
{
    char title[21] = {};
    document.getTitle(title, 20);
    if (title[0] != '\0')
        return KwString(title);
    return document.getModuleFileName(ModuleEditor::ModSaveTypeDefault);
}
