#include "ParameterValidator.h"

#include <cmath>
#include <utility>

#include "ParameterNames.h"
#include "ScenarioChecks.h"
#include "ScenarioFields.h"

namespace sim {
namespace {

bool isWhole(double value, double min, double max) {
    return std::isfinite(value) && std::floor(value) == value && value >= min && value <= max;
}

bool holdsNumber(FbDoNodeKind kind) {
    switch (kind) {
        case kFbDoDouble:
        case kFbDoInteger:
        case kFbDoUnsigned:
        case kFbDoWord:
        case kFbDoBool:
        case kFbDoTrigger:
            return true;
        default:
            return false;
    }
}

// Whether a node that holds a value of `kind` takes `value`, written in `form`, in a "set" (a
// form no node holds has the value NaN).
bool valueFits(FbDoNodeKind kind, ValueForm form, double value) {
    switch (kind) {
        case kFbDoDouble:
            return form == ValueForm::Number;
        case kFbDoBool:
        case kFbDoTrigger:
            return value == 0.0 || value == 1.0;
        case kFbDoInteger:
            return form == ValueForm::Number && isWhole(value, -2147483648.0, 2147483647.0);
        case kFbDoUnsigned:
        case kFbDoWord:
            return form == ValueForm::Number && isWhole(value, 0.0, 4294967295.0);
        default:
            return false;
    }
}

// Whether a node that holds a value of `kind` can ever show `value`, written in `form`, within
// some tolerance: true and false only a bool or a trigger, a NaN or an infinity only a double.
bool valueMeetable(FbDoNodeKind kind, ValueForm form, double value) {
    if (!holdsNumber(kind) || form == ValueForm::Other) {
        return false;
    }
    if (form == ValueForm::Flag) {
        return kind == kFbDoBool || kind == kFbDoTrigger;
    }
    return std::isfinite(value) || kind == kFbDoDouble;
}

// The setting of `input` that a node holding a value of `kind` cannot take, as the scenario
// writes it; "" when it can take them all.
std::string unfitSetting(FbDoNodeKind kind, const InputSetting& input) {
    const bool valueKind = kind != kFbDoStructure && kind != kFbDoChoice;
    if (input.value && !valueFits(kind, input.valueForm, *input.value)) {
        return "\"value\": " + input.valueText;
    }
    if (input.text && kind != kFbDoText) {
        return "\"text\"";
    }
    if (input.choice && kind != kFbDoChoice) {
        return "\"choice\"";
    }
    if (input.status && !valueKind) {
        return "\"status\"";
    }
    return "";
}

// The field of `expectation` that a node holding a value of `kind` can never meet, as the
// scenario writes it; "" when it can meet them all.
std::string unmeetableField(FbDoNodeKind kind, const Expectation& expectation) {
    if (expectation.value && !valueMeetable(kind, expectation.valueForm, *expectation.value)) {
        return "\"value\": " + expectation.valueText;
    }
    if (expectation.status && !holdsNumber(kind) && kind != kFbDoText) {
        return "\"status\"";
    }
    if (expectation.text && kind != kFbDoText) {
        return "\"text\"";
    }
    if (expectation.choice && kind != kFbDoChoice) {
        return "\"choice\"";
    }
    return "";
}

// `word` after "a" or "an".
std::string withArticle(const std::string& word) {
    const bool vowel = !word.empty() && std::string("aeiou").find(word[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + word;
}

// A node of `kind` as a refusal names it: "an integer node"; an import by the kind of value
// `held` it holds ("an import node holding a double").
std::string describeNode(FbDoNodeKind kind, FbDoNodeKind held) {
    return kind == kFbDoImport ? "an import node holding " + withArticle(host::kindName(held))
                               : withArticle(std::string(host::kindName(kind)) + " node");
}

// What a node holding a value of `kind` takes in a step's "set".
std::string settingsOfKind(FbDoNodeKind kind) {
    const std::string statusAndInUse = "\"status\" and \"inUse\"";
    switch (kind) {
        case kFbDoDouble:
            return "\"value\" (a number, \"NaN\", \"Infinity\" or \"-Infinity\"), " +
                   statusAndInUse;
        case kFbDoBool:
        case kFbDoTrigger:
            return "\"value\" (true, false, 0 or 1), " + statusAndInUse;
        case kFbDoInteger:
            return "\"value\" (a whole number from -2147483648 to 2147483647), " + statusAndInUse;
        case kFbDoUnsigned:
        case kFbDoWord:
            return "\"value\" (a whole number from 0 to 4294967295), " + statusAndInUse;
        case kFbDoText:
            return "\"text\", " + statusAndInUse;
        case kFbDoChoice:
            return "\"choice\" (0 or 1) and \"inUse\"";
        default:
            return "\"inUse\" only";
    }
}

// The node whose value and status the connected import `node` of `tree` reads: the end of its
// chain of sources (an import without a source holds its own); null when `node` is no
// connected import.
FbDoNode dataSource(const host::HostTree& tree, FbDoNode node) {
    FbDoNode source = nullptr;
    for (uint32_t handle = FbDo_IsConnected(node); handle != 0; handle = FbDo_IsConnected(source)) {
        source = tree.byHandle(handle);  // the model loader refuses a loop of imports
    }
    return source;
}

}  // namespace

ParameterValidator::ParameterValidator(const Scenario& scenario, const host::HostTree& tree)
    : myScenario(scenario), myTree(tree) {}

void ParameterValidator::validate() const {
    for (const std::string& path : myScenario.outputs) {
        require(myScenario.file + ": \"outputs\"", path);
        requireNumber(myScenario.file + ": \"outputs\"", path, "the cycle table records numbers");
    }
    const TestAddressSpaceOptions& test = myScenario.testProgram;
    if (!test.useTree) {
        return;
    }
    const std::pair<const char*, const std::string&> parameters[] = {
        {"input", test.input},
        {"output", test.output},
        {"changeCounter", test.changeCounter},
        {"restoredOutput", test.restoredOutput}};
    for (const auto& [key, path] : parameters) {
        if (!path.empty()) {
            const std::string place = myScenario.file + ": testProgram \"" + key + "\"";
            require(place, path);
            requireNumber(place, path, "the test program reads and writes a number there");
        }
    }
}

void ParameterValidator::validateStep(const Step& step) const {
    const std::string place = myScenario.file + ": step " + std::to_string(step.number);
    for (const InputSetting& input : step.inputs) {
        validateSetting(place + ": set", input);
    }
    for (const Expectation& expectation : step.expectations) {
        validateExpectation(place + ": expect", expectation);
    }
}

FbDoNode ParameterValidator::require(const std::string& place, const std::string& path) const {
    if (const FbDoNode node = myTree.find(path)) {
        return node;
    }
    if (!myNames) {
        myNames = parameterNames(myTree);
    }
    throw ScenarioError(place + " " + quoted(path) + ": no such parameter in the tree" +
                        didYouMean(nearestNames(path, *myNames)));
}

void ParameterValidator::requireNumber(const std::string& place, const std::string& path,
                                       const char* use) const {
    const FbDoNodeKind kind = myTree.kind(path);
    if (kind == kFbDoText) {
        throw ScenarioError(place + " " + quoted(path) + ": a text node; " + use);
    }
    if (kind == kFbDoStructure || kind == kFbDoChoice) {
        throw ScenarioError(place + " " + quoted(path) + ": a " + host::kindName(kind) +
                            " node, which holds no number; name its leaves: " +
                            someNames(numberNames(myTree.find(path))));
    }
}

void ParameterValidator::validateExpectation(const std::string& place,
                                             const Expectation& expectation) const {
    const FbDoNode node = require(place, expectation.path);
    const FbDoNode source = dataSource(myTree, node);
    const FbDoNodeKind held = myTree.ownValueKind(source != nullptr ? source : node);
    const std::string unmeetable = unmeetableField(held, expectation);
    if (!unmeetable.empty()) {
        throw ScenarioError(place + " " + quoted(expectation.path) +
                            ": the parameter can never meet this expectation (" + unmeetable +
                            "): it is " + describeNode(myTree.kind(node), held) + ", which has " +
                            settingsOfKind(held));
    }
}

void ParameterValidator::validateSetting(const std::string& place,
                                         const InputSetting& input) const {
    const FbDoNode node = require(place, input.path);
    const FbDoNode source = dataSource(myTree, node);
    if (source != nullptr && (input.value || input.status)) {
        const std::string sourceName = nameOf(source);
        throw ScenarioError(place + " " + quoted(input.path) + ": an import that reads " +
                            sim::quoted(sourceName) +
                            ", so a \"value\" or \"status\" set on it never counts; set " +
                            sim::quoted(sourceName) + " instead");
    }
    const FbDoNodeKind held = myTree.ownValueKind(node);
    const std::string unfit = unfitSetting(held, input);
    if (!unfit.empty()) {
        throw ScenarioError(place + " " + quoted(input.path) +
                            ": the parameter cannot take this setting (" + unfit + "): it is " +
                            describeNode(myTree.kind(node), held) + ", which takes " +
                            settingsOfKind(held));
    }
}

}  // namespace sim
