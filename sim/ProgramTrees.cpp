#include "ProgramTrees.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ScenarioFields.h"
#include "SysManProtocol.h"
#include "TreeLayouts.h"

namespace sim {
namespace {

const char kVeskProgram[] = "Vesk-Prog";
const char kCalorantProgram[] = "Calorant-Prog";
const char kTestProgram[] = "test";

// The state that starts the tree (FbDO), the one in which Vesk-Prog takes it (create), and the
// one that loads the parameters (the parameter service, which makes the tree too).
constexpr uint32_t kTreeStartState = 4;
constexpr uint32_t kTreeTakenState = 16;
constexpr uint32_t kLoadParametersState = 17;

// The groups Vesk-Prog fetches from the root (measurement/src/Vesk.cpp).
const RootLayout kVeskLayout{kVeskProgram,
                             "examples/vesk/tree.json",
                             {{4, "General"}, {5, "Sulfur"}, {6, "DPs"}, {7, "Oxygen"}}};

// "A (child 9)", "A (child 9) and B (child 10)", ...
std::string listed(const std::vector<RootNode>& nodes) {
    std::string text;
    for (size_t i = 0; i < nodes.size(); ++i) {
        text += i == 0 ? "" : i + 1 == nodes.size() ? " and " : ", ";
        text += std::string(nodes[i].name) + " (child " + std::to_string(nodes[i].index) + ")";
    }
    return text;
}

// Refuses `tree` when it has none of the root nodes of `layout` that `program` fetches.
void requireRootNodes(const Scenario& scenario, const std::string& program,
                      const RootLayout& layout, const host::HostTree& tree) {
    const std::vector<RootNode> missing = missingRootNodes(tree, layout.nodes);
    if (missing.size() < layout.nodes.size()) {
        return;  // the program's tree, whole or not: the program's checks name what it misses
    }
    const std::string kindOfTree = layout.name == program
                                       ? program + " tree"
                                       : program + " tree of the " + layout.name + " layout";
    throw ScenarioError(scenario.file + ": \"tree\" " + quoted(scenario.treeFile) +
                        " lacks the root nodes " + listed(missing) + " that " + program +
                        " fetches at start-up: a " + kindOfTree + " starts from " + layout.model);
}

// The states of the start-up after which `program` has its tree for a cycle (none: it takes
// one in every phase).
std::vector<uint32_t> treeStates(const Scenario& scenario, const std::string& program) {
    if (program == kVeskProgram) {
        return {kTreeStartState, kTreeTakenState};
    }
    if (program == kTestProgram && scenario.testProgram.useTree) {
        return {kTreeStartState};
    }
    return {};
}

// "4", "4 and 16".
std::string stateList(const std::vector<uint32_t>& states) {
    std::string text;
    for (size_t i = 0; i < states.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == states.size() ? " and " : ", ") + std::to_string(states[i]);
    }
    return text;
}

// The states of the start-up of which the first makes the parameter tree of `program` in its
// first life (empty: none does).
std::vector<uint32_t> settingStates(const Scenario& scenario, const std::string& program) {
    if (program == kVeskProgram || program == kCalorantProgram) {
        return {kLoadParametersState, kTreeStartState};
    }
    if (program == kTestProgram && scenario.testProgram.useTree) {
        return {kTreeStartState};
    }
    return {};
}

// The rank of the first phase after `state` in the start-up `startUp` (the largest rank when it
// lacks the state).
size_t rankAfter(uint32_t state, const std::vector<uint32_t>& startUp) {
    const auto found = std::find(startUp.begin(), startUp.end(), state);
    return found == startUp.end() ? std::numeric_limits<size_t>::max()
                                  : 3 + static_cast<size_t>(found - startUp.begin());
}

// The rank of the first phase after the first of `states` in the start-up `startUp` (the
// largest rank when it has none of them).
size_t firstRankAfter(const std::vector<uint32_t>& states, const std::vector<uint32_t>& startUp) {
    size_t rank = std::numeric_limits<size_t>::max();
    for (uint32_t state : states) {
        rank = std::min(rank, rankAfter(state, startUp));
    }
    return rank;
}

}  // namespace

void requireTree(const Scenario& scenario, const std::string& program) {
    if (!scenario.treeFile.empty()) {
        return;
    }
    const char* model = program == kVeskProgram       ? kVeskLayout.model
                        : program == kCalorantProgram ? calorantLayout(scenario.taste).model
                                                      : nullptr;
    if (model != nullptr) {
        throw ScenarioError(scenario.file + ": \"tree\": missing: " + program +
                            " cannot start without a tree; its trees start from " + model);
    }
}

void checkCyclePhase(const Scenario& scenario, const std::string& program, const Step& step) {
    const bool processes =
        step.command && (step.command->code == kSysManCmdProcess ||
                         (step.command->code == kSysManCmdTrigger && step.command->isCycle()));
    const std::vector<uint32_t> states = treeStates(scenario, program);
    if (!processes || states.empty()) {
        return;
    }
    size_t rank = 0;  // the phase's rank after the last of the states
    for (uint32_t state : states) {
        rank = std::max(rank, rankAfter(state, scenario.startUpStates));
    }
    if (step.phase.rank >= rank) {
        return;
    }
    const std::string after = program + " has its tree only after the state" +
                              (states.size() > 1 ? "s " : " ") + stateList(states) +
                              " of the start-up";
    const std::string place = scenario.file + ": step " + std::to_string(step.number);
    if (rank == std::numeric_limits<size_t>::max()) {
        throw ScenarioError(place + ": \"command\": a " + quoted(step.command->name) +
                            " never finds the tree: " + after + ", which \"startUp\" lacks");
    }
    throw ScenarioError(place + ": \"phase\": a " + quoted(step.command->name) + " in phase " +
                        phaseName(step.phase) + " comes before " + program +
                        " has its tree, and the program stops: " + after +
                        " (give the step a later phase, or \"run\")");
}

SettingPhases::SettingPhases(const Scenario& scenario, const std::string& program)
    : myScenario(scenario), myProgram(program) {}

void SettingPhases::check(const Step& step) {
    const std::vector<uint32_t> states = settingStates(myScenario, myProgram);
    const bool knownProgram =
        myProgram == kVeskProgram || myProgram == kCalorantProgram || myProgram == kTestProgram;
    if (!step.inputs.empty() && knownProgram && !myTreeKept) {
        refuseEarlySetting(step, states);
    }
    if (step.command && step.command->isRestart()) {
        myTreeKept = !states.empty() && !step.freshTree;
    }
}

void SettingPhases::refuseEarlySetting(const Step& step,
                                       const std::vector<uint32_t>& states) const {
    const std::string place = myScenario.file + ": step " + std::to_string(step.number);
    if (states.empty()) {
        throw ScenarioError(place +
                            ": \"set\": the test program has no parameter tree without "
                            "\"useTree\" in \"testProgram\"");
    }
    const size_t rank = firstRankAfter(states, myScenario.startUpStates);
    const std::string after = myProgram + " has it after " +
                              (states.size() > 1 ? "the first of the states " + stateList(states)
                                                 : "the state " + stateList(states)) +
                              " of the start-up";
    if (rank == std::numeric_limits<size_t>::max()) {
        throw ScenarioError(place + ": \"set\": " + myProgram +
                            " never has its parameter tree in this life: " + after +
                            ", which \"startUp\" lacks");
    }
    if (step.phase.rank < rank) {
        throw ScenarioError(place + ": \"phase\": a \"set\" in phase " + phaseName(step.phase) +
                            " comes before " + myProgram + " has its parameter tree: " + after +
                            " (give the step a later phase, or \"run\")");
    }
}

void checkTreeFitsProgram(const Scenario& scenario, const std::string& program,
                          const host::HostTree& tree) {
    if (program == kVeskProgram) {
        requireRootNodes(scenario, program, kVeskLayout, tree);
    }
    checkTreeFitsTaste(scenario, tree);
    if (program == kCalorantProgram) {
        requireRootNodes(scenario, program, calorantLayout(scenario.taste), tree);
    }
}

}  // namespace sim
