// The health monitor in scenario runs: the example reports the checksums of its files and of the
// running program's code after the triggers, and a pass ends, in its virtual time, whatever kind
// of path "files.txt" lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "HealthChecksums.h"
#include "HostTrace.h"
#include "ScenarioRunner.h"
#include "ScratchFolder.h"
#include "SysHSmonTrace.h"
#include "Tarvo.h"

namespace fs = std::filesystem;
using namespace healthtest;

namespace {

const std::string kExampleDir = std::string(EXAMPLES_DIR) + "/health-monitor/";

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    EXPECT_FALSE(contents.str().empty()) << path;
    return contents.str();
}

// The checksum of the running program's code range, as the monitor makes it every pass.
uint32_t codeChecksum() {
    const void* codeStart = nullptr;
    const void* codeEnd = nullptr;
    EXPECT_EQ(Tarvo_GetCodeRange(&codeStart, &codeEnd), Success);
    const size_t codeLength =
        static_cast<const uint8_t*>(codeEnd) - static_cast<const uint8_t*>(codeStart) + 4;
    return checksumOfBytes(codeStart, codeLength);
}

// (time, 'D' directory or 'T' total, value) of each report the system manager received.
using Report = std::tuple<double, char, uint32_t>;
std::vector<Report> reportsOf(const sim::RunResult& result) {
    std::vector<Report> reports;
    for (const sim::Event& event : result.events) {
        if (event.kind == sim::EventKind::DirChecksum) {
            reports.emplace_back(event.time, 'D', event.value);
        } else if (event.kind == sim::EventKind::Checksum) {
            reports.emplace_back(event.time, 'T', event.value);
        }
    }
    return reports;
}

// The directory checksum of the example's parameter folder: par/calibration.txt alone (Demo.par
// is the program's own, archive/ a folder).
uint32_t exampleDirChecksum() {
    return dirChecksumOf({{"calibration.txt", contentsOf(kExampleDir + "par/calibration.txt")}});
}

// Makes the program's base folder "work" in `scenarioFolder` with copies of the example's par/
// and listed/; returns its path.
fs::path makeWorkFolder(const ScratchFolder& scenarioFolder) {
    const fs::path folder = fs::path(scenarioFolder.path()) / "work";
    fs::create_directories(folder);
    fs::copy(kExampleDir + "par", folder / "par", fs::copy_options::recursive);
    fs::copy(kExampleDir + "listed", folder / "listed", fs::copy_options::recursive);
    return folder;
}

// Runs the test program in mode 4 on the base folder "work" in `scenarioFolder` with `steps`
// (a JSON array), tracing down to level 7 (the file points of the list).
sim::RunResult runInWorkFolder(const ScratchFolder& scenarioFolder, const std::string& steps) {
    const sim::Scenario scenario = sim::parseScenario(
        R"({ "program": "test", "keepFiles": true,
             "selfInfo": { "mode": 4, "asName": "HealthAS", "parPrefix": "Demo",
                           "parDir": "par", "basePath": "work" },
             "steps": )" +
            steps + " }",
        scenarioFolder.path());
    sim::RunSettings settings;
    settings.traceLevel = 7;
    return sim::runScenario(scenario, settings);
}

}  // namespace

TEST(HealthScenarioTest, ExampleReportsItsChecksumsAfterTheTriggers) {
    sim::Scenario scenario = sim::loadScenario(kExampleDir + "scenario.json");
    const sim::RunResult result = sim::runScenario(scenario);
    ASSERT_TRUE(result.completed) << result.failure;
    EXPECT_EQ(result.exitCode(), 0);

    const uint32_t dirSum = exampleDirChecksum();
    // Mode 4: the total covers the list checksum and the code checksum.
    const uint32_t listSum =
        checksumOfSums({checksumOfText(contentsOf(kExampleDir + "listed/recipe.txt")),
                        checksumOfText(contentsOf(kExampleDir + "listed/limits.txt"))});
    const uint32_t total = checksumOfSums({listSum, codeChecksum()});
    EXPECT_EQ(reportsOf(result),
              (std::vector<Report>{{10.0, 'D', dirSum}, {10.0, 'T', total}, {40.0, 'T', total}}));
}

// A parameter directory that is missing, empty, or holds only what the checksum leaves out (the
// program's own parameter files, sub-folders) has the directory checksum 0, reported as always.
TEST(HealthScenarioTest, AMissingOrEmptyParameterFolderHasTheDirectoryChecksumZero) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& par) { fs::create_directories(par); }},
        {"only the program's own file and a folder",
         [](const fs::path& par) {
             fs::create_directories(par / "archive");
             std::ofstream(par / "Demo.par") << "own";
             std::ofstream(par / "archive" / "old.txt") << "old";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scenarioFolder;
        const fs::path folder = fs::path(scenarioFolder.path()) / "work";
        fs::create_directories(folder);
        c.make(folder / "par");
        const sim::RunResult result = runInWorkFolder(scenarioFolder, R"([
            { "advance": 10.0, "command": "cycle",
              "events": { "inOrder": [ { "kind": "DirChecksum", "value": 0 },
                                       { "kind": "Checksum" } ] } } ])");
        EXPECT_EQ(result.exitCode(), 0) << result.failure;
        ASSERT_EQ(reportsOf(result).size(), 2u);
        EXPECT_EQ(reportsOf(result)[0], (Report{10.0, 'D', 0u}));
    }
}

// A folder made at run time from the example's: its parameter directory also holds a FIFO, a
// link to a device and a link loop, and "files.txt" lists a recipe, the path under test, then
// the limits. The monitor's passes must end at 10 s and 40 s of virtual time with the checksums
// and traces of that path kind; a path it opened for reading would stop the run instead.
TEST(HealthScenarioTest, PassEndsInItsVirtualTimeWhateverKindOfPathIsListed) {
    const RealTimeLimit limit(120);
    struct PathKind {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool regular;
    };
    const PathKind kinds[] = {
        {"regular file", [](const fs::path& p) { std::ofstream(p) << "listed contents"; }, true},
        {"missing", [](const fs::path&) {}, false},
        {"directory", [](const fs::path& p) { fs::create_directories(p); }, false},
        {"FIFO", makeFifo, false},
        {"link to a device", makeDeviceLink, false},
        {"link loop", makeLinkLoop, false},
    };
    const std::string recipe = contentsOf(kExampleDir + "listed/recipe.txt");
    const std::string limits = contentsOf(kExampleDir + "listed/limits.txt");
    const uint32_t dirSum = exampleDirChecksum();
    const uint32_t code = codeChecksum();
    for (const PathKind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const ScratchFolder scenarioFolder;
        const fs::path folder = makeWorkFolder(scenarioFolder);
        const std::string base = folder.string() + "/";
        makeFifo(folder / "par" / "pipe");
        makeDeviceLink(folder / "par" / "zero");
        makeLinkLoop(folder / "par" / "loop");
        kind.make(folder / "listed" / "entry");
        std::ofstream(folder / "files.txt")
            << "+listed/recipe.txt\n+listed/entry\n+listed/limits.txt\n";
        host::TraceCapture capture;
        const sim::RunResult result =
            runInWorkFolder(scenarioFolder, R"([ { "advance": 10.0, "command": "cycle" },
                                                 { "advance": 30.0, "command": "cycle" } ])");
        ASSERT_TRUE(result.completed) << result.failure;

        // A refused path stops the list: its checksum keeps the initial value.
        const uint32_t listSum =
            kind.regular
                ? checksumOfSums({checksumOfText(recipe), checksumOfText("listed contents"),
                                  checksumOfText(limits)})
                : 0u;
        const uint32_t total = checksumOfSums({listSum, code});
        EXPECT_EQ(
            reportsOf(result),
            (std::vector<Report>{{10.0, 'D', dirSum}, {10.0, 'T', total}, {40.0, 'T', total}}));
        std::vector<std::string> listed;
        for (const host::TraceRecord& record : capture.withId(hsmon::kTraceListedFile)) {
            listed.push_back(record.textArg(1));
        }
        const std::vector<host::TraceRecord> failed = capture.withId(hsmon::kTraceListedFileFailed);
        if (kind.regular) {
            EXPECT_EQ(listed,
                      (std::vector<std::string>{base + "listed/recipe.txt", base + "listed/entry",
                                                base + "listed/limits.txt"}));
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(capture.contains(hsmon::kTraceListChecksum));
        } else {
            EXPECT_EQ(listed, std::vector<std::string>{base + "listed/recipe.txt"});
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].textArg(0), "Demo");
            EXPECT_EQ(failed[0].textArg(1), base + "listed/entry");
            EXPECT_FALSE(capture.contains(hsmon::kTraceListChecksum));
        }
        EXPECT_FALSE(capture.contains(hsmon::kTraceDirFileFailed));
    }
}

namespace {

// Runs the test program in `mode` on the example's folder with one cycle command after each
// advance of `advances` (seconds of virtual time).
sim::RunResult runCyclesAfter(const std::vector<double>& advances, uint32_t mode = 3) {
    std::string steps;
    for (const double advance : advances) {
        steps += std::string(steps.empty() ? "" : ", ") + R"({ "advance": )" +
                 std::to_string(advance) + R"(, "command": "cycle" })";
    }
    const sim::Scenario scenario = sim::parseScenario(
        R"({ "program": "test", "selfInfo": { "mode": )" + std::to_string(mode) +
            R"(, "asName": "HealthAS", "parPrefix": "Demo", "parDir": "par", "basePath": "./" },
                 "steps": [ )" +
            steps + " ] }",
        kExampleDir);
    return sim::runScenario(scenario);
}

}  // namespace

// The passes end 10 s after RUN and every 30 s after that; each cycle trigger reports the last
// pass ended since the trigger before, once, however many passes that was.
TEST(HealthScenarioTest, SeveralPassesBetweenTwoTriggersGiveOneReport) {
    const uint32_t dirSum = exampleDirChecksum();
    const uint32_t code = codeChecksum();
    // Triggers at 9 s (no pass yet), 10 s (pass 1), 39 s (none since), 40 s (pass 2), 130 s
    // (passes 3 to 5), 130 s again (none since).
    const sim::RunResult result = runCyclesAfter({9.0, 1.0, 29.0, 1.0, 90.0, 0.0});
    ASSERT_TRUE(result.completed) << result.failure;
    EXPECT_EQ(reportsOf(result),
              (std::vector<Report>{
                  {10.0, 'D', dirSum}, {10.0, 'T', code}, {40.0, 'T', code}, {130.0, 'T', code}}));
}

// The directory checksum goes out with the report of pass 1 alone: a first trigger after the
// second pass has ended reports the total only, and the directory checksum never.
TEST(HealthScenarioTest, DirectoryChecksumGoesOutOnlyWithTheFirstPassReport) {
    const uint32_t dirSum = exampleDirChecksum();
    const uint32_t code = codeChecksum();
    struct Case {
        double firstTrigger;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {10.0, {{10.0, 'D', dirSum}, {10.0, 'T', code}, {100.0, 'T', code}}},
        {39.0, {{39.0, 'D', dirSum}, {39.0, 'T', code}, {100.0, 'T', code}}},
        {40.0, {{40.0, 'T', code}, {100.0, 'T', code}}},
        {95.0, {{95.0, 'T', code}, {100.0, 'T', code}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.firstTrigger);
        const sim::RunResult result =
            runCyclesAfter({each.firstTrigger, 100.0 - each.firstTrigger});
        ASSERT_TRUE(result.completed) << result.failure;
        EXPECT_EQ(reportsOf(result), each.reports);
    }
}

namespace {

// Makes the regular file `relative` below `folder` (with its folders), holding `contents`.
void makeFile(const fs::path& folder, const std::string& relative, const std::string& contents) {
    const fs::path path = folder / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

// A relative path of exactly `length` bytes (at least 16), in folders of at most 200 bytes.
std::string relativePathOfLength(size_t length) {
    std::string path = "deep/";
    while (length - path.size() > 200) {
        path += std::string(199, 'd') + "/";
    }
    return path + std::string(length - path.size(), 'f');
}

}  // namespace

// What a line of "files.txt" names: the table gives the list's text (with BASE for the base
// path and LONG255 / LONG256 for listed paths that make the whole path 255 or 256 bytes long,
// both files present) and the contents of the files the pass checksums, or "stop" when the list
// ends at a refused entry: then nothing of it counts, no event tells of it (the pass reports
// its total as always) and only the trace says which entry.
TEST(HealthScenarioTest, ListedFilesFollowTheRulesOfTheListLines) {
    const RealTimeLimit limit(120);
    const std::string recipe = contentsOf(kExampleDir + "listed/recipe.txt");
    const std::string limits = contentsOf(kExampleDir + "listed/limits.txt");
    const std::string longFile = "at the longest path";
    struct Case {
        const char* what;
        std::string list;
        bool stops;
        std::vector<std::string> counted;
    };
    const std::vector<Case> cases = {
        {"a line with +", "+listed/recipe.txt\n", false, {recipe}},
        {"lines without + at their start",
         "listed/recipe.txt\n +listed/recipe.txt\n#+listed/recipe.txt\n+listed/limits.txt\n",
         false,
         {limits}},
        {"trailing blanks, tabs and CR cut", "+listed/limits.txt \t \r\n", false, {limits}},
        {"+ alone, or followed by blanks only", "+\n+   \n+listed/recipe.txt", false, {recipe}},
        {"a blank inside the name stays", "+listed/recipe.txt x\n+listed/limits.txt\n", true, {}},
        {"a file listed twice counts twice",
         "+listed/recipe.txt\n+listed/recipe.txt\n",
         false,
         {recipe, recipe}},
        {"an absolute path is appended to the base path",
         "+BASElisted/recipe.txt\n+listed/limits.txt\n",
         true,
         {}},
        {"a missing file ends the list",
         "+listed/recipe.txt\n+listed/none.txt\n+listed/limits.txt\n",
         true,
         {}},
        {"a folder ends the list", "+listed/recipe.txt\n+listed\n+listed/limits.txt\n", true, {}},
        {"a FIFO ends the list",
         "+listed/recipe.txt\n+listed/pipe\n+listed/limits.txt\n",
         true,
         {}},
        {"a path of 255 bytes is read",
         "+LONG255\n+listed/limits.txt\n",
         false,
         {longFile, limits}},
        {"a path of 256 bytes is never found", "+listed/recipe.txt\n+LONG256\n", true, {}},
    };
    const uint32_t dirSum = exampleDirChecksum();
    const uint32_t code = codeChecksum();
    size_t goodRunEvents = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const ScratchFolder scenarioFolder;
        const fs::path folder = makeWorkFolder(scenarioFolder);
        const std::string base = folder.string() + "/";
        makeFifo(folder / "listed" / "pipe");
        const std::string long255 = relativePathOfLength(255 - base.size());
        const std::string long256 = relativePathOfLength(256 - base.size());
        makeFile(folder, long255, longFile);
        makeFile(folder, long256, longFile);
        std::string list = each.list;
        for (const auto& [mark, text] : {std::pair<std::string, std::string>{"BASE", base},
                                         {"LONG255", long255},
                                         {"LONG256", long256}}) {
            const size_t at = list.find(mark);
            if (at != std::string::npos) {
                list.replace(at, mark.size(), text);
            }
        }
        std::ofstream(folder / "files.txt") << list;
        host::TraceCapture capture;
        const sim::RunResult result =
            runInWorkFolder(scenarioFolder, R"([ { "advance": 10.0, "command": "cycle" } ])");
        ASSERT_TRUE(result.completed) << result.failure;

        std::vector<uint32_t> sums;
        for (const std::string& contents : each.counted) {
            sums.push_back(checksumOfText(contents));
        }
        const uint32_t listSum = each.stops ? 0u : checksumOfSums(sums);
        EXPECT_EQ(reportsOf(result),
                  (std::vector<Report>{{10.0, 'D', dirSum},
                                       {10.0, 'T', checksumOfSums({listSum, code})}}));
        EXPECT_EQ(capture.contains(hsmon::kTraceListChecksum), !each.stops);
        EXPECT_EQ(capture.contains(hsmon::kTraceListedFileFailed) ||
                      capture.contains(hsmon::kTraceListedPathTooLong),
                  each.stops);
        if (!each.stops) {
            EXPECT_EQ(capture.withId(hsmon::kTraceListedFile).size(), each.counted.size());
            goodRunEvents = result.events.size();
        } else if (goodRunEvents != 0) {
            EXPECT_EQ(result.events.size(), goodRunEvents);  // no event of its own
        }
    }
}
