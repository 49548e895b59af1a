// Names that lie in the alternative a choice does not select: the program neither reads nor
// writes such a node, so an output of it records what it happened to hold and a setting of it
// has no effect. The runner checks the outputs at every cycle, and what the steps set at the
// next cycle (a later step may switch the choice), and counts a warning for each such node.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "HostTree.h"
#include "RunWarnings.h"

namespace sim {

// A choice above a node, and its alternative the node lies in.
struct ChoiceOnPath {
    FbDoNode choice;
    FbDoNode alternative;
};

// The choices above the node `path` of `tree`, the outermost first. They stay the same for the
// tree's life: only what a choice selects changes.
std::vector<ChoiceOnPath> choicesAbove(const host::HostTree& tree, const std::string& path);

// "" when each of `choices` (choicesAbove) selects the alternative the node lies in; else, for
// the outermost one that does not: `"<alternative>", an alternative the choice "<choice>" does
// not select (it selects "<selected>")`, names quoted (quoted()).
std::string unselectedAlternative(const std::vector<ChoiceOnPath>& choices);
// unselectedAlternative of the choices above the node `path` of `tree`.
std::string unselectedAlternative(const host::HostTree& tree, const std::string& path);

class AlternativeWatch {
  public:
    // `outputs` (the scenario's) must outlive the watch.
    explicit AlternativeWatch(const std::vector<std::string>& outputs) : myOutputs(outputs) {}

    // Watches the node `path` that step `step` sets, until the next cycle.
    void watch(size_t step, const std::string& path);
    // After the cycle command of step `cycleStep`: adds to `warnings` one warning for each
    // output and each watched setting whose node lies in an unselected alternative of `tree`,
    // keyed by the node and its use. The watched settings are forgotten afterwards.
    void afterCycle(size_t cycleStep, const host::HostTree& tree, RunWarnings& warnings);
    // Forgets the watched settings, and the tree whose choices above the outputs it kept (a life
    // ends).
    void clear() {
        mySettings.clear();
        myOutputsTree = nullptr;
    }

  private:
    struct Setting {
        size_t step;
        std::string path;
    };
    const std::vector<std::string>& myOutputs;
    // The choices above each output (in the order of myOutputs) in the tree myOutputsTree, found
    // at its first cycle.
    const host::HostTree* myOutputsTree = nullptr;
    std::vector<std::vector<ChoiceOnPath>> myOutputChoices;
    std::vector<Setting> mySettings;
};

}  // namespace sim
