// The checks before a run that the scenario's tree is one of its program's (a tree of the other
// program would end the start-up in a fatal stop on the first root node the program misses), that
// a program that needs a tree has one, and that no cycle or setting comes before the program has
// it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostTree.h"
#include "Scenario.h"

namespace sim {

// Throws ScenarioError, in one line naming the tree, the root nodes it lacks (name and child
// index), `program` and the model its trees start from, when `tree` has none of the root nodes
// that `program` fetches at start-up (a tree of another program): Vesk-Prog's four groups,
// Calorant-Prog's groups of the layout its taste selects. A tree with some of them is the
// program's, left to the program's own checks. Checks checkTreeFitsTaste too, for every
// program (after the check of Vesk-Prog's groups: a Calorant tree is not one of its layouts).
void checkTreeFitsProgram(const Scenario& scenario, const std::string& program,
                          const host::HostTree& tree);

// Throws ScenarioError, in one line naming the tree its program's trees start from, when
// `program` is a device program (Vesk-Prog, Calorant-Prog), which cannot start without a tree,
// and `scenario` gives none.
void requireTree(const Scenario& scenario, const std::string& program);

// Throws ScenarioError, in one line naming the step, its phase and the phases that would do, when
// `step` sends a command that runs the program's process hook (a cycle of code 40, or 43) in a
// phase before `program` has its tree, where the hook fails and the program stops: Vesk-Prog
// takes its tree in states 4 and 16 of the start-up, the test program with "useTree" in state 4;
// the other programs take a cycle in every phase.
void checkCyclePhase(const Scenario& scenario, const std::string& program, const Step& step);

// Follows the steps of a scenario in order (each life's, a restart ending one) and refuses a step
// that sets parameters in a phase before the program has its parameter tree, where the setting
// finds none. In the first life, and in one after a restart with "freshTree", Vesk-Prog and
// Calorant-Prog have it from the first of the states 17 (the parameter service) and 4 (the tree
// started) of the start-up on, the test program with "useTree" from state 4 on, without it
// never; a later life meets the tree the ended life left, from its start.
class SettingPhases {
  public:
    // `scenario` must outlive this; `program` is the one to run.
    SettingPhases(const Scenario& scenario, const std::string& program);

    // Throws ScenarioError, in one line naming the step, its phase and the phases that would
    // do, when `step` sets a parameter before the program has its tree.
    void check(const Step& step);

  private:
    // Refuses `step`'s settings when its phase comes before the first of `states` (empty: the
    // program never has a tree).
    void refuseEarlySetting(const Step& step, const std::vector<uint32_t>& states) const;

    const Scenario& myScenario;
    std::string myProgram;
    bool myTreeKept = false;  // the life of the next step meets the tree of the life before
};

}  // namespace sim
