// The running application over a fresh directory tree: the files a test
// loads and saves live in the tree, and the Tracker may be started anew
// within one test (rig.reset(new TrackerRig())).
#pragma once

#include "document/ModuleEditor.h"
#include "support/TempDirectoryTree.h"
#include "support/TrackerRig.h"

#include <memory>

namespace zt_test {

class TrackerInTree : public TempDirectoryTree
{
protected:
    void SetUp() override
    {
        TempDirectoryTree::SetUp();
        rig.reset(new TrackerRig());
    }
    void TearDown() override
    {
        rig.reset();
        TempDirectoryTree::TearDown();
    }

    Tracker& t() { return *rig->tracker; }
    ModuleEditor& doc() { return *rig->tracker->moduleEditor; }

    std::unique_ptr<TrackerRig> rig;
};

} // namespace zt_test
