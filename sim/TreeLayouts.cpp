/*
 * Maps taste names to Calorant root layouts and checks a scenario's tree against the layout its
 * taste selects. selectedLayout looks up kLayouts by exact taste and falls back to the first
 * entry; calorantLayout and checkTreeFitsTaste both go through it. A layout fits a tree when
 * missingRootNodes finds none of its nodes absent.
 */
#include "TreeLayouts.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "FbDo.h"
#include "ParameterNames.h"
#include "ScenarioFields.h"

namespace sim {
namespace {

// Each layout with the taste that selects it; the groups are at the indices the taste's
// accessors reach them (gascalc/src/LayoutBindings.cpp).
struct TasteLayout {
    const char* taste;
    RootLayout layout;
};

// The order matters: knownTastes reads entries 0 to 2 by index and selectedLayout falls back to
// entry 0, so the Default entry, whose taste is "", must stay first.
const TasteLayout kLayouts[] = {
    {"",
     {"Default",
      "gascalc/model/CalorantDefault.json",
      {{9, "MeasCond"}, {10, "Base1"}, {6, "Comp"}, {14, "Events"}}}},
    {"ZM1",
     {"ZM1",
      "gascalc/model/CalorantZM1.json",
      {{8, "MeasCond"}, {9, "Base1"}, {5, "Comp"}, {10, "Events"}}}},
    {"BM1",
     {"BM1",
      "gascalc/model/CalorantBM1.json",
      {{9, "MeasCond"}, {10, "Base1"}, {6, "Comp"}, {12, "Events"}}}},
};

bool hasLayout(const host::HostTree& tree, const RootLayout& layout) {
    return missingRootNodes(tree, layout.nodes).empty();
}

const TasteLayout& selectedLayout(const std::string& taste) {
    for (const TasteLayout& layout : kLayouts) {
        if (taste == layout.taste) {
            return layout;
        }
    }
    // Any taste without an exact entry lands here, "Default" and "zm1" included.
    return kLayouts[0];
}

// The other spelling of the Default layout's taste, which the program takes as it takes "".
const char kDefaultTaste[] = "Default";

}  // namespace

// "Default" is tested apart because no entry of kLayouts carries it.
bool isKnownTaste(const std::string& taste) {
    return taste == kDefaultTaste ||
           std::any_of(std::begin(kLayouts), std::end(kLayouts),
                       [&taste](const TasteLayout& layout) { return taste == layout.taste; });
}

std::string knownTastes() {
    return quoted(kDefaultTaste) + " (or " + quoted(kLayouts[0].taste) + "), " +
           quoted(kLayouts[1].taste) + " and " + quoted(kLayouts[2].taste);
}

std::vector<RootNode> missingRootNodes(const host::HostTree& tree,
                                       const std::vector<RootNode>& nodes) {
    std::vector<RootNode> missing;
    for (const RootNode& node : nodes) {
        // A node counts as missing when the name found at its index differs from the expected one.
        if (nameOf(FbDo_GetChild(tree.root(), node.index)) != node.name) {
            missing.push_back(node);
        }
    }
    return missing;
}

const RootLayout& calorantLayout(const std::string& taste) {
    return selectedLayout(taste).layout;
}

void checkTreeFitsTaste(const Scenario& scenario, const host::HostTree& tree) {
    const TasteLayout& wanted = selectedLayout(scenario.taste);
    for (const TasteLayout& other : kLayouts) {
        // Throws only when the tree fits another layout and not the wanted one. For example, taste
        // "ZM1" with a Default tree throws, while a tree fitting no layout passes.
        if (&other != &wanted && hasLayout(tree, other.layout) && !hasLayout(tree, wanted.layout)) {
            throw ScenarioError(scenario.file + ": \"taste\": " + quoted(scenario.taste) +
                                " needs a tree of the " + wanted.layout.name + " layout (" +
                                wanted.layout.model + "), but \"tree\" " +
                                quoted(scenario.treeFile) + " has the " + other.layout.name +
                                " layout (taste " + quoted(other.taste) + ")");
        }
    }
}

}  // namespace sim
