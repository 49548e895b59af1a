// The echo of texts through a program's own binary: a run of Calorant-Prog whose checks fail on
// names holding characters that look alike, act on the terminal or end a quoted text prints
// FAILED lines that tell each name apart, each name whole however long; the CSV text column
// holds whole texts too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EscapedText.h"
#include "ProgramRun.h"
#include "Scenario.h"
#include "ScenarioReport.h"
#include "ScenarioRunner.h"
#include "TestFolder.h"

namespace {

TEST(EchoedTextsEndToEndTest, FailedLinesOfCalorantProgTellAlikeNamesApart) {
    const struct {
        std::string name;
        std::string echoed;
    } names[] = {
        {"a\\nb", "\"a\\\\nb\""},   // a backslash and an n
        {"a\nb", "\"a\\u000ab\""},  // a newline
        {"a\xe2\x80\xae"
         "b",
         "\"a\\u202eb\""},  // a right-to-left override
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c",
         "\"a\\u2028b\\u2029c\""},             // line, paragraph separators
        {"say \"hi\"", "\"say \\\"hi\\\"\""},  // quotes
        {std::string(300, 'n') + "\n", '"' + std::string(300, 'n') + "\\u000a\""},  // whole
    };
    nlohmann::json set = nlohmann::json::object();
    nlohmann::json expect = nlohmann::json::object();
    std::string failedLines;
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string path = "PP.PP_" + std::to_string(i + 1) + ".Name";
        set[path] = {{"text", names[i].name}};
        expect[path] = {{"text", "zzz"}};
        failedLines +=
            "FAILED step 1 " + path + " text \"zzz\", got text " + names[i].echoed + "\n";
    }
    const nlohmann::json scenario = {
        {"program", "Calorant-Prog"},
        {"selfInfo",
         {{"mode", 3},
          {"asName", "CalorantAS"},
          {"parPrefix", "Calorant"},
          {"parDir", "par"},
          {"basePath", "base/"},
          {"parText", "Calorant parameters"},
          {"traceSelector", 0}}},
        {"taste", "Default"},
        {"tree", std::string(REPOSITORY_DIR) + "/gascalc/model/CalorantDefault.json"},
        {"noTraceUpToLevel", 3},
        {"steps", nlohmann::json::array({{{"set", set}, {"expect", expect}}})}};
    const TestFolder folder;
    // The program's base folder, apart from the temporary folder its run is given.
    std::filesystem::create_directory(folder.pathOf("base"));
    const std::string scenarioFile = folder.path() + "/names.json";
    std::ofstream(scenarioFile) << scenario.dump();

    const ProgramRun run = runProgram(CALORANT_PROG, {scenarioFile}, folder, "names");
    EXPECT_EQ(run.status, 1) << "an expectation failed";
    EXPECT_EQ(folder.temporariesLeft(), 0u) << "the run removed its work and scratch folders";
    const std::string& report = run.out;
    std::string failed;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        failed += line.rfind("FAILED ", 0) == 0 ? line + "\n" : "";
    }
    EXPECT_EQ(failed, failedLines) << report;
    for (const char* raw : {"\r", "\x1b", "\xe2\x80\xae", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
        EXPECT_EQ(report.find(raw), std::string::npos) << "a raw control in the report";
    }
}

// The CSV text column holds the whole text, escaped, as a quoted field; the aligned report cuts
// the same text.
TEST(EchoedTextsEndToEndTest, TheCsvTextColumnHoldsTheWholeEscapedText) {
    const std::string text = std::string(500, 'x') + "\n\"";
    sim::RunResult result;
    result.events = {sim::Event{sim::EventKind::TaskFault, 1.0, 0, 0, text, 1, 1.0, 2}};
    const sim::Scenario scenario = sim::parseScenario("{}", "", "s.json");
    std::ostringstream csv;
    sim::printRunResult(scenario, result, csv, true);
    EXPECT_NE(csv.str().find("\n2,1.000000,TaskFault,0,0,\"" + std::string(500, 'x') +
                             "\\u000a\\\"\"\"\n"),
              std::string::npos)
        << csv.str();
    std::ostringstream aligned;
    sim::printRunResult(scenario, result, aligned, false);
    EXPECT_NE(aligned.str().find("TaskFault          0           0       " + std::string(400, 'x') +
                                 "... (102 more bytes)\n"),
              std::string::npos)
        << aligned.str();
}

// Vesk-Prog refuses a command line in one line on stderr, led by its name, each argument
// escaped and quoted: nothing of it reaches the terminal raw.
TEST(EchoedTextsEndToEndTest, VeskProgRefusesACommandLineInOneEscapedLine) {
    const std::string scenario = std::string(REPOSITORY_DIR) + "/examples/vesk/scenario.json";
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{scenario, "x\x1b[31mRED"},
         "Vesk-Prog: \"x\\u001b[31mRED\": unexpected argument (see --help)\n"},
        {{scenario, "--bo\ngus"}, "Vesk-Prog: \"--bo\\u000agus\": unknown option (see --help)\n"},
        {{scenario, "--trace-level", "9\x1b[2J"},
         "Vesk-Prog: --trace-level \"9\\u001b[2J\": must be a whole number from 0 to 15 (see "
         "--help)\n"},
        {{scenario, "--trace-level", "16"},
         "Vesk-Prog: --trace-level \"16\": must be a whole number from 0 to 15 (see --help)\n"},
        {{scenario, "--trace-level"}, "Vesk-Prog: --trace-level: needs a value (see --help)\n"},
        {{scenario, "--csv", "--trace", "a", "--trace", "b"},
         "Vesk-Prog: --trace: given more than once (see --help)\n"},
        {{scenario, "--program", "test"},
         "Vesk-Prog: " + scenario +
             ": --program \"test\" (chosen instead of the file's \"program\" \"Vesk-Prog\"): "
             "unknown program (known: Vesk-Prog)\n"},
    };
    const TestFolder folder;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun refused =
            runProgram(VESK_PROG, c.arguments, folder, "run" + std::to_string(++run));
        expectRefused(refused, c.line);
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// A setting Vesk-Prog's tree cannot take is refused with its value as the file writes it,
// whatever number the JSON reader makes of it.
TEST(EchoedTextsEndToEndTest, VeskProgEchoesARefusedValueAsTheFileWritesIt) {
    const TestFolder folder;
    int run = 0;
    for (const std::string written : {"18446744073709551616", "2.50e0", "-0.0", "-0", "1"}) {
        SCOPED_TRACE(written);
        const std::string name = folder.path() + "/run" + std::to_string(++run);
        std::ofstream(name + ".json")
            << R"({ "program": "Vesk-Prog", "selfInfo": { "asName": "VeskAS", "instance": 1 },
                    "instance": 1, "tree": ")"
            << REPOSITORY_DIR << R"(/examples/vesk/tree.json",
                    "steps": [ { "command": "cycle" },
                               { "set": { "3.Name": { "value": )"
            << written << " } } } ] }";
        const ProgramRun refused =
            runProgram(VESK_PROG, {name + ".json"}, folder, "run" + std::to_string(run));
        expectRefused(refused,
                      "Vesk-Prog: " + name +
                          ".json: step 2: set \"3.Name\": the parameter cannot take this setting "
                          "(\"value\": " +
                          written +
                          "): it is a text node, which takes \"text\", \"status\" and \"inUse\"\n");
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// A name holding an invisible character is echoed with it escaped, and the name it reads as is
// offered.
TEST(EchoedTextsEndToEndTest, VeskProgOffersTheNameAnInvisibleCharacterHides) {
    const TestFolder folder;
    const std::string name = folder.path() + "/invisible";
    std::ofstream(name + ".json") << R"({ "program": "Vesk-Prog",
        "selfInfo": { "asName": "VeskAS", "instance": 1 }, "instance": 1, "tree": ")"
                                  << REPOSITORY_DIR << R"(/examples/vesk/tree.json",
        "steps": [ { "set": { "3.Lines.Line\u200d_1.Name": { "text": "x" } } } ] })";
    const ProgramRun refused = runProgram(VESK_PROG, {name + ".json"}, folder, "invisible");
    expectRefused(refused,
                  "Vesk-Prog: " + name +
                      ".json: step 1: set \"3.Lines.Line\\u200d_1.Name\": no such parameter in the "
                      "tree; did you mean 3.Lines.Line_1.Name?\n");
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// The invisible characters outside the format characters (default-ignorable code points) are
// escaped too, and the name they hide is offered.
TEST(EchoedTextsEndToEndTest, VeskProgEscapesDefaultIgnorableCharacters) {
    const TestFolder folder;
    const struct {
        const char* written;  // in the file, as JSON
        const char* echoed;
    } cases[] = {{"\\u034f", "\\u034f"},
                 {"\\u3164", "\\u3164"},
                 {"\\ufe0f", "\\ufe0f"},
                 {"\\udb40\\udc00", "\\udb40\\udc00"}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string name = folder.path() + "/ignorable" + std::to_string(++run);
        std::ofstream(name + ".json") << R"({ "program": "Vesk-Prog",
            "selfInfo": { "asName": "VeskAS" }, "tree": ")"
                                      << REPOSITORY_DIR << R"(/examples/vesk/tree.json",
            "steps": [ { "set": { "Sulfur.UWL)"
                                      << c.written << R"(_H2S": { "value": 1 } } } ] })";
        const ProgramRun refused =
            runProgram(VESK_PROG, {name + ".json"}, folder, "ignorable" + std::to_string(run));
        expectRefused(refused, "Vesk-Prog: " + name + ".json: step 1: set \"Sulfur.UWL" + c.echoed +
                                   "_H2S\": no such parameter in the tree; did you mean "
                                   "Sulfur.UWL_H2S?\n");
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// The line of a fatal stop on stderr echoes the address space's name from the scenario escaped,
// as the report does: on one line, acting on no terminal.
TEST(EchoedTextsEndToEndTest, VeskProgWritesTheFatalStopLineEscaped) {
    const TestFolder folder;
    const std::string name = folder.path() + "/stop";
    std::ofstream(name + ".json") << R"({ "program": "Vesk-Prog", "answerCode": 1,
        "selfInfo": { "asName": "V\u001b[2J\n\u202e\"\\\u034f" }, "tree": ")"
                                  << REPOSITORY_DIR
                                  << R"(/examples/vesk/tree.json", "steps": [] })";
    const ProgramRun stopped = runProgram(VESK_PROG, {name + ".json"}, folder, "stop");
    EXPECT_EQ(stopped.status, 2);
    const std::string asName = "\\\"V\\u001b[2J\\u000a\\u202e\\\"\\\\\\u034f\\\"";
    EXPECT_EQ(stopped.errors, "FATAL STOP: address space " + asName +
                                  " stopped with code 1 (UnknownError) in phase " + asName +
                                  ": V\\u001b[2J\\u000a\\u202e\\\"\\\\\\u034f\n");
    EXPECT_NE(stopped.out.find("FatalStop          1           0       FATAL STOP: address space " +
                               asName),
              std::string::npos)
        << stopped.out;
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

// A tree or a dictionary that cannot be read is named quoted, escaped and cut.
TEST(EchoedTextsEndToEndTest, VeskProgNamesAFileItCannotReadQuoted) {
    const TestFolder folder;
    const std::string missing = folder.path() + "/no\x1b" + std::string(200, 'n') + ".json";
    const struct {
        const char* key;
        std::string scenario;
    } cases[] = {
        {"tree", R"({ "program": "Vesk-Prog", "tree": "no\u001b)" + std::string(200, 'n') +
                     R"(.json", "steps": [] })"},
        {"dictionary", R"({ "program": "Vesk-Prog", "tree": ")" + std::string(REPOSITORY_DIR) +
                           R"(/examples/vesk/tree.json", "dictionary": "no\u001b)" +
                           std::string(200, 'n') + R"(.json", "steps": [] })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string name = folder.path() + "/" + c.key;
        std::ofstream(name + ".json") << c.scenario;
        const ProgramRun refused = runProgram(VESK_PROG, {name + ".json"}, folder, c.key);
        expectRefused(refused, "Vesk-Prog: " + name + ".json: \"" + c.key + "\": cannot read " +
                                   sim::quoted(missing) + "\n");
        EXPECT_NE(refused.errors.find("... ("), std::string::npos) << "cut: " << refused.errors;
    }
    EXPECT_EQ(folder.temporariesLeft(), 0u);
}

}  // namespace
