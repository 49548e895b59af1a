// The check, before a run, of every parameter a scenario names against the tree made from its
// model: the name must be in the tree, an output must hold a number, each setting of a `set` must
// suit the kind of the node's value (an import's own) in its form and its range (true and false
// only a bool or a trigger, "NaN" and the infinities only a double), and each field of an
// `expect` must be one the node has, its value in a form the node can show; an import connected
// to a source takes no value or status (it reads its source's: the step must set that). Each
// refusal is one line (ScenarioError) that names the file, the place and the parameter, and says
// what would do: the nearest names the tree has, or what the node takes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HostTree.h"
#include "Scenario.h"

namespace sim {

class ParameterValidator {
  public:
    // `scenario` and `tree` must outlive the validator.
    ParameterValidator(const Scenario& scenario, const host::HostTree& tree);

    // The names the scenario gives outside its steps ("outputs"; the parameters of "testProgram",
    // each a node that holds a number, when it uses the tree).
    void validate() const;
    // The names and settings of one step ("set", "expect").
    void validateStep(const Step& step) const;

  private:
    // The node of `path`; refuses a name the tree lacks, offering the nearest names it has.
    FbDoNode require(const std::string& place, const std::string& path) const;
    // Refuses a node of `path` that holds no number (a structure, a choice, a text); `use` says,
    // for a text node, what needs the number.
    void requireNumber(const std::string& place, const std::string& path, const char* use) const;
    void validateSetting(const std::string& place, const InputSetting& input) const;
    // Refuses an expectation the node of its path can never meet (a value of a structure, a
    // choice of a text node, ...).
    void validateExpectation(const std::string& place, const Expectation& expectation) const;

    const Scenario& myScenario;
    const host::HostTree& myTree;
    // The tree's names, gathered at the first unknown name.
    mutable std::optional<std::vector<std::string>> myNames;
};

}  // namespace sim
