// The checks before a run that the scenario's tree is one of its program's (a tree of the other
// program would end the start-up in a fatal stop on the first root node the program misses), that
// a program that needs a tree has one, and that no cycle comes before the program has it.
#pragma once

#include <string>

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

}  // namespace sim
