// Control lookup by id where ids repeat: the panels that take turns in the
// same place (the disk menu and the advanced-edit panel, say) share their
// container's id, so the one on screen is the one meant.
#pragma once

#include "core/KwContainer.h"
#include "core/KwScreen.h"

namespace zt_test {

// The first visible control with that id below `c`, else nullptr.
inline KwControl* findShownControl(const KwContainer* c, kw_int32 id)
{
    const KwSimpleVector<KwControl>& controls = c->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* k = controls.get(i);
        if (k->getID() == id && k->isVisible())
            return k;
    }
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* k = controls.get(i);
        if (k->isContainer() && k->isVisible()) {
            KwControl* found = findShownControl(static_cast<KwContainer*>(k), id);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

// The visible control with that id, else the first one of any visibility.
inline KwControl* controlPreferShown(const KwScreen& screen, kw_int32 id)
{
    KwControl* shown = findShownControl(screen.getRootContainer(), id);
    return shown != nullptr ? shown : screen.getControlByID(id);
}

} // namespace zt_test
