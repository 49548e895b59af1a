// Reading scenario files: the keys, their defaults, and the refusal of bad input with one line
// naming the file, the step and the key.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include <fstream>
#include <stdexcept>

#include "AsInfo.h"
#include "ProgramRegistry.h"
#include "RunnerCommandLine.h"
#include "Scenario.h"
#include "ScenarioFields.h"
#include "ScenarioRunner.h"
#include "TestFolder.h"

using sim::parseScenario;

// Parses a scenario that names only files and checks what parseScenario fills in for the rest. The
// second argument is the scenario's folder. A relative "tree" is joined to it, so "t.json" in
// "/scenarios" gives "/scenarios/t.json". The absolute "dictionary" is kept as written. selfInfo's
// "basePath" is joined the same way and keeps its trailing slash.
TEST(ScenarioTest, DefaultsAndFilesRelativeToTheScenario) {
    const sim::Scenario scenario = parseScenario(
        R"({ "tree": "t.json", "dictionary": "/abs/d.json", "selfInfo": { "basePath": "d/" } })",
        "/scenarios");
    EXPECT_EQ(scenario.program, "") << "the executable's own program";
    EXPECT_EQ(scenario.self.mode, 3u);
    EXPECT_EQ(scenario.answerCode, 22u);
    EXPECT_EQ(scenario.treeFile, "/scenarios/t.json");
    EXPECT_EQ(scenario.dictionaryFile, "/abs/d.json");
    EXPECT_EQ(scenario.baseFolder, "/scenarios/d/");
    // A scenario of "{}" has no selfInfo at all, so its base folder stays empty instead of
    // becoming the scenario's own folder.
    EXPECT_EQ(parseScenario("{}", "/scenarios").baseFolder, "") << "no base folder to copy";
    // Without a "startUp" key the start-up states are kStartUpStates;
    // PhasesFollowTheStartUpOfEachLife shows how such a list ranks a step's phase.
    EXPECT_EQ(scenario.startUpStates, sim::kStartUpStates);
    EXPECT_FALSE(scenario.keepFiles);
    // shutdown defaults to true and keepFiles to false. A text without "steps" gives an empty list
    // of steps rather than a refusal.
    EXPECT_TRUE(scenario.shutdown);
    EXPECT_TRUE(scenario.steps.empty());
}

// Every command name the parser knows, in one scenario, each turned into a code and an argument.
// The argument is 0 unless given, except for "cycle", which carries 1 when none is given.
// "trigger" and "raw" take their code from the step's "code" key, while the other commands have a
// fixed code, and "restart" maps to code 0.
TEST(ScenarioTest, CommandsMapToTheirCodesAndArguments) {
    const sim::Scenario scenario = parseScenario(R"({ "steps": [
        { "command": "cycle" }, { "command": "cycle", "argument": 33 },
        { "command": "process" }, { "command": "flag", "argument": 9 },
        { "command": "command50", "argument": 4 }, { "command": "run" },
        { "command": "shutdown" }, { "command": "trigger", "code": 48, "argument": 2 },
        { "command": "trigger", "code": 51, "argument": 17 }, { "command": "raw", "code": 6 },
        { "command": "state" }, { "command": "connectOffered" },
        { "command": "connectStarted" }, { "command": "connectStartedQuiet" },
        { "command": "releaseService", "argument": 7 }, { "command": "restart" } ] })",
                                                 "");
    // One row per step in file order: the code and argument the command carries, and what isCycle
    // and isService report. Only "cycle", "process" and a "trigger" with code 51 count as cycles
    // here, so a trigger with 48 does not. Only the three connect commands are service commands;
    // "releaseService" is not.
    const struct {
        uint32_t code;
        uint32_t argument;
        bool cycle;
        bool service;
    } expected[] = {
        {40, 1, true, false},  {40, 33, true, false}, {43, 0, true, false},  {42, 9, false, false},
        {50, 4, false, false}, {21, 0, false, false}, {20, 0, false, false}, {48, 2, false, false},
        {51, 17, true, false}, {6, 0, false, false},  {5, 0, false, false},  {1, 0, false, true},
        {2, 0, false, true},   {3, 0, false, true},   {4, 7, false, false},  {0, 0, false, false}};
    // Checked first so that the loop below, which indexes expected by the step's index, cannot
    // read past the table if the parser drops or adds a step.
    ASSERT_EQ(scenario.steps.size(), std::size(expected));
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        SCOPED_TRACE(i);
        // ASSERT rather than EXPECT: every step here has a "command", and dereferencing an empty
        // optional below would be undefined behaviour.
        ASSERT_TRUE(scenario.steps[i].command);
        EXPECT_EQ(scenario.steps[i].command->code, expected[i].code);
        EXPECT_EQ(scenario.steps[i].command->argument, expected[i].argument);
        EXPECT_EQ(scenario.steps[i].command->isCycle(), expected[i].cycle);
        EXPECT_EQ(scenario.steps[i].command->isService(), expected[i].service);
        // Only the last step, "restart", is a restart. The flag is checked on every step because
        // code 0 by itself is not what the test relies on.
        EXPECT_EQ(scenario.steps[i].command->isRestart(), i + 1 == scenario.steps.size());
        // Step numbers count from 1 in file order, the same count the refusals use in "step 2:".
        EXPECT_EQ(scenario.steps[i].number, i + 1);
    }
}

// A service command may carry a "service" object, and fields left out take their defaults. With
// activityId 77 and connections 1 both given, they are read back exactly as given.
TEST(ScenarioTest, ServiceCommandsCarryTheirDescription) {
    const sim::Scenario scenario = parseScenario(R"({ "steps": [
        { "command": "connectOffered",
          "service": { "name": "Offered", "activityId": 77, "connections": 1 } },
        { "command": "connectStarted", "service": { "name": "S" } } ] })",
                                                 "");
    const sim::ServiceOffer& first = scenario.steps[0].command->service;
    EXPECT_EQ(first.name, "Offered");
    EXPECT_EQ(first.activityId, 77u);
    EXPECT_EQ(first.connections, 1u);
    // The second step gives only a name, so connections falls back to 2.
    EXPECT_EQ(scenario.steps[1].command->service.connections, 2u) << "both by default";
}

// One step using every kind of key a step takes, read back field by field. The keys of a JSON
// object are read in the order of their text, not as written. So the lists built from "write",
// "set", "expect" and "files" come out sorted by path or name.
TEST(ScenarioTest, StepSettingsDisplayTimeFilesAndExpectations) {
    const sim::Scenario scenario = parseScenario(R"({ "steps": [ {
        "write": { "par/param.new": { "text": "p" }, "b.bin": { "hex": "00ff" } },
        "set": { "A.B": { "value": 1.5, "status": 8, "inUse": false, "change": false },
                 "A.T": { "text": "zone" }, "A.C": { "choice": 1 } },
        "display": [ { "item": 100, "code": 2, "u32": 258 }, { "item": 3, "code": 26, "text": "ab" } ],
        "advance": 2.5, "command": "cycle", "cycleData": [258],
        "expect": { "A.C": { "value": 3, "tolerance": 0.01, "status": 0 },
                    "A.T": { "text": "zone" }, "A.U": { "choice": 0, "inUse": true } },
        "events": { "inOrder": [ { "kind": "StateReply", "value": 28, "detail": 12 } ],
                    "absent": [ { "kind": "FatalStop" } ] },
        "displaySent": { "inOrder": [ { "item": 100, "code": 29, "payload": "0A0b" } ] },
        "files": { "x.dat": { "exists": true, "size": 4, "offset": 2, "bytes": "0102" },
                   "gone": { "exists": false } } } ] })",
                                                 "");
    const sim::Step& step = scenario.steps.at(0);
    // "b.bin" sorts before "par/param.new", so it is write[0]. Its "hex" text "00ff" becomes the
    // bytes 0x00 and 0xff, while the "text" entry becomes the raw bytes of its string.
    ASSERT_EQ(step.write.size(), 2u);
    EXPECT_EQ(step.write[0].path, "b.bin");
    EXPECT_EQ(step.write[0].bytes, (std::vector<uint8_t>{0x00, 0xff}));
    EXPECT_EQ(step.write[1].bytes, (std::vector<uint8_t>{'p'}));
    // set gives one input per name, sorted A.B, A.C, A.T. A.B sets value, status, inUse and
    // change; A.C sets only a choice; A.T sets only a text.
    ASSERT_EQ(step.inputs.size(), 3u);
    EXPECT_EQ(step.inputs[0].path, "A.B");
    EXPECT_EQ(step.inputs[0].value, 1.5);
    EXPECT_EQ(step.inputs[0].status, 8u);
    EXPECT_EQ(step.inputs[0].inUse, false);
    EXPECT_FALSE(step.inputs[0].change);
    EXPECT_EQ(step.inputs[1].choice, 1u);
    EXPECT_TRUE(step.inputs[1].change) << "changes are delivered by default";
    EXPECT_EQ(step.inputs[2].text, "zone");
    ASSERT_EQ(step.display.size(), 2u);
    // A "u32" payload is four little-endian bytes: 258 is 0x0102, giving 2, 1, 0, 0.
    EXPECT_EQ(step.display[0].payload, (std::vector<uint8_t>{2, 1, 0, 0}));
    // A "text" payload is UTF-16 little-endian with a two-byte terminator, so "ab" takes six
    // bytes.
    EXPECT_EQ(step.display[1].payload, (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(step.advanceSeconds, 2.5);
    // Each cycleData number fills eight little-endian bytes: [258] gives 2, 1 and six zero bytes.
    EXPECT_EQ(step.command->cycleData, (std::vector<uint8_t>{2, 1, 0, 0, 0, 0, 0, 0}));
    // The expectations are sorted A.C, A.T, A.U. A.C carries a tolerance and a status, A.T a text,
    // and A.U a choice and inUse.
    ASSERT_EQ(step.expectations.size(), 3u);
    EXPECT_EQ(step.expectations[0].tolerance, 0.01);
    EXPECT_EQ(step.expectations[0].status, 0u);
    EXPECT_EQ(step.expectations[1].text, "zone");
    EXPECT_EQ(step.expectations[2].choice, 0u);
    EXPECT_EQ(step.expectations[2].inUse, true);
    ASSERT_EQ(step.events.inOrder.size(), 1u);
    EXPECT_EQ(step.events.inOrder[0].kind, sim::EventKind::StateReply);
    EXPECT_EQ(step.events.inOrder[0].detail, 12u);
    EXPECT_EQ(step.events.absent.at(0).kind, sim::EventKind::FatalStop);
    // "0A0b" mixes upper and lower case, and both are read as hexadecimal digits.
    EXPECT_EQ(step.displaySent.inOrder.at(0).payload, (std::vector<uint8_t>{0x0a, 0x0b}));
    ASSERT_EQ(step.files.size(), 2u);
    // "gone" sorts before "x.dat". So the absence check is files[0], and the size and offset check
    // is files[1].
    EXPECT_EQ(step.files[0].exists, false);
    EXPECT_EQ(step.files[1].size, 4u);
    EXPECT_EQ(step.files[1].offset, 2u);
}

// A step can name the context of the display it talks to. It can also list the state expected of
// display items, keyed by the item id written as decimal text. A null context is kept apart from a
// missing key: null sets "no context", while a missing key sets nothing.
TEST(ScenarioTest, DisplayContextAndDisplayStateExpectations) {
    const sim::Scenario scenario = parseScenario(R"({ "steps": [
        { "displayContext": "Calorant.I1.PP.PP_5", "display": [ { "item": 64000, "code": 3 } ],
          "displayState": {
            "64101": { "list": true, "entries": ["Pressure", "\u00b0C"], "selection": -1 },
            "64202": { "bind": "Lines.L1_1" }, "64205": { "text": "in use" },
            "2000": { "languageKey": "SGERG_LR", "hidden": false, "enabled": true },
            "4294967295": { "key": "" } } },
        { "displayContext": null }, {} ] })",
                                                 "");
    const sim::Step& first = scenario.steps.at(0);
    EXPECT_TRUE(first.setsDisplayContext);
    EXPECT_EQ(first.displayContext, "Calorant.I1.PP.PP_5");
    // Five items, read in the order of the key texts: "2000", "4294967295", "64101", "64202",
    // "64205". This is not their numeric order.
    ASSERT_EQ(first.displayState.size(), 5u);
    // Ordered by the key's text, as JSON objects are read.
    const sim::DisplayItemExpectation& label = first.displayState[0];
    // Item 2000 gives a language key, hidden and enabled. Every other optional field stays empty,
    // so a check covers only what the file names.
    EXPECT_EQ(label.itemId, 2000u);
    EXPECT_EQ(label.languageTextKey, "SGERG_LR");
    EXPECT_EQ(label.hidden, false);
    EXPECT_EQ(label.enabled, true);
    EXPECT_FALSE(label.boundParameter || label.text || label.textKey || label.isList ||
                 label.entries || label.selection);
    // 4294967295, the largest 32-bit value, is still an item id. "key": "" is kept as an empty
    // text key, which counts as set rather than absent.
    EXPECT_EQ(first.displayState[1].itemId, 4294967295u);
    EXPECT_EQ(first.displayState[1].textKey, "");
    const sim::DisplayItemExpectation& list = first.displayState[2];
    EXPECT_EQ(list.itemId, 64101u);
    EXPECT_EQ(list.isList, true);
    // Entries become UTF-16 strings, and the escaped degree sign arrives as one character. A
    // selection of -1 is accepted as a value.
    EXPECT_EQ(list.entries, (std::vector<std::u16string>{u"Pressure", u"\u00b0C"}));
    EXPECT_EQ(list.selection, -1);
    EXPECT_EQ(first.displayState[3].boundParameter, "Lines.L1_1");
    EXPECT_EQ(first.displayState[4].text, u"in use");
    EXPECT_TRUE(scenario.steps[1].setsDisplayContext);
    EXPECT_EQ(scenario.steps[1].displayContext, std::nullopt) << "null: no context";
    EXPECT_FALSE(scenario.steps[2].setsDisplayContext);
}

// The longest text a display record holds is read; the non-finite values as the tree model
// writes them, and -0.0 with its sign.
TEST(ScenarioTest, LongestDisplayTextAndNonFiniteValuesAreRead) {
    // Code 26 with 743 characters of text makes the longest display record. The non-finite values
    // come as the JSON strings "NaN", "Infinity" and "-Infinity", since JSON has no such numbers.
    // The third argument is the file name the refusals would use.
    const sim::Scenario scenario =
        sim::parseScenario(R"({ "steps": [ { "display": [ { "item": 1, "code": 26, "text": ")" +
                               std::string(743, 'x') + R"(" } ],
            "set": { "A": { "value": "NaN" }, "B": { "value": "Infinity" },
                     "C": { "value": "-Infinity" }, "D": { "value": -0.0 } },
            "expect": { "A": { "value": "NaN" } } } ] })",
                           "", "s.json");
    const sim::Step& step = scenario.steps.at(0);
    // 743 characters plus the terminator, at two bytes each, give 1488 payload bytes. A bad-input
    // row with 744 characters reports a record of 1502 bytes against a limit of 1500. So the
    // record adds 12 bytes to its payload, and 743 is the most that fits.
    EXPECT_EQ(step.display.at(0).payload.size(), 1488u);
    ASSERT_EQ(step.inputs.size(), 4u);
    EXPECT_TRUE(std::isnan(*step.inputs[0].value));
    EXPECT_EQ(*step.inputs[1].value, std::numeric_limits<double>::infinity());
    EXPECT_EQ(*step.inputs[2].value, -std::numeric_limits<double>::infinity());
    // -0.0 == 0.0 is true, so only signbit shows that the minus sign survived parsing.
    EXPECT_TRUE(*step.inputs[3].value == 0.0 && std::signbit(*step.inputs[3].value));
    // An expectation may name NaN too. NaN compares unequal to everything, itself included, hence
    // isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*step.expectations.at(0).value));
}

// The display text goes out as UTF-16, converted from the UTF-8 string that JSON parsing yields.
// So the payload counts characters, not UTF-8 bytes: 0xb0 0x00 for the degree sign, then 'C' 0x00,
// then the two-byte terminator.
TEST(ScenarioTest, DisplayTextsAreReadAsUtf8) {
    const sim::Scenario scenario = parseScenario(
        R"({ "steps": [ { "display": [ { "item": 3, "code": 29, "text": "\u00b0C" } ] } ] })", "");
    EXPECT_EQ(scenario.steps.at(0).display.at(0).payload,
              (std::vector<uint8_t>{0xb0, 0, 'C', 0, 0, 0}))
        << "one UTF-16 character for the two UTF-8 bytes of the degree sign";
}

// A step's "phase" says when in a life it runs: "registered", state 0 or 1, a state from
// "startUp", or "run". Each phase is ranked in the order registered, state 0, state 1, the startUp
// states as listed, then run. With [3, 4, 6, 11], state 4 ranks 4, state 11 ranks 6 and run ranks
// 7. A step without a phase runs in the run phase, and an equal phase may repeat. After a restart,
// phases start again at registered.
TEST(ScenarioTest, PhasesFollowTheStartUpOfEachLife) {
    const sim::Scenario scenario = parseScenario(R"({ "startUp": [3, 4, 6, 11], "steps": [
        { "phase": "registered" }, { "phase": 0 }, { "phase": 1 }, { "phase": 4 },
        { "phase": 4 }, { "phase": 11 }, {}, { "command": "restart" },
        { "phase": "registered" }, { "phase": "run" } ] })",
                                                 "");
    const struct {
        sim::PhaseKind kind;
        uint32_t state;
        // rank is the phase's place in a life. A bad-input row shows it refusing a step whose
        // phase comes before an earlier step's.
        size_t rank;
    } expected[] = {
        {sim::PhaseKind::Registered, 0, 0}, {sim::PhaseKind::AfterState, 0, 1},
        {sim::PhaseKind::AfterState, 1, 2}, {sim::PhaseKind::AfterState, 4, 4},
        {sim::PhaseKind::AfterState, 4, 4}, {sim::PhaseKind::AfterState, 11, 6},
        {sim::PhaseKind::Run, 0, 7},        {sim::PhaseKind::Run, 0, 7},
        {sim::PhaseKind::Registered, 0, 0}, {sim::PhaseKind::Run, 0, 7},
    };
    ASSERT_EQ(scenario.steps.size(), std::size(expected));
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scenario.steps[i].phase.kind, expected[i].kind);
        EXPECT_EQ(scenario.steps[i].phase.state, expected[i].state);
        EXPECT_EQ(scenario.steps[i].phase.rank, expected[i].rank);
    }
}

// Each mistake is refused with one line naming the file, the place and the key.
TEST(ScenarioTest, BadInputIsRefusedNamingFileStepAndKey) {
    // Each row pairs a scenario text with a part its refusal must contain. The rows cover unknown
    // keys, numbers out of range or with a fraction, and keys in the wrong place. They also cover
    // paths outside the base path, two names for one file or item, keys named twice at any depth,
    // and the exact spellings of tastes and trigger codes. Files named by "from" are looked up in
    // /nowhere, so they cannot be read.
    const struct {
        // message is a part rather than the whole line, so most rows pin only the place and the
        // key and leave the rest of the wording free.
        std::string json;
        const char* message;
    } cases[] = {
        {R"({ "steps": [ { "comand": "cycle" } ] })", "s.json: step 1: \"comand\": unknown key"},
        {R"({ "tre": "t.json" })", "s.json: \"tre\": unknown key"},
        {R"({ "selfInfo": { "basePath": "/" } })",
         "s.json: selfInfo: \"basePath\": must be relative to the scenario's folder"},
        {R"({ "selfInfo": { "mode": 1e20 } })", "selfInfo: \"mode\": must be a whole number"},
        {R"({ "selfInfo": { "mode": -1 } })", "selfInfo: \"mode\": must be a whole number"},
        {R"({ "selfInfo": { "language": 256 } })",
         "\"language\": must be a whole number from 0 to 255"},
        {R"({ "language": 1e10 })", "s.json: \"language\": must be a whole number from 0 to 255"},
        {R"({ "instance": 1.5 })", "\"instance\": must be a whole number"},
        {R"({ "answerCode": 4294967296 })", "\"answerCode\": must be a whole number"},
        {R"({ "runCycleData": [1e30] })", "\"runCycleData\": must be an array of up to 3 whole"},
        {R"({ "runCycleData": [-1] })", "\"runCycleData\": must be an array of up to 3 whole"},
        {R"({ "runCycleData": [1, 2, 3, 4] })", "\"runCycleData\": must be an array of up to 3"},
        {R"({ "runCycleData": 5 })", "\"runCycleData\": must be an array"},
        {R"({ "steps": [ { "command": "trigger", "code": 1e10 } ] })",
         "step 1: \"code\": must be a whole number from 0 to 4294967295"},
        {R"({ "steps": [ { "command": "trigger" } ] })", "step 1: \"code\": is needed"},
        {R"({ "steps": [ { "command": "cycle", "code": 40 } ] })",
         "step 1: \"code\": belongs only"},
        {R"({ "steps": [ { "argument": 1 } ] })", "step 1: \"argument\": belongs to a \"command\""},
        {R"({ "steps": [ { "command": "cycle", "argument": -3 } ] })", "step 1: \"argument\""},
        {R"({ "steps": [ { "command": "cycle", "cycleData": [1, 2, 3, 4] } ] })",
         "step 1: \"cycleData\""},
        {R"({ "steps": [ { "command": "reboot" } ] })", "step 1: \"command\": unknown command"},
        {R"({ "steps": [ { "command": 5 } ] })", "step 1: \"command\": must be a string"},
        {R"({ "steps": [ { "advance": -1 } ] })", "step 1: \"advance\": must be a finite number"},
        {R"({ "steps": [ { "advance": 1e9 } ] })", "step 1: \"advance\": must be a finite number"},
        {R"({ "steps": [ { "advance": 1e20 } ] })", "step 1: \"advance\""},
        {R"({ "steps": [ { "advance": "1" } ] })", "step 1: \"advance\""},
        {R"({ "steps": [ { "display": [ { "item": 1, "code": 2, "u32": 5e9 } ] } ] })",
         "step 1: display[0]: \"u32\""},
        {R"({ "steps": [ { "display": [ { "item": 1 } ] } ] })", "step 1: display[0]: needs"},
        {R"({ "steps": [ { "set": { "A": { "valu": 1 } } } ] })",
         "step 1: set \"A\": \"valu\": unknown key"},
        {R"({ "steps": [ { "set": { "A": { "status": 1.5 } } } ] })", "set \"A\": \"status\""},
        {R"({ "steps": [ { "set": { "A": { "choice": 2 } } } ] })", "set \"A\": \"choice\""},
        {R"({ "steps": [ { "expect": { "A": { "value": 1, "tolerance": -1 } } } ] })",
         "step 1: expect \"A\": \"tolerance\": must be a finite number from 0"},
        {R"({ "steps": [ { "expect": { "A": { "tolerance": 1 } } } ] })",
         "step 1: expect \"A\": expects nothing"},
        {R"({ "steps": [ { "command": "cycle", "freshTree": true } ] })",
         "step 1: \"freshTree\": belongs to a \"restart\""},
        {R"({ "steps": [ { "freshTree": true } ] })", "step 1: \"freshTree\": belongs to a"},
        {R"({ "noTraceUpToLevel": 16 })", "\"noTraceUpToLevel\": must be a whole number"},
        {R"({ "steps": [ {}, { "display": [ { "item": 1, "code": 26, "text": ")" +
             std::string(744, 'x') + R"(" } ] } ] })",
         "step 2: display[0]: \"text\": makes a display record of 1502 bytes; a record holds at "
         "most 1500"},
        {R"({ "steps": [ { "events": { "inOrder": [ { "kind": "Nothing" } ] } } ] })",
         "step 1: events: inOrder[0]: \"kind\": unknown event kind"},
        {R"({ "steps": [ { "events": { "first": [] } } ] })", "step 1: events: \"first\": unknown"},
        {R"({ "steps": [ { "displaySent": { "absent": [ { "payload": "abc" } ] } } ] })",
         "displaySent: absent[0]: \"payload\": must be pairs of hexadecimal digits"},
        {R"({ "steps": [ { "files": { "../x": { "exists": true } } } ] })",
         "step 1: files: \"../x\": a file must lie below the base path"},
        {R"({ "files": { "/etc/x": { "text": "" } } })", "\"/etc/x\": a file must lie below"},
        {R"({ "files": { "a": { } } })", "files \"a\": needs \"text\", \"hex\" or \"from\""},
        {R"({ "files": { "a": { "from": "missing.bin" } } })", "\"from\": cannot read"},
        {R"({ "steps": [ { "files": { "a": { "offset": 1 } } } ] })", "\"offset\": goes with"},
        {R"({ "steps": [ { "files": { "a": { "size": -1 } } } ] })", "files \"a\": \"size\""},
        {R"({ "steps": [ { "phase": "start" } ] })", "step 1: \"phase\": must be"},
        {R"({ "steps": [ { "phase": 9 } ] })", "step 1: \"phase\": must be"},
        {R"({ "steps": [ {}, { "phase": 8 } ] })",
         "step 2: \"phase\": comes before the phase of an earlier step"},
        {R"({ "steps": [ { "phase": 8, "command": "restart" } ] })",
         "step 1: \"command\": a restart belongs to the run phase"},
        {R"({ "steps": [ { "command": "restart", "expect": { "A": { "value": 1 } } } ] })",
         "step 1: \"command\": a restart step checks only events and files"},
        {R"({ "steps": [ { "displayContext": 5 } ] })",
         "step 1: \"displayContext\": must be a text or null"},
        {R"({ "steps": [ { "displayState": [] } ] })",
         "step 1: displayState: must be a JSON object"},
        {R"({ "steps": [ { "displayState": { "abc": { "hidden": true } } } ] })",
         "step 1: displayState \"abc\": is not an item id"},
        {R"({ "steps": [ { "displayState": { "-1": { "hidden": true } } } ] })",
         "displayState \"-1\": is not an item id"},
        {R"({ "steps": [ { "displayState": { "4294967296": { "hidden": true } } } ] })",
         "displayState \"4294967296\": is not an item id"},
        {R"({ "steps": [ { "displayState": { "1e3": { "hidden": true } } } ] })",
         "displayState \"1e3\": is not an item id"},
        {R"({ "steps": [ { "displayState": { "": { "hidden": true } } } ] })",
         "displayState \"\": is not an item id"},
        {R"({ "steps": [ { "displayState": { "2000": { "hiden": true } } } ] })",
         "step 1: displayState \"2000\": \"hiden\": unknown key"},
        {R"({ "steps": [ { "displayState": { "2000": {} } } ] })",
         "displayState \"2000\": checks nothing"},
        {R"({ "steps": [ { "displayState": { "2000": { "hidden": 1 } } } ] })",
         "displayState \"2000\": \"hidden\": must be true or false"},
        {R"({ "steps": [ { "displayState": { "2000": { "enabled": "yes" } } } ] })",
         "displayState \"2000\": \"enabled\""},
        {R"({ "steps": [ { "displayState": { "2000": { "list": null } } } ] })",
         "displayState \"2000\": \"list\""},
        {R"({ "steps": [ { "displayState": { "2000": { "selection": -2 } } } ] })",
         "displayState \"2000\": \"selection\": must be a whole number from -1"},
        {R"({ "steps": [ { "displayState": { "2000": { "selection": 2147483648 } } } ] })",
         "displayState \"2000\": \"selection\""},
        {R"({ "steps": [ { "displayState": { "2000": { "selection": 0.5 } } } ] })",
         "displayState \"2000\": \"selection\""},
        {R"({ "steps": [ { "displayState": { "2000": { "entries": "a" } } } ] })",
         "displayState \"2000\": \"entries\": must be an array of texts"},
        {R"({ "steps": [ { "displayState": { "2000": { "entries": ["a", 1] } } } ] })",
         "\"entries\": must be an array of texts"},
        {R"({ "steps": [ { "displayState": { "2000": { "bind": 7 } } } ] })",
         "displayState \"2000\": \"bind\""},
        {R"({ "steps": [ { "displayState": { "2000": { "text": false } } } ] })",
         "displayState \"2000\": \"text\""},
        {R"({ "steps": [ { "displayState": { "2000": { "languageKey": [] } } } ] })",
         "displayState \"2000\": \"languageKey\""},
        {R"({ "steps": [ { "displayState": { "2000": { "key": 1 } } } ] })",
         "displayState \"2000\": \"key\""},
        {R"({ "steps": [ { "command": "restart", "displayState": { "1": { "hidden": true } } } ] })",
         "step 1: \"command\": a restart step checks only events and files"},
        {R"({ "startUp": [3, 12] })", "\"startUp\": must list distinct state codes"},
        {R"({ "startUp": [3, 3] })", "\"startUp\": must list distinct"},
        {R"({ "startUp": [] })", "\"startUp\": must list at least one state"},
        {R"({ "testProgram": { "failingSlot": 22 } })", "testProgram: \"failingSlot\""},
        {R"({ "outputs": [1] })", "\"outputs\": must be an array of parameter names"},
        {R"({ "steps": {} })", "\"steps\": must be a list of steps"},
        {R"({ "steps": [ 5 ] })", "step 1: must be a JSON object"},
        {R"({ "keepFiles": 1 })", "\"keepFiles\": must be true or false"},
        {R"({ "keepFiles": true })", "s.json: \"keepFiles\": needs a \"basePath\""},
        {R"([1])", "s.json: must be a JSON object"},
        {R"({ "steps": [ )", "s.json: invalid JSON"},
        // A key an object names twice, wherever the object stands.
        {R"({ "steps": [], "steps": [] })", "s.json: \"steps\": named twice"},
        {R"({ "steps": [ {}, { "set": { "Demo.In": { "value": 1 }, "Demo.In": { "value": 2 } } } ] })",
         "s.json: step 2: set: \"Demo.In\": named twice"},
        {R"({ "steps": [ { "set": { "Demo.In": { "value": 1, "value": 2 } } } ] })",
         "s.json: step 1: set \"Demo.In\": \"value\": named twice"},
        {R"({ "steps": [ { "command": "cycle", "comment": "", "command": "restart" } ] })",
         "s.json: step 1: \"command\": named twice"},
        {R"({ "selfInfo": { "basePath": "a/", "basePath": "b/" } })",
         "s.json: selfInfo: \"basePath\": named twice"},
        {R"({ "steps": [ 5, { "events": { "inOrder": [ 1, [], { "kind": "Code", "kind": "Start" } ] } } ] })",
         "s.json: step 2: events: inOrder[2]: \"kind\": named twice"},
        {R"({ "files": { "a.txt": { "text": "x", "text": "y" } } })",
         "s.json: files \"a.txt\": \"text\": named twice"},
        {R"({ "a\nb": 1, "a\nb": 2 })", "s.json: \"a\\u000ab\": named twice"},
        // The empty key is named too.
        {R"({ "": 1, "": 2 })", "s.json: \"\": named twice"},
        {R"({ "x": { "": { "": 1, "": 2 } } })", "s.json: x \"\": \"\": named twice"},
        // Steps are a list, also of one step.
        {R"({ "steps": { "set": { "Lines.L1_1": { "value": 1 } } } })",
         "s.json: \"steps\": must be a list of steps: an array, also for one step (\"steps\": "
         "[{ ... }])"},
        {R"({ "steps": "cycle" })", "s.json: \"steps\": must be a list of steps"},
        // Free text is a string, at the top as in a step.
        {R"({ "comment": 5 })", "s.json: \"comment\": must be a string"},
        {R"({ "comment": ["a"] })", "s.json: \"comment\": must be a string"},
        {R"({ "steps": [ { "comment": 5 } ] })", "s.json: step 1: \"comment\": must be a string"},
        // The tastes, spelled exactly.
        {R"({ "taste": "zm1" })",
         "s.json: \"taste\": unknown taste \"zm1\": the tastes are \"Default\" (or \"\"), "
         "\"ZM1\" and \"BM1\""},
        {R"({ "taste": "default" })", "s.json: \"taste\": unknown taste \"default\""},
        {R"({ "taste": "ZM2" })", "s.json: \"taste\": unknown taste \"ZM2\""},
        {R"({ "taste": " BM1" })", "s.json: \"taste\": unknown taste \" BM1\""},
        // The instance index counts from 1.
        {R"({ "instance": 0 })", "s.json: \"instance\": must be a whole number from 1 to 255"},
        {R"({ "instance": 0.0 })", "s.json: \"instance\": must be a whole number from 1 to 255"},
        {R"({ "instance": 256 })", "s.json: \"instance\": must be a whole number from 1 to 255"},
        {R"({ "selfInfo": { "instance": 0 } })",
         "s.json: selfInfo: \"instance\": must be a whole number from 1 to 255"},
        // The trigger codes.
        {R"({ "steps": [ { "command": "trigger", "code": 49 } ] })",
         "s.json: step 1: \"code\": the command \"trigger\" takes the code 40, 48 or 51 "
         "(\"raw\" sends any code)"},
        {R"({ "steps": [ { "command": "trigger", "code": 43 } ] })",
         "step 1: \"code\": the command \"trigger\" takes"},
        {R"({ "steps": [ { "command": "trigger", "code": 0 } ] })",
         "step 1: \"code\": the command \"trigger\" takes"},
        // One content of a file, one payload of a display command.
        {R"({ "files": { "a": { "text": "x", "hex": "00" } } })",
         "s.json: files \"a\": gives the file two contents; give one of \"text\", \"hex\" or "
         "\"from\""},
        {R"({ "files": { "a": { "text": "x", "from": "b" } } })",
         "files \"a\": gives the file two"},
        {R"({ "steps": [ { "write": { "a": { "hex": "00", "from": "b" } } } ] })",
         "step 1: write \"a\": gives the file two contents"},
        {R"({ "steps": [ { "display": [ { "item": 1, "code": 2, "u32": 1, "text": "x" } ] } ] })",
         "s.json: step 1: display[0]: \"text\": and \"u32\" are two payloads; a display command "
         "takes one"},
        // Two names of one file, of one item.
        {R"({ "files": { "a.txt": { "text": "x" }, "./a.txt": { "text": "y" } } })",
         "s.json: files: \"a.txt\": names the same file as \"./a.txt\""},
        {R"({ "files": { "d/a": { "text": "x" }, "d//a": { "text": "y" } } })",
         "s.json: files: \"d/a\": names the same file as \"d//a\""},
        {R"({ "files": { "d/./a": { "text": "x" }, "d/a": { "text": "y" } } })",
         "s.json: files: \"d/a\": names the same file as \"d/./a\""},
        {R"({ "steps": [ { "write": { "a": { "text": "x" }, "./a": { "text": "y" } } } ] })",
         "s.json: step 1: write: \"a\": names the same file as \"./a\""},
        {R"({ "steps": [ { "files": { "a": { "exists": true }, "./a": { "exists": false } } } ] })",
         "s.json: step 1: files: \"a\": names the same file as \"./a\""},
        // A file is a file below the base path, and no file of one object lies in another.
        {R"({ "files": { "a.txt/": { "text": "x" } } })",
         "s.json: files: \"a.txt/\": names a folder, not a file"},
        {R"({ "files": { "d/..": { "text": "x" } } })",
         "s.json: files: \"d/..\": names a folder, not a file"},
        {R"({ "files": { "d/../../a.txt": { "text": "x" } } })",
         "s.json: files: \"d/../../a.txt\": a file must lie below the base path"},
        {R"({ "files": { "d": { "text": "x" }, "d/e": { "text": "y" } } })",
         "s.json: files: \"d/e\": lies in \"d\", which is a file of these as well"},
        {R"({ "files": { "d/e/f": { "text": "x" }, "./d/e": { "text": "y" } } })",
         "s.json: files: \"d/e/f\": lies in \"./d/e\", which is a file of these as well"},
        {R"({ "files": { "d/e": { "text": "x" }, "d": { "text": "y" } } })",
         "s.json: files: \"d/e\": lies in \"d\", which is a file of these as well"},
        {R"({ "steps": [ {}, { "write": { "a.txt/": { "text": "x" } } } ] })",
         "s.json: step 2: write: \"a.txt/\": names a folder, not a file"},
        {R"({ "steps": [ {}, { "write": { "d": { "text": "x" }, "d/e": { "text": "y" } } } ] })",
         "s.json: step 2: write: \"d/e\": lies in \"d\""},
        {R"({ "steps": [ { "files": { "../a.txt": { "exists": true } } } ] })",
         "s.json: step 1: files: \"../a.txt\": a file must lie below the base path"},
        {R"({ "files": { "a/../a.txt": { "text": "x" }, "a.txt": { "text": "y" } } })",
         "s.json: files: \"a/../a.txt\": names the same file as \"a.txt\""},
        // The test program's saved file too; its start text fits the framework's.
        {R"({ "testProgram": { "useTree": true, "savedFile": "../x.txt",
                               "restoredOutput": "Demo.Restored" } })",
         "s.json: testProgram: \"savedFile\": \"../x.txt\": a file must lie below the base path"},
        {R"({ "testProgram": { "useTree": true, "savedFile": "d/../../../escape.txt",
                               "restoredOutput": "Demo.Restored" } })",
         "testProgram: \"savedFile\": \"d/../../../escape.txt\": a file must lie below"},
        {R"({ "testProgram": { "useTree": true, "savedFile": "/tmp/x.txt",
                               "restoredOutput": "Demo.Restored" } })",
         "testProgram: \"savedFile\": \"/tmp/x.txt\": a file must lie below the base path"},
        {R"({ "testProgram": { "useTree": true, "savedFile": "saved/",
                               "restoredOutput": "Demo.Restored" } })",
         "testProgram: \"savedFile\": \"saved/\": names a folder, not a file"},
        {R"({ "testProgram": { "useTree": true, "savedFile": "saved.txt" } })",
         "s.json: testProgram: \"savedFile\": needs \"useTree\" and a \"restoredOutput\" that "
         "the next life reads the saved value into"},
        {R"({ "testProgram": { "savedFile": "saved.txt", "restoredOutput": "Demo.Restored" } })",
         "testProgram: \"savedFile\": needs \"useTree\""},
        {R"({ "testProgram": { "startText": "12345678901234567890123456789012" } })",
         "s.json: testProgram: \"startText\": must be at most 31 bytes, as the start text the "
         "framework takes (32 given)"},
        {R"({ "selfInfo": { "parDir": "../par" } })",
         "s.json: selfInfo: \"parDir\": the parameter folder must lie below the base path"},
        {R"({ "selfInfo": { "parDir": "/etc" } })",
         "selfInfo: \"parDir\": the parameter folder must lie below the base path"},
        {R"({ "steps": [ { "displayState": { "0": { "hidden": true }, "00": { "hidden": false } } } ] })",
         "s.json: step 1: displayState \"00\": names the same item as \"0\""},
        {R"({ "steps": [ { "displayState": { "007": { "hidden": true }, "7": { "hidden": false } } } ] })",
         "s.json: step 1: displayState \"7\": names the same item as \"007\""},
        // A whole number has no fraction but one of zero, and fits.
        {R"({ "answerCode": 22.5 })", "s.json: \"answerCode\": must be a whole number"},
        {R"({ "answerCode": 4294967296.0 })", "s.json: \"answerCode\": must be a whole number"},
        {R"({ "steps": [ { "phase": 3.5 } ] })", "s.json: step 1: \"phase\": must be"},
        {R"({ "runCycleData": [-1.0] })", "\"runCycleData\": must be an array of up to 3 whole"},
        {R"({ "runCycleData": [9007199254740994.0] })",
         "\"runCycleData\": must be an array of up to 3 whole"},
        {R"({ "testProgram": { "failingSlot": -1.5 } })", "testProgram: \"failingSlot\""},
        {R"({ "testProgram": { "failCode": 2147483648.0 } })", "testProgram: \"failCode\""},
    };
    // Every row must be refused with a ScenarioError. The folder /nowhere and the name "s.json"
    // are the same for all rows, so each message can also be checked for its file prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            parseScenario(c.json, "/nowhere", "s.json");
            // Reached only if parsing returned, which counts as a failure of that row.
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // rfind with position 0 can match only at the start. It returns 0 exactly when the
            // message begins with the file name, even where the row's part leaves the file out.
            EXPECT_EQ(message.rfind("s.json", 0), 0u) << "starts with the file: " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
        }
    }
}

// A key named twice deep down: the place keeps its start and its end, of a few hundred bytes,
// and counts the levels left out between them.
TEST(ScenarioTest, TheDeepPlaceOfAKeyNamedTwiceIsCut) {
    // A key named twice inside 200000 nested arrays, and again inside 200 nested objects under
    // "set". The message keeps the first and last levels of the place, a few hundred bytes, and
    // replaces the middle with a count. Of the arrays' short "[0]" levels, 100 remain and 199900
    // are left out. Of the longer names, 45 remain and 155 are left out, with n179 to n199 after
    // the gap.
    const size_t depth = 200000;
    const std::string deep =
        std::string(depth, '[') + R"({ "k": 1, "k": 2 })" + std::string(depth, ']');
    std::string names = R"({ "steps": [ { "set": )";
    // Names n0 to n199, each opening one more object, so the repeated key sits 200 objects deep
    // below the step's set.
    for (int i = 0; i < 200; ++i) {
        names += "{ \"n" + std::to_string(i) + "\": ";
    }
    // 200 braces close the named objects; then the step, the list and the scenario are closed.
    names += R"({ "k": 1, "k": 2 })" + std::string(200, '}') + " } ] }";
    const struct {
        std::string json;
        std::string start;
        std::string left;
        std::string end;
    } cases[] = {
        {deep, "s.json: [0][0][0]", " ... (199900 levels left out) ... [0]",
         "[0][0][0]: \"k\": named twice"},
        {names, "s.json: step 1: set \"n0\" \"n1\" \"n2\"",
         "\" ... (155 levels left out) ... \"n179\"", "\"n198\" \"n199\": \"k\": named twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        try {
            parseScenario(c.json, "/nowhere", "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& error) {
            const std::string message = error.what();
            // Both messages stay under 450 bytes, although the first place written out in full
            // would be 600000 bytes of "[0]".
            EXPECT_LT(message.size(), 450u) << message;
            // The start is matched as a prefix here and the end as a suffix below, so both kept
            // ends of the place are pinned, not just found somewhere.
            EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
            EXPECT_NE(message.find(c.left), std::string::npos) << message;
            // Guards the substr below: a message shorter than the expected end would make its
            // start position wrap around and throw.
            ASSERT_GE(message.size(), c.end.size());
            EXPECT_EQ(message.substr(message.size() - c.end.size()), c.end) << message;
        }
    }
}

// Every token and place a refusal echoes is cut as a name is: a huge number, a long key, a place
// of two long names (all of it, with no "0 levels" left out).
TEST(ScenarioTest, EchoedTokensAndPlacesAreCutAsNamesAre) {
    // Tokens echoed in a refusal are cut after 120 bytes and followed by a count of the bytes left
    // out. 1048576 digits give 120 plus "1048456 more bytes"; the 100073-byte key gives 120 plus
    // 99953; a 200-letter name gives 120 plus 80. The number-overflow and parse-error texts come
    // from the JSON library's exception messages, with their token cut the same way.
    const std::string digits(1048576, '1');
    const std::string word(100073, 'k');
    const std::string letters(200, 'a');
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {R"({ "language": )" + digits + " }",
         "s.json: invalid JSON: [json.exception.out_of_range.406] number overflow parsing \"" +
             std::string(120, '1') + "\"... (1048456 more bytes)"},
        {R"({ "language": ")" + std::string(300, 'e') + "\x1b\" }",
         "s.json: invalid JSON: [json.exception.parse_error.101] parse error at line 1, column "
         "316: syntax error while parsing value - invalid string: control character U+001B (ESC) "
         "must be escaped to \\u001B; last read: \"\\\"" +
             std::string(119, 'e') + "\"... (189 more bytes)"},
        {R"({ ")" + word + R"(": { "k": 1, "k": 2 } })",
         "s.json: \"" + std::string(120, 'k') + "\"... (99953 more bytes): \"k\": named twice"},
        {R"({ ")" + letters + R"(": { ")" + letters + R"(": 1, ")" + letters + R"(": 2 } })",
         "s.json: \"" + std::string(120, 'a') + "\"... (80 more bytes): \"" +
             std::string(120, 'a') + "\"... (80 more bytes): named twice"},
    };
    // Two levels whose escaped names, each within a name's length, make a long place.
    std::string escapes;
    std::string escaped;
    for (int i = 0; i < 40; ++i) {
        escapes += "\\u001b";
        escaped += "\\u001b";
    }
    const std::string escapedPlace = "\"" + escaped + "\"";
    const std::string twoEscapedLevels =
        R"({ ")" + escapes + R"(": { ")" + escapes + R"(": { "k": 1, "k": 2 } } })";
    // The inner catch checks the exact text and then rethrows. EXPECT_THROW thereby also confirms
    // that an exception was thrown at all and that it was a ScenarioError.
    EXPECT_THROW(
        {
            try {
                parseScenario(twoEscapedLevels, "/nowhere", "s.json");
            } catch (const sim::ScenarioError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "s.json: " + escapedPlace + " " + escapedPlace + ": \"k\": named twice");
                throw;
            }
        },
        sim::ScenarioError);
    // Here each message is compared whole, which fixes the cut length, the count of bytes left out
    // and the wording.
    for (const auto& c : cases) {
        // Only the first 80 bytes of the expected text label the trace, since some rows are over a
        // megabyte long.
        SCOPED_TRACE(c.message.substr(0, 80));
        try {
            parseScenario(c.json, "/nowhere", "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // A number the file writes at length is echoed cut where the refusal quotes it.
    const sim::Scenario scenario = parseScenario(
        R"({ "steps": [ { "set": { "A": { "value": 1.)" + std::string(1000, '5') + " } } } ] }",
        "/nowhere", "s.json");
    // "1." followed by 1000 fives is 1002 bytes as written, and the parse itself succeeds.
    // valueText keeps the number's text and cuts it like any echoed token: 120 bytes, then "882
    // more bytes".
    EXPECT_EQ(scenario.steps.at(0).inputs.at(0).valueText,
              "1." + std::string(118, '5') + "... (882 more bytes)");
}

// A file's path is taken as the path it names: ".", ".." and repeated slashes taken out, so that
// a path through a folder that does not exist names the file all the same.
TEST(ScenarioTest, FilePathsAreTakenAsThePathsTheyName) {
    // Paths are normalised by their text alone, whether or not the folders they pass through
    // exist. "a/../a.txt" gives "a.txt", "d/./../s.txt" gives "s.txt", and "e//../c.txt" gives
    // "c.txt". A startText of 31 bytes, the most the bad-input rows allow, is accepted unchanged.
    const sim::Scenario scenario = parseScenario(
        R"({ "files": { "a/../a.txt": { "text": "x" }, "d/../b.txt": { "text": "y" } },
             "testProgram": { "useTree": true, "savedFile": "d/./../s.txt",
                              "restoredOutput": "R", "startText": "1234567890123456789012345678901" },
             "steps": [ { "write": { "e//../c.txt": { "text": "z" } },
                          "files": { "./f/../a.txt": { "exists": true } } } ] })",
        "/nowhere", "s.json");
    // The scenario-level files come out in key order, with their normalised paths.
    ASSERT_EQ(scenario.files.size(), 2u);
    EXPECT_EQ(scenario.files[0].path, "a.txt");
    EXPECT_EQ(scenario.files[1].path, "b.txt");
    EXPECT_EQ(scenario.testProgram.savedFile, "s.txt");
    EXPECT_EQ(scenario.testProgram.startText, "1234567890123456789012345678901");
    EXPECT_EQ(scenario.steps.at(0).write.at(0).path, "c.txt");
    EXPECT_EQ(scenario.steps.at(0).files.at(0).path, "a.txt");
}

// The same key in different objects is no repetition.
TEST(ScenarioTest, AKeyMayStandOnceInEachObject) {
    // "comment" stands at the top and in both steps, and "kind" in two events, each once per
    // object. The duplicate check works per object, not across the file.
    const sim::Scenario scenario = parseScenario(
        R"({ "comment": "", "steps": [ { "comment": "", "command": "cycle" },
             { "comment": "", "command": "cycle", "events": { "inOrder": [ { "kind": "Code" },
               { "kind": "Code" } ] } } ] })",
        "", "s.json");
    EXPECT_EQ(scenario.steps.size(), 2u);
}

// A scenario file whose step names a key twice is refused by the runner before the run: exit
// status 3, one line on stderr, no report.
TEST(ScenarioTest, TheRunnerRefusesAFileWithAKeyNamedTwiceBeforeTheRun) {
    // Writes a scenario on the example's tree in which only the repeated "Demo.In" key in step 2
    // is wrong.
    const TestFolder folder;
    const std::string file = folder.path() + "/twice.json";
    std::ofstream(file) << R"({ "tree": ")" << EXAMPLES_DIR << R"(/test-address-space/tree.json",
        "steps": [ { "command": "cycle" },
                   { "set": { "Demo.In": { "value": 1 }, "Demo.In": { "value": 2 } } } ] })";
    // loadScenario alone already refuses the file. The runner is then checked to turn that refusal
    // into its exit status and its message.
    EXPECT_THROW(sim::loadScenario(file), sim::ScenarioError);
    std::string runner = "scenario_runner";
    std::string argument = file;
    // runnerMain takes writable char pointers as main does. data() of the two strings provides
    // them, and both strings outlive the call.
    char* argv[] = {runner.data(), argument.data()};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // argc 2 covers the program name and the file. Both output streams are captured around the
    // call.
    const int status = sim::runnerMain(2, argv, sim::defaultPrograms());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, sim::kExitBadInput);
    // The refusal's text appears on stderr alone, prefixed with the program name from argv[0] and
    // ended with a newline.
    EXPECT_EQ(errors, "scenario_runner: " + file + ": step 2: set: \"Demo.In\": named twice\n");
    EXPECT_EQ(out, "") << "nothing ran";
}

// A whole number reads the same written with a fraction or an exponent of a whole value, for
// every key that takes one.
TEST(ScenarioTest, WholeNumbersMayBeWrittenWithAFractionOfZero) {
    // Every whole-number key is written here with ".0" or an exponent and must read back as the
    // integer. The runCycleData values mark the range. 2^53 written as a float is taken, while the
    // bad-input rows refuse 9007199254740994.0. 18446744073709551615, written as an integer, fills
    // all eight bytes. failingSlot, failCode and selection take signed values, so their negative
    // values pass.
    const sim::Scenario scenario = parseScenario(
        R"({ "answerCode": 22.0, "instance": 2e0, "language": 1.0, "noTraceUpToLevel": 3.0,
             "selfInfo": { "mode": 4.0, "instance": 3.0 },
             "testProgram": { "failingSlot": -1.0, "failCode": -7.0 },
             "startUp": [3.0, 17, 4e0, 5, 16, 7, 8, 11],
             "runCycleData": [9007199254740992.0, 18446744073709551615],
             "steps": [ { "phase": 4.0 },
                        { "command": "trigger", "code": 4.8e1, "argument": 1.0,
                          "displayState": { "1": { "selection": -1.0 } } } ] })",
        "", "s.json");
    EXPECT_EQ(scenario.answerCode, 22u);
    // instance and language are optionals, set here because the file gives them.
    EXPECT_EQ(scenario.instance, std::optional<uint8_t>(2));
    EXPECT_EQ(scenario.language, std::optional<uint8_t>(1));
    EXPECT_EQ(scenario.noTraceUpToLevel, std::optional<uint32_t>(3));
    EXPECT_EQ(scenario.self.mode, 4u);
    EXPECT_EQ(scenario.self.instance, 3u);
    EXPECT_EQ(scenario.testProgram.failingSlot, -1);
    EXPECT_EQ(scenario.testProgram.failCode, -7);
    EXPECT_EQ(scenario.startUpStates, (std::vector<uint32_t>{3, 17, 4, 5, 16, 7, 8, 11}));
    // 2^53 is 0x0020000000000000, so byte 6 of its little-endian form is 0x20. The second value is
    // 2^64 − 1, eight bytes of 0xff.
    const std::vector<uint8_t> data = {0,    0,    0,    0,    0,    0,    0x20, 0,  // 2^53
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(scenario.runCycleData, data);
    ASSERT_EQ(scenario.steps.size(), 2u);
    EXPECT_EQ(scenario.steps[0].phase.kind, sim::PhaseKind::AfterState);
    EXPECT_EQ(scenario.steps[0].phase.state, 4u);
    ASSERT_TRUE(scenario.steps[1].command.has_value());
    // 4.8e1 reads as 48, one of the codes "trigger" takes.
    EXPECT_EQ(scenario.steps[1].command->code, 48u);
    EXPECT_EQ(scenario.steps[1].command->argument, 1u);
    EXPECT_EQ(scenario.steps[1].displayState.at(0).selection, std::optional<int32_t>(-1));
}

// The tastes a scenario may name, the Default layout's under both its names.
TEST(ScenarioTest, TheTastesAreTakenAsSpelled) {
    // Each accepted taste is kept exactly as written, "" and "Default" both. The bad-input rows
    // refuse any other spelling, including other letter case or leading spaces.
    for (const char* taste : {"", "Default", "ZM1", "BM1"}) {
        EXPECT_EQ(
            parseScenario(R"({ "taste": ")" + std::string(taste) + R"(" })", "", "s.json").taste,
            taste);
    }
}

// A file that is no UTF-8 JSON text, or no file, is named for what it is, before anything of it is
// read as JSON.
TEST(ScenarioTest, AScenarioInUtf16OrAFolderIsNamedForWhatItIs) {
    // Byte strings of "{}", some with a newline or space inside, in wider encodings with and
    // without a byte-order mark; loadScenario must name the encoding. The UTF-32 little-endian
    // mark begins with the same two bytes as the UTF-16 one, so the check must look at four bytes
    // before calling a file UTF-16. Files without a mark are told apart by where their zero bytes
    // fall.
    const TestFolder folder;
    const struct {
        std::string bytes;
        const char* encoding;
    } cases[] = {
        {std::string("\xff\xfe{\0}\0", 6), "UTF-16"},  // little-endian, marked
        {std::string("\xfe\xff\0{\0}", 6), "UTF-16"},  // big-endian, marked
        {std::string("{\0\n\0}\0", 6), "UTF-16"},      // little-endian, unmarked
        {std::string("\0{\0 \0}", 6), "UTF-16"},       // big-endian, unmarked
        {std::string("\xff\xfe\0\0{\0\0\0}\0\0\0", 12), "UTF-32"},
        {std::string("{\0\0\0}\0\0\0", 8), "UTF-32"},
        {std::string("\0\0\0{\0\0\0}", 8), "UTF-32"},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same file in the test's folder.
        const std::string file = folder.pathOf("wide.json");
        // Binary mode writes the zero bytes as given. trunc drops whatever a previous, longer case
        // left in the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            sim::loadScenario(file);
            ADD_FAILURE() << "accepted " << c.encoding;
        } catch (const sim::ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()),
                      file + ": the file is " + c.encoding + ", not UTF-8 (save it as UTF-8)");
        }
        // parseScenario, given the same bytes as text, refuses them too; only the exception type
        // is checked here.
        EXPECT_THROW(parseScenario(c.bytes, "", "s.json"), sim::ScenarioError);
    }
    // UTF-8 text whose first characters are plain is read as it is.
    const std::string plain = folder.pathOf("plain.json");
    // Plain "{}" in the same folder shows that the encoding check does not refuse every file it
    // inspects.
    std::ofstream(plain) << "{}";
    EXPECT_NO_THROW(sim::loadScenario(plain));

    try {
        // A folder given as the scenario is named as a folder rather than refused as unreadable.
        sim::loadScenario(folder.path());
        ADD_FAILURE() << "accepted a folder";
    } catch (const sim::ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  folder.path() + ": names a folder, not a scenario file");
    }
    try {
        // "from": "." resolves to the scenario folder itself. The refusal quotes the joined path
        // through sim::quoted, so the expected text is built the same way.
        parseScenario(R"({ "files": { "a": { "from": "." } } })", folder.path(), "s.json");
        ADD_FAILURE() << "accepted a folder";
    } catch (const sim::ScenarioError& error) {
        // A path is quoted as every name is, cut after its first 120 bytes.
        EXPECT_EQ(std::string(error.what()),
                  "s.json: files \"a\": \"from\": " + sim::quoted(folder.path() + "/.") +
                      " names a folder, not a file");
    }
}

// The steps of a file are read as a stream: steps given as one step, without the list, are
// refused as such before any of its members is read as a step.
TEST(ScenarioTest, AFileWhoseStepsAreNoListIsRefusedAsSuch) {
    // loadScenario reads the steps one by one from the file. An object where the list should be
    // must still get the same refusal the whole-text parser gives, with the file named by its full
    // path.
    const TestFolder folder;
    const std::string file = folder.pathOf("one-step.json");
    std::ofstream(file) << R"({ "steps": { "set": { "Lines.L1_1": { "value": 1 } } } })";
    try {
        sim::loadScenario(file);
        ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  file +
                      ": \"steps\": must be a list of steps: an array, also for one step "
                      "(\"steps\": [{ ... }])");
    }
}

// Each "advance" of 2678400 seconds is accepted on its own, so only their total can be refused.
// count is one more than the whole number of maximal advances that fit in kMaxScenarioSeconds; the
// cast truncates the quotient before one is added.
TEST(ScenarioTest, AdvancesMustFitTheVirtualClockTogether) {
    std::string steps;
    const int count = static_cast<int>(sim::kMaxScenarioSeconds / sim::kMaxAdvanceSeconds) + 1;
    for (int i = 0; i < count; ++i) {
        steps += std::string(i > 0 ? "," : "") + R"({ "advance": 2678400 })";
    }
    try {
        parseScenario(R"({ "steps": [)" + steps + "] }", "", "s.json");
        ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& error) {
        EXPECT_NE(std::string(error.what()).find("more than the virtual clock holds"),
                  std::string::npos)
            << error.what();
    }
}

// A path whose folder does not exist gives a one-line refusal that starts with the path as given.
TEST(ScenarioTest, MissingFileIsNamed) {
    try {
        sim::loadScenario("/nonexistent/scenario.json");
        ADD_FAILURE() << "accepted";
    } catch (const sim::ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "/nonexistent/scenario.json: cannot read the scenario file");
    }
}

// buildSelfInformation lays the settings out in a block of kSelfInfoSize bytes at the kSelfInfo
// offsets. The mode 0x01020304 is stored little-endian, so byte 0 holds 0x04 and byte 3 holds
// 0x01. Language, instance and trace selector take one byte each at their offsets.
TEST(SelfInformationTest, FieldsSitAtTheirOffsetsAndAreCutToTheirFields) {
    sim::SelfInfoSettings settings;
    settings.mode = 0x01020304;
    settings.asName = std::string(40, 'A');
    settings.basePath = "/base/";
    settings.language = 1;
    settings.instance = 2;
    settings.traceSelector = 9;
    const std::vector<uint8_t> bytes = sim::buildSelfInformation(settings);
    ASSERT_EQ(bytes.size(), kSelfInfoSize);
    EXPECT_EQ(bytes[0], 0x04) << "little-endian mode";
    EXPECT_EQ(bytes[3], 0x01);
    // The first 32 bytes at the name's offset hold the name's letters, although the name given has
    // 40.
    EXPECT_EQ(std::string(bytes.begin() + kSelfInfoAsNameOffset,
                          bytes.begin() + kSelfInfoAsNameOffset + 32),
              std::string(32, 'A'));
    // Only the first byte of the base path is checked: "/base/" starts at its own offset.
    EXPECT_EQ(bytes[kSelfInfoBasePathOffset], '/');
    EXPECT_EQ(bytes[kSelfInfoLanguageOffset], 1);
    EXPECT_EQ(bytes[kSelfInfoInstanceOffset], 2);
    EXPECT_EQ(bytes[kSelfInfoTraceSelectorOffset], 9);
}
