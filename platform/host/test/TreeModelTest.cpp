// Building a tree from its model: layout, names, numbers, leaves, initial values, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ScratchFolder.h"
#include "TreeTestModel.h"

namespace {

// Each test gets a fresh tree from treetest::makeTree. The member `tree` is declared before
// `root`, so it is built first and root's initializer can dereference it; swapping the two
// declarations would read an empty pointer.
class TreeModelTest : public ::testing::Test {
  protected:
    std::unique_ptr<host::HostTree> tree = treetest::makeTree();
    FbDoNode root = tree->root();
};

// Children are addressed by their index, not by their position. The absent indexes 3 under the
// root and 6 under General give null, as do an index past the end and a null parent. General's
// children continue at 7 and 8 after the gap.
TEST_F(TreeModelTest, ChildrenAreReachedByIndexWithGaps) {
    EXPECT_EQ(FbDo_GetChild(root, 4), tree->find("General"));
    EXPECT_EQ(FbDo_GetChild(root, 3), nullptr);
    EXPECT_EQ(FbDo_GetChild(root, 999), nullptr);
    EXPECT_EQ(FbDo_GetChild(nullptr, 0), nullptr);
    FbDoNode general = FbDo_GetChild(root, 4);
    EXPECT_EQ(FbDo_GetChild(general, 6), nullptr);
    EXPECT_EQ(FbDo_GetChild(general, 7), tree->find("General.A_gen"));
    EXPECT_EQ(FbDo_GetChild(general, 8), tree->find("General.W"));
    EXPECT_EQ(FbDo_GetChild(root, 5), tree->find("Label"));
}

// Walking with FirstChild and NextSibling visits only the children that exist, in index order. The
// list jumps from 3 to 7 because General has no children at 4 to 6.
TEST_F(TreeModelTest, FirstChildAndNextSiblingSkipGaps) {
    FbDoNode general = tree->find("General");
    std::vector<uint32_t> numbers;
    for (FbDoNode child = FbDo_FirstChild(general); child; child = FbDo_NextSibling(child)) {
        numbers.push_back(FbDo_NodeNumber(child));
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2, 3, 7, 8}));
    // Null stands for "none": a value node like D has no first child, the root has no sibling, and
    // a null node has neither.
    EXPECT_EQ(FbDo_FirstChild(tree->find("D")), nullptr);
    EXPECT_EQ(FbDo_NextSibling(root), nullptr);
    EXPECT_EQ(FbDo_NextSibling(nullptr), nullptr);
}

// These nodes carry numbers other than their index (General sits at child index 4 but numbers 44),
// so a number in the model overrides the default. A null node numbers 0.
TEST_F(TreeModelTest, NodeNumbersDefaultToTheChildIndex) {
    EXPECT_EQ(FbDo_NodeNumber(tree->find("General")), 44u);
    EXPECT_EQ(FbDo_NodeNumber(tree->find("PP.PP_1")), 17u);
    EXPECT_EQ(FbDo_NodeNumber(tree->find("PP.PP_1.Out")), 19u);
    EXPECT_EQ(FbDo_NodeNumber(nullptr), 0u);
}

TEST_F(TreeModelTest, ParameterNamesAreDottedPathsThroughAlternatives) {
    std::string name;
    // The dotted name includes the alternative SNo2 below the choice Oxygen, so the path runs
    // through the alternative the node lies in.
    ASSERT_EQ(FbDo_ParameterName(tree->find("Oxygen.SNo2.CV_O2M"), &name, nullptr), 0);
    EXPECT_EQ(name, "Oxygen.SNo2.CV_O2M");
    ASSERT_EQ(FbDo_ParameterName(FbDo_GetChild(FbDo_GetChild(root, 12), 3), &name, nullptr), 0);
    EXPECT_EQ(name, "12.Count");  // an unnamed node is named by its index
    // A failed call returns nonzero and also leaves `name` empty instead of keeping the previous
    // "12.Count".
    EXPECT_NE(FbDo_ParameterName(nullptr, &name, nullptr), 0);
    EXPECT_EQ(name, "");
    // The empty path names the root. For an unknown path, find returns null while at throws
    // std::out_of_range.
    EXPECT_EQ(tree->find(""), root);
    EXPECT_EQ(tree->find("General.Nothing"), nullptr);
    EXPECT_THROW(tree->at("General.Nothing"), std::out_of_range);
}

// Structure and choice nodes are structure nodes without leaves. Every value kind has both a value
// leaf and a status leaf. Only an import adds a data-reference leaf, and no kind has a leaf with
// id 3.
TEST_F(TreeModelTest, KindsAndLeavesFollowTheModel) {
    struct Case {
        const char* path;
        FbDoNodeKind kind;
        bool structure;
        bool valueLeaves;
        bool referenceLeaf;
    };
    const Case cases[] = {
        {"General", kFbDoStructure, true, false, false},
        {"Oxygen", kFbDoChoice, true, false, false},
        {"D", kFbDoDouble, false, true, false},
        {"I", kFbDoInteger, false, true, false},
        {"U", kFbDoUnsigned, false, true, false},
        {"General.A_gen", kFbDoBool, false, true, false},
        {"General.W", kFbDoWord, false, true, false},
        {"General.TrigAvg_Hour", kFbDoTrigger, false, true, false},
        {"Label", kFbDoText, false, true, false},
        {"p_imp", kFbDoImport, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FbDoNode node = tree->find(c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FbDo_NodeKind(node), c.kind);
        // The tree's own kind lookup by path must agree with FbDo_NodeKind on the node.
        EXPECT_EQ(tree->kind(c.path), c.kind);
        EXPECT_EQ(FbDo_IsStructureNode(node) != 0, c.structure);
        EXPECT_EQ(FbDo_FindLeaf(node, kFbDoLeafValue) != nullptr, c.valueLeaves);
        EXPECT_EQ(FbDo_GetLeaf(node, kFbDoLeafStatus) != nullptr, c.valueLeaves);
        EXPECT_EQ(FbDo_FindLeaf(node, kFbDoLeafDataReference) != nullptr, c.referenceLeaf);
        EXPECT_EQ(FbDo_FindLeaf(node, 3), nullptr);
    }
    // A null node has kind 0, a value no row of the table uses.
    EXPECT_EQ(FbDo_NodeKind(nullptr), 0);
}

// The model's initial values must survive loading exactly. This covers NaN, negative infinity, a
// status word, an unsigned value above 2147483647, and text with a character beyond U+FFFF, which
// UTF-16 holds as a surrogate pair.
TEST_F(TreeModelTest, InitialValuesIncludeNaNInfinityAndUtf16) {
    EXPECT_TRUE(std::isnan(tree->doubleValue("General.Imp_Qn")));
    EXPECT_EQ(tree->doubleValue("General.Inf"), -INFINITY);
    EXPECT_EQ(tree->status("D"), 0x400u);
    EXPECT_EQ(tree->integerValue("I"), -7);
    EXPECT_EQ(tree->wordValue("U"), 4000000000u);
    EXPECT_EQ(tree->wordValue("General.W"), 0xdeadbeefu);
    EXPECT_EQ(tree->textValue("Label"), u"O\u2082 \U0001D11E sensor");
    EXPECT_FALSE(tree->inUse("General.Imp_zeroQn"));
    EXPECT_EQ(tree->name(), "Fixture");
}

// Handles are nonzero, differ between nodes and map back through byHandle. A second tree from the
// same model hands out different handles, so one tree's handle never resolves in another.
TEST_F(TreeModelTest, EachNodeHasItsOwnHandle) {
    const uint32_t d = FbDo_NodeHandle(tree->find("D"));
    const uint32_t i = FbDo_NodeHandle(tree->find("I"));
    EXPECT_NE(d, 0u);
    EXPECT_NE(d, i);
    EXPECT_EQ(tree->byHandle(d), tree->find("D"));
    EXPECT_EQ(FbDo_NodeHandle(nullptr), 0u);
    auto other = treetest::makeTree();
    EXPECT_NE(FbDo_NodeHandle(other->find("D")), d);
    EXPECT_EQ(other->byHandle(d), nullptr);
}

TEST(TreeModelErrors, MalformedModelsAreRefusedWithTheReason) {
    struct Case {
        const char* model;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"root": {"children": [{"name": "x", "kind": "float"}]}})", "unknown kind"},
        {R"({"root": {"children": [{"name": "a"}, {"index": 0, "name": "b"}]}})",
         "two children with index 0"},
        {R"({"root": {"children": [{"name": "a"}, {"name": "a", "index": 3}]}})",
         "two nodes with this parameter name"},
        {R"({"root": {"children": [{"name": "i", "kind": "import", "source": "nowhere"}]}})",
         "no node \"nowhere\""},
        {R"({"root": {"children": [{"name": "a", "kind": "import", "source": "b"},
                                   {"name": "b", "kind": "import", "source": "a"}]}})",
         "loop"},
        {R"({"root": {"children": [{"name": "d", "kind": "double", "value": "nan"}]}})", "\"NaN\""},
        {R"({"root": {"children": [{"name": "i", "kind": "integer", "value": 2147483648}]}})",
         "a whole number from -2147483648 to 2147483647"},
        {R"({"root": {"children": [{"name": "d", "kind": "double", "status": true}]}})",
         "a 32-bit word is a whole number"},
        {R"({"root": {"children": [{"name": "s", "children": [], "value": 1}]}})", "no value"},
        {R"({"root": {"children": [{"name": "t", "kind": "text", "value": "\u00ff"}]}})", ""},
        {R"({"root": {"children": [{"name": "c", "alternatives": [{}]}]}})", "choice"},
        {R"({"root": {"children": [{"name": "a.b"}]}})", "no \".\""},
        {R"({"root": {"children": [{"name": "a", "inuse": false}]}})", "unknown member \"inuse\""},
        {R"({"name": "x"})", "no \"root\""},
        {R"({"root": {"children": [)", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Each model must throw std::runtime_error whose message contains `reason` as a substring.
        // A model that loads fails the case unless its reason is empty.
        try {
            host::HostTree::fromJson(c.model);
            if (std::string(c.reason).empty()) {
                continue;  // a valid model among the refusals (JSON escapes are UTF-8)
            }
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

// Each form an initial value may be written in, against each kind of value node (and an import
// of each, which holds a value of its "valueKind"): 'y' where the model loads, else a refusal
// that names the node and says what its kind takes.
TEST(TreeModelErrors, EachFormOfAnInitialValueIsCheckedAgainstTheKind) {
    const struct {
        const char* kind;
        const char* takes;
    } kinds[] = {
        {"double", "a double value is a number, \"NaN\", \"Infinity\" or \"-Infinity\""},
        {"integer",
         "an integer value is a whole number from -2147483648 to 2147483647 or a \"0x...\" text"},
        {"unsigned", "a 32-bit word is a whole number from 0 to 4294967295 or a \"0x...\" text"},
        {"word", "a 32-bit word is a whole number from 0 to 4294967295 or a \"0x...\" text"},
        {"bool", "a bool value is true, false, 0 or 1"},
        {"trigger", "a bool value is true, false, 0 or 1"},
        {"text", "a text value is a string"},
    };
    const struct {
        const char* value;
        const char* loads;  // by kind, in the order above
    } forms[] = {
        {"0", "yyyyyy-"},
        {"1", "yyyyyy-"},
        {"-1", "yy-----"},
        {"2.5", "y------"},
        {"1.0", "y------"},
        {"2147483648", "y-yy---"},
        {"4294967295", "y-yy---"},
        {"4294967296", "y------"},
        {"-2147483649", "y------"},
        {"18446744073709551615", "y------"},
        {"\"0x10\"", "-yyy--y"},
        {"\"0x1\"", "-yyy--y"},
        {"\"0xFFFFFFFFFFFFFFFF\"", "------y"},
        {"\"0x\"", "------y"},
        {"\"NaN\"", "y-----y"},
        {"\"-Infinity\"", "y-----y"},
        {"true", "----yy-"},
        {"false", "----yy-"},
        {"\"abc\"", "------y"},
        {"null", "-------"},
        {"[1]", "-------"},
    };
    for (const auto& form : forms) {
        // Each `loads` string must have exactly one column per entry of `kinds`, or a column would
        // be read past its end.
        ASSERT_EQ(std::strlen(form.loads), std::size(kinds));
        for (size_t column = 0; column < std::size(kinds); ++column) {
            const std::string kind = kinds[column].kind;
            for (const std::string& node : {R"("kind": ")" + kind + "\"",
                                            R"("kind": "import", "valueKind": ")" + kind + "\""}) {
                // For kind "double" and form "0" this gives {"root": {"children": [{"name": "n",
                // "kind": "double", "value": 0}]}}.
                const std::string model = R"({"root": {"children": [{"name": "n", )" + node +
                                          R"(, "value": )" + form.value + "}]}}";
                SCOPED_TRACE(model);
                try {
                    host::HostTree::fromJson(model);
                    EXPECT_EQ(form.loads[column], 'y') << "loaded";
                } catch (const std::runtime_error& error) {
                    EXPECT_EQ(form.loads[column], '-') << error.what();
                    // The whole message is compared, so a refusal must name the node as "n" and
                    // give the kind's wording exactly.
                    EXPECT_EQ(std::string(error.what()),
                              std::string("tree model: n: ") + kinds[column].takes);
                }
            }
        }
    }
}

// These bytes in a text value must make fromJson throw std::runtime_error.
TEST(TreeModelErrors, MalformedUtf8TextIsRefused) {
    const std::string model =
        std::string(R"({"root": {"children": [{"name": "t", "kind": "text", "value": ")") +
        "\xed\xa0\x80" + R"("}]}})";
    EXPECT_THROW(host::HostTree::fromJson(model), std::runtime_error);
}

// A model whose root has a chain of `depth` nested structure nodes ("n.n.n...").
std::string nestedModel(size_t depth) {
    // For depth 2 this builds {"root": {"name": "n", "children": [{"name": "n", "children":
    // [{}]}]}}. The outermost object is the root, whose name does not appear in paths.
    std::string model = R"({"root": )";
    for (size_t level = 0; level < depth; ++level) {
        model += R"({"name": "n", "children": [)";
    }
    // The innermost node has no name, so its path ends in its index, 0.
    model += "{}";
    for (size_t level = 0; level < depth; ++level) {
        model += "]}";
    }
    return model + "}";
}

TEST(TreeModelErrors, NestingIsLimitedToSixtyFourLevels) {
    // The root, 63 nodes "n" below it and the unnamed innermost node: 64 levels.
    auto deepest = host::HostTree::fromJson(nestedModel(64));
    std::string innermost;
    // This runs 63 times, one "n." for each named node below the root.
    for (int level = 1; level < 64; ++level) {
        innermost += "n.";
    }
    EXPECT_NE(deepest->find(innermost + "0"), nullptr);
    // Both one level too many and a far deeper model are refused with the same message.
    for (size_t depth : {size_t{65}, size_t{30000}}) {
        SCOPED_TRACE(depth);
        try {
            host::HostTree::fromJson(nestedModel(depth));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("deeper than 64 levels"), std::string::npos)
                << error.what();
        }
    }
}

TEST(TreeModelFile, LoadsFromAFileAndNamesAMissingOne) {
    const ScratchFolder folder;
    const std::string path = folder.pathOf("tree_model.json");
    {
        // The inner block closes the stream, so the model is flushed to disk before fromFile reads
        // it.
        std::ofstream file(path);
        file << treetest::kModel;
    }
    auto tree = host::HostTree::fromFile(path);
    EXPECT_EQ(tree->doubleValue("D"), 2.5);
    EXPECT_THROW(host::HostTree::fromFile(path + ".missing"), std::runtime_error);
}

}  // namespace
