// Scenarios the device programs cannot run as written, run through the programs' own binaries:
// each is refused before anything runs, with exit status 3 and one line on stderr that names the
// program, the file, the place and what would do; and what the format promises of the runs that
// do start (whole numbers written 22.0, the release's length, the check of the run).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EscapedText.h"
#include "ProgramRun.h"
#include "TestFolder.h"

namespace {

const std::string kRepository = REPOSITORY_DIR;
const std::string kVesk = R"("program": "Vesk-Prog", "selfInfo": { "asName": "VeskAS" },
    "tree": ")" + kRepository +
                          R"(/examples/vesk/tree.json", )";
const std::string kCalorant = R"("program": "Calorant-Prog", "selfInfo": { "asName": "CalorantAS" },
    "tree": ")" + kRepository +
                              R"(/gascalc/model/CalorantDefault.json", )";

// Writes `bytes` as the scenario file `name` of `folder`; its path.
std::string scenarioFile(const TestFolder& folder, const std::string& name,
                         const std::string& bytes) {
    const std::string path = folder.pathOf(name + ".json");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Refusal {
    const char* program;   // VESK_PROG or CALORANT_PROG
    const char* name;      // of the program, as it prefixes its messages
    std::string scenario;  // the file's text
    std::string message;   // after "<name>: <file>: "
};

TEST(ScenarioRefusalsEndToEndTest, EachIsOneLineWithExitStatusThreeBeforeAnythingRuns) {
    const std::string vesk = R"({ )" + kVesk;
    const std::string calorant = R"({ )" + kCalorant;
    const Refusal cases[] = {
        // A device program cannot start without a tree.
        {VESK_PROG, "Vesk-Prog", R"({ "program": "Vesk-Prog", "steps": [] })",
         "\"tree\": missing: Vesk-Prog cannot start without a tree; its trees start from "
         "examples/vesk/tree.json"},
        {CALORANT_PROG, "Calorant-Prog", R"({ "program": "Calorant-Prog", "steps": [] })",
         "\"tree\": missing: Calorant-Prog cannot start without a tree; its trees start from "
         "gascalc/model/CalorantDefault.json"},
        {CALORANT_PROG, "Calorant-Prog", R"({ "program": "Calorant-Prog", "taste": "ZM1" })",
         "\"tree\": missing: Calorant-Prog cannot start without a tree; its trees start from "
         "gascalc/model/CalorantZM1.json"},
        // Steps are a list, also of one step.
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": { "set": { "Lines.L1_1": { "value": 1 } } } })",
         "\"steps\": must be a list of steps: an array, also for one step (\"steps\": [{ ... }])"},
        // A trigger code the format does not list.
        {VESK_PROG, "Vesk-Prog", vesk + R"("steps": [ { "command": "trigger", "code": 49 } ] })",
         "step 1: \"code\": the command \"trigger\" takes the code 40, 48 or 51 (\"raw\" sends any "
         "code)"},
        // A cycle before the program has its tree, which would stop it.
        {VESK_PROG, "Vesk-Prog", vesk + R"("steps": [ { "phase": 3, "command": "cycle" } ] })",
         "step 1: \"phase\": a \"cycle\" in phase 3 comes before Vesk-Prog has its tree, and the "
         "program stops: Vesk-Prog has its tree only after the states 4 and 16 of the start-up "
         "(give the step a later phase, or \"run\")"},
        {VESK_PROG, "Vesk-Prog", vesk + R"("steps": [ { "phase": 5, "command": "process" } ] })",
         "step 1: \"phase\": a \"process\" in phase 5 comes before Vesk-Prog has its tree, and "
         "the program stops: Vesk-Prog has its tree only after the states 4 and 16 of the "
         "start-up (give the step a later phase, or \"run\")"},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("startUp": [3, 17, 4, 5, 7, 8, 11], "steps": [ { "command": "cycle" } ] })",
         "step 1: \"command\": a \"cycle\" never finds the tree: Vesk-Prog has its tree only after "
         "the states 4 and 16 of the start-up, which \"startUp\" lacks"},
        // A setting before the program has its parameter tree, which it would not find.
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("steps": [ { "phase": 3, "set": { "Sulfur.Imp_H2S": { "value": 1 } } } ] })",
         "step 1: \"phase\": a \"set\" in phase 3 comes before Vesk-Prog has its parameter tree: "
         "Vesk-Prog has it after the first of the states 17 and 4 of the start-up (give the step "
         "a later phase, or \"run\")"},
        {CALORANT_PROG, "Calorant-Prog", calorant + R"("steps": [ { "phase": "registered",
             "set": { "Lines.L1_1": { "value": 1 } } } ] })",
         "step 1: \"phase\": a \"set\" in phase \"registered\" comes before Calorant-Prog has "
         "its parameter tree: Calorant-Prog has it after the first of the states 17 and 4 of the "
         "start-up (give the step a later phase, or \"run\")"},
        {VESK_PROG, "Vesk-Prog", vesk + R"("startUp": [3, 5, 16, 7, 8, 11],
             "steps": [ { "phase": 11, "set": { "Sulfur.Imp_H2S": { "value": 1 } } } ] })",
         "step 1: \"set\": Vesk-Prog never has its parameter tree in this life: Vesk-Prog has it "
         "after the first of the states 17 and 4 of the start-up, which \"startUp\" lacks"},
        // A start-up of no state, a restart in the start-up.
        {VESK_PROG, "Vesk-Prog", vesk + R"("startUp": [] })",
         "\"startUp\": must list at least one state"},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "phase": 8, "command": "restart" } ] })",
         "step 1: \"command\": a restart belongs to the run phase"},
        // Every path below the base path, taken as it names the file.
        {VESK_PROG, "Vesk-Prog", vesk + R"("files": { "a.txt/": { "text": "x" } } })",
         "files: \"a.txt/\": names a folder, not a file"},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("files": { "d": { "text": "x" }, "d/e": { "text": "y" } } })",
         "files: \"d/e\": lies in \"d\", which is a file of these as well"},
        {CALORANT_PROG, "Calorant-Prog", calorant + R"("steps": [ { "command": "cycle" },
             { "write": { "x/../../a.txt": { "text": "x" } } } ] })",
         "step 2: write: \"x/../../a.txt\": a file must lie below the base path"},
        {VESK_PROG, "Vesk-Prog", R"({ "program": "Vesk-Prog",
             "selfInfo": { "asName": "VeskAS", "parDir": "../par" }, "tree": "t.json" })",
         "selfInfo: \"parDir\": the parameter folder must lie below the base path"},
        // The instance index counts from 1.
        {VESK_PROG, "Vesk-Prog", vesk + R"("instance": 0 })",
         "\"instance\": must be a whole number from 1 to 255"},
        {VESK_PROG, "Vesk-Prog", R"({ "program": "Vesk-Prog",
             "selfInfo": { "asName": "VeskAS", "instance": 0 }, "tree": "t.json" })",
         "selfInfo: \"instance\": must be a whole number from 1 to 255"},
        // The tastes, spelled exactly.
        {CALORANT_PROG, "Calorant-Prog", R"({ "program": "Calorant-Prog", "taste": "zm1",
             "tree": ")" + kRepository + R"(/gascalc/model/CalorantZM1.json" })",
         "\"taste\": unknown taste \"zm1\": the tastes are \"Default\" (or \"\"), \"ZM1\" and "
         "\"BM1\""},
        {CALORANT_PROG, "Calorant-Prog", calorant + R"("taste": "Metric" })",
         "\"taste\": unknown taste \"Metric\": the tastes are \"Default\" (or \"\"), \"ZM1\" "
         "and \"BM1\""},
        // An expectation the node can never meet.
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("steps": [ { "command": "cycle", "expect": { "Sulfur": { "value": 0 } } } ] })",
         "step 1: expect \"Sulfur\": the parameter can never meet this expectation (\"value\": 0): "
         "it is a structure node, which has \"inUse\" only"},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "expect": { "ExtendedOutput": { "value": 1 } } } ] })",
         "step 1: expect \"ExtendedOutput\": the parameter can never meet this expectation "
         "(\"value\": 1): it is a choice node, which has \"choice\" (0 or 1) and \"inUse\""},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "expect": { "PP.PP_1.Name": { "value": 1 } } } ] })",
         "step 1: expect \"PP.PP_1.Name\": the parameter can never meet this expectation "
         "(\"value\": 1): it is a text node, which has \"text\", \"status\" and \"inUse\""},
        // A value in a form the node does not hold: true on an import of a number, a text on
        // an integer, an unsigned or a bool node; named with what the node takes.
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "set": { "Comp.He.Imp": { "value": true } } } ] })",
         "step 1: set \"Comp.He.Imp\": the parameter cannot take this setting (\"value\": true): "
         "it is an import node holding a double, which takes \"value\" (a number, \"NaN\", "
         "\"Infinity\" or \"-Infinity\"), \"status\" and \"inUse\""},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "set": { "Source.HVHM.HiV_imp": { "value": false } } } ] })",
         "step 1: set \"Source.HVHM.HiV_imp\": the parameter cannot take this setting (\"value\": "
         "false): it is an import node holding a double, which takes \"value\" (a number, "
         "\"NaN\", \"Infinity\" or \"-Infinity\"), \"status\" and \"inUse\""},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("steps": [ { "set": { "3.Lines.Line_1.Lev1": { "value": true } } } ] })",
         "step 1: set \"3.Lines.Line_1.Lev1\": the parameter cannot take this setting (\"value\": "
         "true): it is an import node holding a double, which takes \"value\" (a number, "
         "\"NaN\", \"Infinity\" or \"-Infinity\"), \"status\" and \"inUse\""},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "set": { "8.MeasCalcMethod": { "value": "1" } } } ] })",
         "step 1: set \"8.MeasCalcMethod\": the parameter cannot take this setting (\"value\": "
         "\"1\"): it is an integer node, which takes \"value\" (a whole number from -2147483648 "
         "to 2147483647), \"status\" and \"inUse\""},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("steps": [ { "set": { "General.PowerOn_Delay": { "value": "NaN" } } } ] })",
         "step 1: set \"General.PowerOn_Delay\": the parameter cannot take this setting "
         "(\"value\": \"NaN\"): it is an unsigned node, which takes \"value\" (a whole number "
         "from 0 to 4294967295), \"status\" and \"inUse\""},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("steps": [ { "set": { "General.TrigAvg_Hour": { "value": "true" } } } ] })",
         "step 1: set \"General.TrigAvg_Hour\": the parameter cannot take this setting "
         "(\"value\": \"true\"): it is a trigger node, which takes \"value\" (true, false, 0 or "
         "1), \"status\" and \"inUse\""},
        {VESK_PROG, "Vesk-Prog", vesk + R"("steps": [ { "command": "cycle",
             "expect": { "3.ALev1": { "value": null } } } ] })",
         "step 1: expect \"3.ALev1\": the parameter can never meet this expectation (\"value\": "
         "null): it is a bool node, which has \"value\" (true, false, 0 or 1), \"status\" and "
         "\"inUse\""},
        {CALORANT_PROG, "Calorant-Prog", calorant + R"("steps": [ { "command": "cycle",
             "expect": { "Comp.He.Imp": { "value": true } } } ] })",
         "step 1: expect \"Comp.He.Imp\": the parameter can never meet this expectation "
         "(\"value\": true): it is an import node holding a double, which has \"value\" (a "
         "number, \"NaN\", \"Infinity\" or \"-Infinity\"), \"status\" and \"inUse\""},
        // One content of a file, one name of it; one payload of a display command, one key of an
        // item.
        {VESK_PROG, "Vesk-Prog", vesk + R"("files": { "a.txt": { "text": "x", "hex": "00" } } })",
         "files \"a.txt\": gives the file two contents; give one of \"text\", \"hex\" or \"from\""},
        {VESK_PROG, "Vesk-Prog",
         vesk + R"("files": { "./a.txt": { "text": "x" }, "a.txt": { "text": "y" } } })",
         "files: \"a.txt\": names the same file as \"./a.txt\""},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "display": [ { "item": 1, "code": 2, "u32": 7,
             "text": "x" } ] } ] })",
         "step 1: display[0]: \"text\": and \"u32\" are two payloads; a display command takes one"},
        {CALORANT_PROG, "Calorant-Prog",
         calorant + R"("steps": [ { "displayState": { "0": { "hidden": false },
             "00": { "hidden": true } } } ] })",
         "step 1: displayState \"00\": names the same item as \"0\""},
        // Free text is a string; a whole number has no fraction but one of zero.
        {VESK_PROG, "Vesk-Prog", vesk + R"("comment": 5 })", "\"comment\": must be a string"},
        {VESK_PROG, "Vesk-Prog", vesk + R"("answerCode": 22.5 })",
         "\"answerCode\": must be a whole number from 0 to 4294967295"},
    };
    const TestFolder folder;
    size_t index = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.scenario);
        const std::string name = "case" + std::to_string(index++);
        const std::string file = scenarioFile(folder, name, c.scenario);
        const ProgramRun run = runProgram(c.program, {file}, folder, name);
        expectRefused(run, std::string(c.name) + ": " + file + ": " + c.message + "\n");
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// A file that is no UTF-8 JSON text, or a path that names a folder, is named for what it is.
TEST(ScenarioRefusalsEndToEndTest, FilesAreNamedForWhatTheyAre) {
    const TestFolder folder;
    std::filesystem::create_directory(folder.pathOf("trees"));
    const std::string wide = scenarioFile(folder, "wide", std::string("\xff\xfe{\0}\0", 6));
    const std::string unmarked =
        scenarioFile(folder, "unmarked", std::string("{\0\"\0t\0\"\0:\0 \0\"\0x\0\"\0}\0", 20));
    const std::string folderTree = scenarioFile(
        folder, "folder-tree", R"({ "program": "Vesk-Prog", "tree": "trees", "steps": [] })");
    const std::string folderSource = scenarioFile(
        folder, "folder-source", R"({ )" + kVesk + R"("files": { "a": { "from": "trees" } } })");
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{wide}, "Vesk-Prog: " + wide + ": the file is UTF-16, not UTF-8 (save it as UTF-8)\n"},
        {{unmarked},
         "Vesk-Prog: " + unmarked + ": the file is UTF-16, not UTF-8 (save it as UTF-8)\n"},
        {{folder.pathOf("trees")},
         "Vesk-Prog: " + folder.pathOf("trees") + ": names a folder, not a scenario file\n"},
        {{folderTree},
         "Vesk-Prog: " + folderTree + ": \"tree\": " + sim::quoted(folder.pathOf("trees")) +
             " names a folder, not a file\n"},
        {{folderSource},
         "Vesk-Prog: " + folderSource + ": files \"a\": \"from\": " +
             sim::quoted(folder.pathOf("trees")) + " names a folder, not a file\n"},
    };
    size_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ProgramRun run =
            runProgram(VESK_PROG, c.arguments, folder, "run" + std::to_string(index++));
        expectRefused(run, c.errors);
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// A tree whose initial value is in a form its node's kind cannot hold (true on an integer, a
// number past 2^63 that would wrap) is refused before anything runs, naming what the kind takes.
TEST(ScenarioRefusalsEndToEndTest, ATreeValueItsKindCannotHoldIsRefused) {
    const TestFolder folder;
    const struct {
        const char* node;
        std::string refusal;
    } cases[] = {
        {R"({"name": "Count", "kind": "integer", "value": true})",
         "Count: an integer value is a whole number from -2147483648 to 2147483647 or a \"0x...\" "
         "text"},
        {R"({"name": "Size", "kind": "unsigned", "value": 18446744073709551615})",
         "Size: a 32-bit word is a whole number from 0 to 4294967295 or a \"0x...\" text"},
        {R"({"name": "Flag", "kind": "bool", "value": "true"})",
         "Flag: a bool value is true, false, 0 or 1"},
    };
    size_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const std::string name = "tree" + std::to_string(index++);
        std::ofstream(folder.pathOf(name + ".json"))
            << R"({"root": {"children": [)" << c.node << "]}}";
        const std::string file = scenarioFile(
            folder, name + "-scenario",
            R"({ "program": "Vesk-Prog", "tree": ")" + name + R"(.json", "steps": [] })");
        const ProgramRun run = runProgram(VESK_PROG, {file}, folder, name);
        expectRefused(run, "Vesk-Prog: " + file + ": \"tree\": tree model: " + c.refusal + "\n");
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// What the format promises of a run that starts: whole numbers written with a fraction of zero,
// a cycle in the phase the program has its tree in, the release's length with its terminator,
// a status check on a text node, and the check of the run named for the run, not a step.
TEST(ScenarioRefusalsEndToEndTest, RunsKeepTheFormatsPromises) {
    const TestFolder folder;
    const std::string whole = scenarioFile(folder, "whole", R"({ )" + kVesk + R"(
        "answerCode": 22.0, "instance": 1.0,
        "steps": [ { "phase": 16.0, "command": "cycle",
                     "events": { "inOrder": [ { "kind": "Release", "value": 1, "detail": 16,
                                                "text": "Release_03-08-C" } ] } },
                   { "command": "trigger", "code": 48.0, "argument": 1 } ] })");
    const ProgramRun wholeRun = runProgram(VESK_PROG, {whole}, folder, "whole");
    EXPECT_EQ(wholeRun.status, 0) << wholeRun.out << wholeRun.errors;
    EXPECT_NE(wholeRun.out.find("run: 1 life, 2 of 2 steps, 1 check passed, 0 failed"),
              std::string::npos)
        << wholeRun.out;

    const std::string text = scenarioFile(folder, "text", R"({ )" + kCalorant + R"(
        "steps": [ { "set": { "PP.PP_1.Name": { "status": 4 } },
                     "expect": { "PP.PP_1.Name": { "status": 8 } } } ] })");
    const ProgramRun textRun = runProgram(CALORANT_PROG, {text}, folder, "text");
    EXPECT_EQ(textRun.status, 1);
    EXPECT_NE(textRun.out.find("\nFAILED step 1 PP.PP_1.Name status 0x8 OOS, got status 0x4 "
                               "NOT_AVAIL\n"),
              std::string::npos)
        << textRun.out;

    // The registration refused: no step begins, and the check of the run is of the run.
    const std::string refused = scenarioFile(folder, "refused", R"({ )" + kVesk + R"(
        "answerCode": 21, "noTraceUpToLevel": 15,
        "steps": [ { "command": "cycle" }, { "command": "cycle" } ] })");
    const ProgramRun refusedRun = runProgram(VESK_PROG, {refused}, folder, "refused");
    EXPECT_EQ(refusedRun.status, 2);
    EXPECT_NE(refusedRun.out.find("\nFAILED end of run no trace at level 15 or below in the run, "
                                  "got "),
              std::string::npos)
        << refusedRun.out;
    EXPECT_EQ(refusedRun.out.find("step 2"), std::string::npos) << refusedRun.out;
    EXPECT_NE(refusedRun.out.find("run: 1 life, 0 of 2 steps"), std::string::npos);
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

}  // namespace
