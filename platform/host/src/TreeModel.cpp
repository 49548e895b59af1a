// Building a host tree from its tree model (docs/tree-model.md).
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "TreeInternal.h"

namespace host::detail {
namespace {

using nlohmann::json;

// Turns the JSON text of a tree model into the nodes of a HostTree::State. buildTreeFromModel
// parses the text and hands the object to ModelBuilder, which makes the root and then,
// recursively, each child and each choice alternative, checking every member and value on the way.
// Import sources and attribute targets are held as pending references and resolved only after all
// nodes exist. Handles are then reserved and given out in the order the nodes were made. Any
// problem ends the build with a std::runtime_error whose message starts with "tree model:".
struct KindName {
    const char* name;
    FbDoNodeKind kind;
};

// Maps the model's kind names to node kinds. kindFromName reads the table in one direction and
// kindName in the other.
constexpr KindName kKindNames[] = {
    {"structure", kFbDoStructure}, {"double", kFbDoDouble}, {"integer", kFbDoInteger},
    {"unsigned", kFbDoUnsigned},   {"bool", kFbDoBool},     {"word", kFbDoWord},
    {"text", kFbDoText},           {"import", kFbDoImport}, {"trigger", kFbDoTrigger},
    {"choice", kFbDoChoice},
};

// Deepest nesting of nodes below the root; a deeper model is refused before its nodes are made.
constexpr size_t kMaxDepth = 64;

// An empty location is reported as "root", because the root's path is empty.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("tree model: " + (where.empty() ? std::string("root") : where) + ": " +
                             what);
}

// Members a node may have; any other is a mistake in the model.
constexpr const char* kNodeMembers[] = {
    "name",     "kind",         "index",  "number",    "value",      "status", "inUse",  "children",
    "selected", "alternatives", "source", "valueKind", "attributes", "access", "comment"};

void checkMembers(const json& spec, const std::string& where) {
    for (const auto& member : spec.items()) {
        bool known = false;
        // Each member key is compared with every allowed name, so the set of allowed members is
        // fixed by this table alone.
        for (const char* name : kNodeMembers) {
            known = known || member.key() == name;
        }
        if (!known) {
            fail(where, "unknown member \"" + member.key() + "\"");
        }
    }
}

// A text member of a node (empty when absent).
std::string textField(const json& spec, const char* key, const std::string& where) {
    // Only an absent member yields the empty string. A member that is present but is not a string
    // is refused.
    auto found = spec.find(key);
    if (found == spec.end()) {
        return std::string();
    }
    if (!found->is_string()) {
        fail(where, std::string("\"") + key + "\" is a string");
    }
    return found->get_ref<const std::string&>();
}

// A bool member of a node.
bool boolField(const json& spec, const char* key, bool fallback, const std::string& where) {
    // The fallback is used only when the member is absent. A non-boolean value such as 1 is
    // refused.
    auto found = spec.find(key);
    if (found == spec.end()) {
        return fallback;
    }
    if (!found->is_boolean()) {
        fail(where, std::string("\"") + key + "\" is true or false");
    }
    return found->get_ref<const json::boolean_t&>();
}

FbDoNodeKind kindFromName(const std::string& name, const std::string& where) {
    for (const KindName& entry : kKindNames) {
        if (name == entry.name) {
            return entry.kind;
        }
    }
    fail(where, "unknown kind \"" + name + "\"");
}

// Accepts any JSON number, or one of the three names that doubleFromName knows.
double doubleFromJson(const json& value, const std::string& where) {
    if (value.is_number()) {
        return value.get<double>();
    }
    double named = 0.0;
    if (value.is_string() && doubleFromName(value.get_ref<const std::string&>(), &named)) {
        return named;
    }
    fail(where, "a double value is a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

// A whole number from `min` to `max`: a JSON integer, or a "0x..." text; anything else (true and
// false too) is refused with `takes`, what would do.
int64_t integerFromJson(const json& value, int64_t min, int64_t max, const std::string& where,
                        const char* takes) {
    // A number from an unsigned JSON value or from hex text is gathered here and checked against
    // the range at the end.
    uint64_t whole = 0;  // a number at or above zero, before its range check
    // The JSON library stores non-negative whole numbers as unsigned, so in practice only negative
    // numbers reach the signed branch below.
    if (value.is_number_unsigned()) {
        whole = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number < min || number > max) {
            fail(where, takes);
        }
        return number;
    } else if (value.is_string() && value.get<std::string>().rfind("0x", 0) == 0) {
        const std::string digits = value.get<std::string>().substr(2);
        size_t used = 0;
        try {
            // A parse failure or an out-of-range value sets used to zero, which the check below
            // turns into a refusal.
            whole = std::stoull(digits, &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        // Refuses "0x" with no digits, and text with characters after the hex digits, such as
        // "0x1G".
        if (digits.empty() || used != digits.size()) {
            fail(where, takes);
        }
    } else {
        fail(where, takes);
    }
    // For example, "0xFFFFFFFF" passes for a word (max 4294967295) but is refused for an integer,
    // whose max is 2147483647.
    if (whole > static_cast<uint64_t>(max) || static_cast<int64_t>(whole) < min) {
        fail(where, takes);
    }
    return static_cast<int64_t>(whole);
}

uint32_t wordFromJson(const json& value, const std::string& where) {
    return static_cast<uint32_t>(integerFromJson(
        value, 0, 0xFFFFFFFFll, where,
        "a 32-bit word is a whole number from 0 to 4294967295 or a \"0x...\" text"));
}

uint32_t boolFromJson(const json& value, const std::string& where) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    // Only the whole numbers 0 and 1 are allowed. 2 and 0.0 are refused.
    if (value.is_number_integer() && (value == 0 || value == 1)) {
        return value.get<uint32_t>();
    }
    fail(where, "a bool value is true, false, 0 or 1");
}

void setInitialValue(TreeNode& node, const json& value, const std::string& where) {
    switch (node.valueKind) {
        case kFbDoDouble:
            node.number64 = doubleFromJson(value, where);
            break;
        case kFbDoInteger:
            // A negative integer is kept as its two's-complement word, so -1 is stored as
            // 0xFFFFFFFF.
            node.word = static_cast<uint32_t>(integerFromJson(
                value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                where,
                "an integer value is a whole number from -2147483648 to 2147483647 or a "
                "\"0x...\" text"));
            break;
        case kFbDoBool:
        case kFbDoTrigger:
            node.word = boolFromJson(value, where);
            break;
        case kFbDoUnsigned:
        case kFbDoWord:
            node.word = wordFromJson(value, where);
            break;
        case kFbDoText:
            if (!value.is_string()) {
                fail(where, "a text value is a string");
            }
            node.text = utf16FromUtf8(value.get_ref<const std::string&>());
            break;
        // A structure or choice node given a "value" ends up here.
        default:
            fail(where, "this kind holds no value");
    }
}

// Pending references resolved once every node exists.
struct Reference {
    TreeNode* node;
    // An empty attribute marks the import's source. Any other attribute is stored under its name
    // in the node's attributes.
    std::string attribute;  // empty: the import's source
    std::string path;
};

class ModelBuilder {
  public:
    explicit ModelBuilder(HostTree::State& state) : myState(state) {}

    // The steps run in a fixed order: all nodes are made first, so references can point forward in
    // the model, and handles are given only once the node list is complete.
    void build(const json& model) {
        if (!model.is_object()) {
            fail("", "the model is a JSON object");
        }
        myState.modelName = textField(model, "name", "");
        if (!model.contains("root")) {
            fail("", "the model has no \"root\"");
        }
        // The root has no parent, index 0, an empty path and depth 0.
        TreeNode* root = makeNode(model.at("root"), nullptr, 0, "", 0);
        myState.treeObject.pRoot = root;
        resolveReferences();
        assignHandles();
    }

  private:
    TreeNode* makeNode(const json& spec, TreeNode* parent, uint32_t index, const std::string& path,
                       size_t depth) {
        // The root has depth 0, so nodes down to depth 64 are allowed and a node at depth 65 is
        // refused.
        if (depth > kMaxDepth) {
            fail(path, "nodes nested deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        if (!spec.is_object()) {
            fail(path, "a node is a JSON object");
        }
        checkMembers(spec, path);
        // The node is appended to nodes before its children are made, so nodes holds the tree in
        // pre-order with the root first, and handles follow that order.
        auto owned = std::make_unique<TreeNode>();
        TreeNode& node = *owned;
        myState.nodes.push_back(std::move(owned));
        node.tree = &myState;
        node.parent = parent;
        node.index = index;
        node.name = textField(spec, "name", path);
        // The point separates levels in a parameter path, so a name containing one would make an
        // ambiguous path.
        if (node.name.find('.') != std::string::npos) {
            fail(path, "a node name has no \".\"");
        }
        node.path = path;
        const std::string kind = textField(spec, "kind", path);
        // A node with no "kind" is a structure.
        node.nodeKind = kind.empty() ? kFbDoStructure : kindFromName(kind, path);
        // Without "number", a node's number is its index under its parent.
        node.number = spec.contains("number") ? wordFromJson(spec.at("number"), path) : index;
        node.inUse.store(boolField(spec, "inUse", true, path), std::memory_order_relaxed);
        // Only non-root nodes are registered by path. A child and an alternative that get the same
        // path are refused as duplicates.
        if (parent != nullptr && !path.empty()) {
            if (!myState.byPath.emplace(path, &node).second) {
                fail(path, "two nodes with this parameter name");
            }
        }
        setUpValue(node, spec);
        setUpLeaves(node);
        addChildren(node, spec, depth);
        addAlternatives(node, spec, depth);
        addAttributes(node, spec);
        return &node;
    }

    void setUpValue(TreeNode& node, const json& spec) {
        // A node's value kind starts as its own kind. Only an import replaces it, with
        // "valueKind", which defaults to double.
        node.valueKind = node.kind();
        if (node.kind() == kFbDoImport) {
            const std::string valueKind = textField(spec, "valueKind", node.path);
            node.valueKind = valueKind.empty() ? kFbDoDouble : kindFromName(valueKind, node.path);
            if (!isValueKind(node.valueKind)) {
                fail(node.path, "an import's valueKind is a value kind");
            }
            const std::string source = textField(spec, "source", node.path);
            if (!source.empty()) {
                // The source path is kept for resolveReferences, because the node it names may not
                // be made yet.
                myReferences.push_back({&node, "", source});
            }
        }
        if (spec.contains("value")) {
            setInitialValue(node, spec.at("value"), node.path);
        }
        if (spec.contains("status")) {
            node.status = wordFromJson(spec.at("status"), node.path);
        }
        if (node.kind() == kFbDoChoice) {
            // A choice with no "selected" selects 0.
            node.selection =
                spec.contains("selected") ? wordFromJson(spec.at("selected"), node.path) : 0;
        }
    }

    static void setUpLeaves(TreeNode& node) {
        // Leaf slot 1 is the value and slot 2 is the status, for value nodes and imports. Slot 0,
        // the data reference, exists only for imports.
        const bool valueNode = isValueKind(node.kind()) || node.kind() == kFbDoImport;
        node.valueLeaves = valueNode;
        if (valueNode) {
            node.leaves[1] = {&node, kFbDoLeafValue};
            node.leaves[2] = {&node, kFbDoLeafStatus};
        }
        if (node.kind() == kFbDoImport) {
            node.leaves[0] = {&node, kFbDoLeafDataReference};
        }
    }

    void addChildren(TreeNode& node, const json& spec, size_t depth) {
        if (!spec.contains("children")) {
            return;
        }
        const json& children = spec.at("children");
        if (!children.is_array()) {
            fail(node.path, "\"children\" is an array");
        }
        uint32_t next = 0;
        for (const json& child : children) {
            // A child without "index" takes the slot after the previous child. For example,
            // children {}, {"index": 3}, {} get indices 0, 3 and 4, which leaves slots 1 and 2
            // null.
            const uint32_t index = child.is_object() && child.contains("index")
                                       ? wordFromJson(child.at("index"), node.path)
                                       : next;
            // Indices are kept below 65536, which also bounds the resize below.
            if (index >= 0x10000) {
                fail(node.path, "child index above 65535");
            }
            // An index that is already taken, whether given explicitly or counted on, is refused.
            if (index < node.children.size() && node.children[index] != nullptr) {
                fail(node.path, "two children with index " + std::to_string(index));
            }
            if (index >= node.children.size()) {
                node.children.resize(index + 1, nullptr);
            }
            node.children[index] =
                makeNode(child, &node, index, childPath(node, child, index), depth + 1);
            next = index + 1;
        }
    }

    void addAlternatives(TreeNode& node, const json& spec, size_t depth) {
        if (!spec.contains("alternatives")) {
            return;
        }
        const json& alternatives = spec.at("alternatives");
        if (node.kind() != kFbDoChoice || !alternatives.is_array() || alternatives.size() > 2) {
            fail(node.path, "only a choice node has \"alternatives\", an array of up to two");
        }
        for (uint32_t i = 0; i < alternatives.size(); ++i) {
            // A null entry leaves that alternative empty while keeping the index of the next one.
            if (alternatives[i].is_null()) {
                continue;
            }
            TreeNode* alternative =
                makeNode(alternatives[i], &node, i, childPath(node, alternatives[i], i), depth + 1);
            // The alternative's parent is the choice, with index 0 or 1, and its path is built in
            // the same way as a child's.
            alternative->isAlternative = true;
            node.alternatives[i] = alternative;
        }
    }

    void addAttributes(TreeNode& node, const json& spec) {
        if (!spec.contains("attributes")) {
            return;
        }
        const json& attributes = spec.at("attributes");
        if (!attributes.is_object()) {
            fail(node.path, "\"attributes\" is an object of attribute -> parameter name");
        }
        for (const auto& [attribute, target] : attributes.items()) {
            if (!target.is_string()) {
                fail(node.path, "attribute \"" + attribute + "\" names a parameter");
            }
            myReferences.push_back({&node, attribute, target.get_ref<const std::string&>()});
        }
    }

    // Parameter name of a child: the parent's name, a point and the child's name; an unnamed
    // child is named by its index.
    static std::string childPath(const TreeNode& parent, const json& child, uint32_t index) {
        // The name read here is read again when the child is made. Both reads see the same value.
        std::string own = child.is_object() ? textField(child, "name", parent.path) : "";
        if (own.empty()) {
            own = std::to_string(index);
        }
        // Children of the root get paths with no prefix. For example, child "gain" of node "amp"
        // gets the path "amp.gain".
        return parent.path.empty() ? own : parent.path + "." + own;
    }

    void resolveReferences() {
        // An unknown path is refused. A path can never name the root, because the root is not in
        // byPath.
        for (const Reference& reference : myReferences) {
            auto found = myState.byPath.find(reference.path);
            if (found == myState.byPath.end()) {
                fail(reference.node->path, "no node \"" + reference.path + "\"");
            }
            if (reference.attribute.empty()) {
                reference.node->source = found->second;
            } else {
                reference.node->attributes[reference.attribute] = found->second;
            }
        }
        // Loops are checked only after every source is set, because a loop can close through a
        // reference resolved later in the list.
        for (const Reference& reference : myReferences) {
            if (reference.attribute.empty()) {
                checkSourceChain(reference.node);
            }
        }
    }

    static void checkSourceChain(const TreeNode* import) {
        const TreeNode* node = import;
        // The chain is followed while the current node is an import that has a source, and it
        // stops at the first node that is not.
        for (size_t steps = 0; node->kind() == kFbDoImport && node->source != nullptr; ++steps) {
            // A chain longer than 17 steps is refused as a loop, even if it would end.
            if (steps > 16) {
                fail(import->path, "the import's sources form a loop");
            }
            node = node->source;
        }
    }

    void assignHandles() {
        // One block of handles is reserved for all nodes, so the root gets firstHandle and every
        // later node gets the next number.
        myState.firstHandle = reserveHandles(static_cast<uint32_t>(myState.nodes.size()));
        for (size_t i = 0; i < myState.nodes.size(); ++i) {
            myState.nodes[i]->handle = myState.firstHandle + static_cast<uint32_t>(i);
        }
    }

    HostTree::State& myState;
    std::vector<Reference> myReferences;
};

}  // namespace

void buildTreeFromModel(HostTree::State& state, const std::string& jsonText) {
    json model;
    try {
        // Syntax errors are rethrown as std::runtime_error with the model prefix.
        model = json::parse(jsonText);
    } catch (const json::exception& error) {
        throw std::runtime_error(std::string("tree model: ") + error.what());
    }
    try {
        // JSON access errors raised while building are rewrapped in the same way. Errors raised by
        // fail are already std::runtime_error and pass through unchanged.
        ModelBuilder(state).build(model);
    } catch (const json::exception& error) {
        throw std::runtime_error(std::string("tree model: ") + error.what());
    }
}

}  // namespace host::detail

namespace host {

const char* kindName(FbDoNodeKind kind) {
    for (const detail::KindName& entry : detail::kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // A kind that is missing from kKindNames gets "unknown".
    return "unknown";
}

// Returns true and sets *value only for the exact, case-sensitive names "NaN", "Infinity" and
// "-Infinity". For any other text, *value is left unchanged.
bool doubleFromName(const std::string& text, double* value) {
    if (text == "NaN") {
        *value = std::numeric_limits<double>::quiet_NaN();
    } else if (text == "Infinity") {
        *value = std::numeric_limits<double>::infinity();
    } else if (text == "-Infinity") {
        *value = -std::numeric_limits<double>::infinity();
    } else {
        return false;
    }
    return true;
}

}  // namespace host
