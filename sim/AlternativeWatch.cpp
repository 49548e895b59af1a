/*
 * Finds the choices on the path to a node and reports when one of them selects a different
 * alternative than the one the node lies in. choicesAbove walks a dotted path once;
 * unselectedAlternative compares each pair with the choice's current selection. AlternativeWatch
 * keeps the choices above the outputs for the tree it last saw and resolves watched settings
 * afresh at each afterCycle. It then drops the settings, so watch calls must be followed by
 * afterCycle, and clear must be called when a tree's life ends.
 */
#include "AlternativeWatch.h"

#include "FbDo.h"
#include "ParameterNames.h"
#include "ScenarioFields.h"

namespace sim {
namespace {

// The alternative in the low 15 bits of a choice's selection word.
constexpr uint32_t kSelectionMask = 0x7fff;

// " at the cycle of step N: ", as a warning names its cycle.
std::string atCycle(size_t cycleStep) {
    return " at the cycle of step " + std::to_string(cycleStep) + ": ";
}

}  // namespace

std::vector<ChoiceOnPath> choicesAbove(const host::HostTree& tree, const std::string& path) {
    std::vector<ChoiceOnPath> choices;
    // A path without a dot is a child of the root, so no choice lies above it.
    size_t dot = path.find('.');
    if (dot == std::string::npos) {
        return choices;
    }
    // Each prefix of `path` ending before a dot, then the node one component further.
    FbDoNode node = tree.find(path.substr(0, dot));
    while (dot != std::string::npos) {
        const size_t next = path.find('.', dot + 1);
        const FbDoNode below = tree.find(path.substr(0, next));
        if (FbDo_NodeKind(node) == kFbDoChoice && below != nullptr) {
            choices.push_back(ChoiceOnPath{node, below});
        }
        node = below;
        dot = next;
    }
    return choices;
}

std::string unselectedAlternative(const std::vector<ChoiceOnPath>& choices) {
    for (const ChoiceOnPath& on : choices) {
        const FbDoNode selected =
            FbDo_GetChoiceNode(on.choice, FbDo_SelectedChoice(on.choice) & kSelectionMask);
        // The choices are checked outermost first, so the message names the outermost mismatch
        // even when inner choices also mismatch.
        if (on.alternative != selected) {
            return sim::quoted(nameOf(on.alternative)) + ", an alternative the choice " +
                   sim::quoted(nameOf(on.choice)) + " does not select (it selects " +
                   (selected != nullptr ? sim::quoted(nameOf(selected)) : "none") + ")";
        }
    }
    return "";
}

std::string unselectedAlternative(const host::HostTree& tree, const std::string& path) {
    return unselectedAlternative(choicesAbove(tree, path));
}

void AlternativeWatch::watch(size_t step, const std::string& path) {
    // A path watched twice before a cycle keeps one entry, with the later step's number.
    for (Setting& setting : mySettings) {
        if (setting.path == path) {
            setting.step = step;
            return;
        }
    }
    mySettings.push_back(Setting{step, path});
}

void AlternativeWatch::afterCycle(size_t cycleStep, const host::HostTree& tree,
                                  RunWarnings& warnings) {
    // The choices above the outputs are found once per tree address. clear() resets the address so
    // that a new tree is looked up afresh even if it reuses the old one's address.
    if (&tree != myOutputsTree) {
        myOutputChoices.clear();
        for (const std::string& path : myOutputs) {
            myOutputChoices.push_back(choicesAbove(tree, path));
        }
        myOutputsTree = &tree;
    }
    for (size_t output = 0; output < myOutputs.size(); ++output) {
        const std::string& path = myOutputs[output];
        const std::string where = unselectedAlternative(myOutputChoices[output]);
        if (where.empty()) {
            continue;
        }
        const std::string key = "unselected output " + path;
        // The full message is built and added only when countAgain does not take the key, so
        // repeats of the same node and use cost just the key.
        if (!warnings.countAgain(key, cycleStep)) {
            warnings.add(key, cycleStep,
                         "output " + sim::quoted(path) + atCycle(cycleStep) + "it lies in " +
                             where + "; the program does not write it");
        }
    }
    for (const Setting& setting : mySettings) {
        // Settings are resolved against the tree at each call rather than cached.
        const std::string where = unselectedAlternative(tree, setting.path);
        if (where.empty()) {
            continue;
        }
        const std::string key = "unselected set " + setting.path;
        if (!warnings.countAgain(key, cycleStep)) {
            warnings.add(key, cycleStep,
                         "step " + std::to_string(setting.step) + ": set " +
                             sim::quoted(setting.path) + atCycle(cycleStep) + "it lies in " +
                             where + "; the program does not read it");
        }
    }
    // Dropping the settings limits each one to the cycle right after the step that set it.
    mySettings.clear();
}

}  // namespace sim
