// A preprocessing group of two six-level lines placed by hand in a layout's tree: read below
// PPGroups in the Default and BM1 layouts, where its first line can feed the pressure import;
// not read anywhere else, so never in the ZM1 layout, which has no PPGroups node.
#include <string>
#include <vector>

#include "CalcFixture.h"
#include "ZUB_Preprocessing.h"

namespace {

using calorant_test::CalcFixture;
using calorant_test::ValidationGas1;

constexpr int kLineCount = 2;
constexpr int kLevelCount = 6;
// Initial values of the group's outputs: a cycle that writes them replaces these.
constexpr int kUnwrittenLevel = 42;
constexpr double kUnwrittenOut = -1.0;
// The substitute of line 1 and the LOP field of level 2.
constexpr double kSubstitute1 = 99.0;
constexpr uint32_t kLop2 = 0x2000000;

nlohmann::json valueNode(int index, const std::string& name, const char* kind,
                         const nlohmann::json& value) {
    return {{"index", index}, {"name", name}, {"kind", kind}, {"value", value}};
}

nlohmann::json unusedLimit(int index, const char* name) {
    nlohmann::json limit = valueNode(index, name, "double", 0.0);
    limit["inUse"] = false;
    return limit;
}

// Line n of the group `path` (n = 1, 2): its six levels import Src.Ln_1 .. Src.Ln_6 of the group.
nlohmann::json lineNode(const std::string& path, int n, double substitute) {
    const std::string line = "Line_" + std::to_string(n);
    nlohmann::json children = nlohmann::json::array(
        {valueNode(0, line, "text", line), unusedLimit(3, "LoLim"), unusedLimit(4, "HiLim"),
         unusedLimit(5, "LoWarnLim"), unusedLimit(6, "HiWarnLim"), unusedLimit(7, "Hyst")});
    for (int level = 1; level <= kLevelCount; ++level) {
        children.push_back(
            {{"index", 7 + level},
             {"name", "Lev" + std::to_string(level)},
             {"kind", "import"},
             {"source", path + ".Src.L" + std::to_string(n) + "_" + std::to_string(level)}});
    }
    children.push_back(valueNode(14, "Subst", "double", substitute));
    children.push_back(valueNode(15, "SubstMode", "integer", 0));
    children.push_back(valueNode(16, "Out", "double", kUnwrittenOut));
    return {{"name", line}, {"number", n}, {"children", children}};
}

// A group node named `name` at child `index` of a parent whose parameter name is `parent`
// (empty for the root): policy 2, no selector, two lines with substitutes 99 and 6, the rows
// and, as its child 20, the sources of the levels.
nlohmann::json groupNode(const std::string& parent, int index, const std::string& name) {
    const std::string path = parent.empty() ? name : parent + "." + name;
    nlohmann::json selector = valueNode(2, "Selector", "word", 0);
    selector["inUse"] = false;
    nlohmann::json children = nlohmann::json::array(
        {valueNode(0, "Name", "text", name),
         valueNode(1, "Policy", "integer", 2),
         selector,
         {{"index", 3},
          {"name", "Lines"},
          {"children", {lineNode(path, 1, kSubstitute1), lineNode(path, 2, 6.0)}}},
         valueNode(4, "Level", "integer", kUnwrittenLevel)});
    for (int level = 1; level <= kLevelCount; ++level) {
        children.push_back(valueNode(4 + level, "ALev" + std::to_string(level), "bool", false));
        children.push_back(valueNode(10 + level, "WLev" + std::to_string(level), "bool", false));
    }
    children.push_back(valueNode(17, "SubstUsed", "bool", false));
    nlohmann::json sources = nlohmann::json::array();
    for (int n = 1; n <= kLineCount; ++n) {
        for (int level = 1; level <= kLevelCount; ++level) {
            sources.push_back({{"name", "L" + std::to_string(n) + "_" + std::to_string(level)},
                               {"kind", "double"},
                               {"value", 10.0 * n + (level == 1 ? 1 : 2)}});
        }
    }
    children.push_back({{"index", 20}, {"name", "Src"}, {"children", sources}});
    return {{"index", index}, {"name", name}, {"children", children}};
}

nlohmann::json& childNamed(nlohmann::json& node, const std::string& name) {
    for (nlohmann::json& child : node["children"]) {
        if (child.value("name", "") == name) {
            return child;
        }
    }
    throw std::out_of_range("no model node named " + name);
}

class PPGroupPlacementTest : public CalcFixture {
  protected:
    // Starts `taste` on DETAIL at 16.85 degC, its pressure imported from line 1 of the group
    // placed below PPGroups.
    void startWithGroupInPPGroups(const std::string& taste) {
        startCalc(taste, [](nlohmann::json& model) {
            childNamed(model["root"], "PPGroups")["children"].push_back(
                groupNode("PPGroups", 0, "G"));
            childNamed(childNamed(model["root"], "MeasCond"), "p_imp")["source"] =
                "PPGroups.G.Lines.Line_1.Out";
        });
        setAnalysis(ValidationGas1());
        setInput("MeasCond.t_imp", 16.85);
        setMethods(2, 1);
    }

    void setPolicy(int32_t policy) {
        tree().setInteger("PPGroups.G.Policy", policy);
        tree().markChanged();
        tree().deliverChanges();
    }
};

TEST_F(PPGroupPlacementTest, InitInOneLineMovesTheGroupToTheNextLevel) {
    for (const char* taste : {"Default", "BM1"}) {
        SCOPED_TRACE(taste);
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startWithGroupInPPGroups(taste);
        EXPECT_EQ(GetNumberOfPPGroups(ProgramContext::tree.Load()), 19u);
        EXPECT_EQ(GetNumberOfPPLines(ProgramContext::tree.Load()), 20u);
        cycle();
        EXPECT_EQ(tree().integerValue("PPGroups.G.Level"), 1);
        EXPECT_EQ(value("MeasCond.p"), 11.0);
        EXPECT_EQ(statusOf("MeasCond.p"), 0u);
        // Line 1's level 1 at INIT: not good in every line, so both lines go on to level 2.
        setInput("PPGroups.G.Src.L1_1", 11.0, 0x2);
        for (int32_t policy : {1, 2, 3}) {
            SCOPED_TRACE(policy);
            setPolicy(policy);
            cycle();
            EXPECT_EQ(tree().integerValue("PPGroups.G.Level"), 2);
            EXPECT_FALSE(tree().boolValue("PPGroups.G.SubstUsed"));
            EXPECT_EQ(tree().boolValue("PPGroups.G.ALev1"), policy == 2);
            EXPECT_EQ(tree().boolValue("PPGroups.G.WLev1"), policy != 2);
            EXPECT_EQ(value("PPGroups.G.Lines.Line_1.Out"), 12.0);
            EXPECT_EQ(statusOf("PPGroups.G.Lines.Line_1.Out"), kLop2);
            EXPECT_EQ(value("PPGroups.G.Lines.Line_2.Out"), 22.0);
            EXPECT_EQ(statusOf("PPGroups.G.Lines.Line_2.Out"), kLop2);
            EXPECT_EQ(value("MeasCond.p"), 12.0);
            EXPECT_EQ(statusOf("MeasCond.p"), 0u);
        }
    }
}

// A group node where no program looks for groups: its lines are not counted and no cycle writes
// its outputs.
TEST_F(PPGroupPlacementTest, AGroupOutsidePPGroupsIsNotRead) {
    const struct {
        const char* taste;
        const char* where;
        calorant_test::ModelEdit edit;
    } cases[] = {
        {"ZM1", "a PPGroups node added to the ZM1 layout",
         [](nlohmann::json& model) {
             model["root"]["children"].push_back({{"index", 21},
                                                  {"name", "PPGroups"},
                                                  {"children", {groupNode("PPGroups", 0, "G")}}});
         }},
        {"Default", "the root of the Default layout",
         [](nlohmann::json& model) {
             model["root"]["children"].push_back(groupNode("", 21, "G"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startCalc(c.taste, c.edit);
        EXPECT_EQ(GetNumberOfPPGroups(ProgramContext::tree.Load()), 18u);
        EXPECT_EQ(GetNumberOfPPLines(ProgramContext::tree.Load()), 18u);
        cycle();
        cycle();
        const std::string group = std::string(c.taste) == "ZM1" ? "PPGroups.G" : "G";
        EXPECT_EQ(tree().integerValue(group + ".Level"), kUnwrittenLevel);
        EXPECT_EQ(value(group + ".Lines.Line_1.Out"), kUnwrittenOut);
    }
}

}  // namespace
