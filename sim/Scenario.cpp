/*
 * Reads a scenario's JSON into a Scenario and its Steps, refusing anything it cannot use through
 * JsonFields::fail or ScenarioError, with the file and place named. loadScenario checks the
 * encoding and duplicate keys, parses every member but "steps", hands them to readScenario, then
 * streams the steps once through StepParser to check and count them; streamSteps replays them
 * later, one step object at a time. parseScenario reads a whole text, steps included, through the
 * same readScenario. Every step goes through a StepReader, which carries the phase rank and the
 * advance total from step to step, so the steps of a scenario must be read in order by one reader.
 */
#include "Scenario.h"

#include "ScenarioSteps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "HostService.h"
#include "HostTree.h"
#include "ScenarioFields.h"
#include "ServiceClient.h"
#include "SysManProtocol.h"
#include "TreeLayouts.h"
#include "WorkFolder.h"
#include "libSysman.h"

namespace sim {
namespace {

using nlohmann::json;

// Upper bounds handed to JsonFields::whole for fields stored as uint32_t or uint8_t, so the casts
// after each read cannot truncate.
constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxU8 = std::numeric_limits<uint8_t>::max();
// The highest state code a phase or a start-up list may name; wholeNumber is bounded by it in
// readStartUp and readPhase.
constexpr uint32_t kHighestState = 18;
// The bound for "noTraceUpToLevel".
constexpr uint64_t kMaxTraceLevel = 15;
// The instance index counts from 1; the framework gives 0 when it has none.
constexpr int64_t kFirstInstance = 1;

// One refusal for a "steps" member that is not an array, worded alike by readSteps and by
// streamSteps when it meets a scalar or an object as the value of "steps".
constexpr const char* kStepsList =
    "must be a list of steps: an array, also for one step (\"steps\": [{ ... }])";

// readCommand looks a step's name up in these pairs; "restart" keeps the code 0 and is told by its
// name (isRestart).
struct CommandName {
    const char* name;
    uint32_t code;
};

// The commands a step names; "trigger" and "raw" take their code from "code".
constexpr CommandName kCommandNames[] = {
    {"connectOffered", kSysManCmdConnectOffered},
    {"connectStarted", kSysManCmdConnectStarted},
    {"connectStartedQuiet", kSysManCmdConnectStartedQuiet},
    {"releaseService", kSysManCmdReleaseService},
    {"state", kSysManCmdState},
    {"shutdown", kSysManCmdShutdown},
    {"run", kSysManCmdRun},
    {"cycle", kSysManCmdTrigger},
    {"flag", kSysManCmdFlagWord},
    {"process", kSysManCmdProcess},
    {"command50", kSysManCmdCommand50},
    {"restart", 0},
    {"trigger", 0},
    {"raw", 0},
};

// A whole number from 0 to `max` when the member is there.
std::optional<uint32_t> optionalWord(const JsonFields& fields, const char* key,
                                     uint64_t max = kMaxU32) {
    // An absent member gives nullopt rather than 0, so callers can tell "not given" from a zero;
    // the default passed to whole is never used.
    if (!fields.has(key)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(fields.whole(key, max, 0));
}

// The folder of a file's path ("" for a bare name).
std::string folderOf(const std::string& path) {
    // Example: "tests/a.json" gives "tests"; "/a.json" gives "" because the slash sits at 0;
    // "a.json" gives "".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// An empty name, an absolute path or an empty folder leave the name as given: "x.bin" in folder
// "t" gives "t/x.bin", while "/x.bin" stays "/x.bin".
std::string resolve(const std::string& folder, const std::string& file) {
    if (file.empty() || file.front() == '/' || folder.empty()) {
        return file;
    }
    return folder + "/" + file;
}

// Up to three whole numbers, each sent as 8 bytes, little-endian.
std::vector<uint8_t> cycleData(const JsonFields& fields, const char* key) {
    const json& values = fields.at(key);
    if (!fields.has(key)) {
        return {};
    }
    // A value that is not an array, or one with more than kMaxCycleDataValues entries, is refused
    // before any byte is built.
    if (!values.is_array() || values.size() > kMaxCycleDataValues) {
        fields.fail(key, "must be an array of up to 3 whole numbers");
    }
    std::vector<uint8_t> bytes;
    for (const json& value : values) {
        // Each word is laid out lowest byte first: 0x0102 gives 02 01 00 00 00 00 00 00, so three
        // values make 24 bytes and an empty array makes none.
        uint64_t word = 0;
        if (!wholeNumber(value, std::numeric_limits<uint64_t>::max(), &word)) {
            fields.fail(key, "must be an array of up to 3 whole numbers from 0 to 2^64-1");
        }
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// A path of the scenario below the base path, as it names it: lexically normal (".", ".." and
// repeated slashes taken out, "d/../a.txt" is "a.txt"); `*problem` says why it is refused ("" when
// it is not): an absolute path, or one that leads out of the base path.
std::string belowBasePath(const std::string& path, std::string* problem) {
    // lexically_normal works on the text alone, without the file system, so links are not
    // followed; "a//b/./c" gives "a/b/c".
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    // An empty path also counts as leaving; a normal form equal to ".." or beginning with "../"
    // climbs above the base, as "d/../../x" normalises to "../x".
    const bool leaves =
        path.empty() || path.front() == '/' || normal == ".." || normal.rfind("../", 0) == 0;
    *problem = leaves ? "must lie below the base path" : "";
    return normal;
}

// A file below the base path, its path lexically normal (belowBasePath); `key` and `path` name it
// in the refusal of a path that leaves the base path or names a folder ("a.txt/").
std::string fileBelowBasePath(const JsonFields& fields, const std::string& key,
                              const std::string& path) {
    std::string problem;
    const std::string normal = belowBasePath(path, &problem);
    // Only a refusal gets the "a file " prefix; an accepted path keeps the empty problem.
    problem = problem.empty() ? problem : "a file " + problem;
    // A trailing slash survives lexically_normal ("a.txt/" stays "a.txt/"), and "." comes from
    // paths such as "./" or "d/..", so both name a folder.
    if (problem.empty() && (normal == "." || normal.back() == '/')) {
        problem = "names a folder, not a file";
    }
    if (!problem.empty()) {
        // When the key is the path itself, as FileNames passes it, the path is not quoted a second
        // time.
        fields.fail(key, (key == path ? "" : sim::quoted(path) + ": ") + problem);
    }
    return normal;
}

// The files of one "files" or "write" object, or of a step's file checks: each path must lie below
// the base path and name a file, and two paths may not name one file ("a.txt" and "./a.txt"); the
// files an object lays out may not lie in one another ("d" and "d/e").
class FileNames {
  public:
    // `files` names the object in messages and must outlive this; `laidOut`: the object writes
    // its files.
    FileNames(const JsonFields& files, bool laidOut) : myFiles(files), myLaidOut(laidOut) {}

    // `path` as the file's lexically normal path, checked.
    std::string add(const std::string& path) {
        // Leaving the base path or naming a folder is refused before the duplicate check, so
        // duplicates are compared in normal form: "a.txt" and "./a.txt" both become "a.txt".
        const std::string normal = fileBelowBasePath(myFiles, path, path);
        // The map keeps the first spelling given, which the refusal of a later duplicate quotes.
        const auto [earlier, added] = myPaths.emplace(normal, path);
        if (!added) {
            myFiles.fail(path, "names the same file as " + sim::quoted(earlier->second));
        }
        // Only objects that write files need the file-in-file check; file checks may name both "d"
        // and "d/e".
        if (myLaidOut) {
            refuseFileInFile(path, normal);
        }
        return normal;
    }

  private:
    // Refuses a file `normal` (given as `path`) in a folder that another path of the object names
    // as a file, or that another path's folder is.
    void refuseFileInFile(const std::string& path, const std::string& normal) {
        // Catches a file added after a deeper path: "d/e" recorded "d" as a folder, so a later "d"
        // is refused.
        const auto folder = myFolders.find(normal);
        if (folder != myFolders.end()) {
            myFiles.fail(path, "is the folder of " + sim::quoted(folder->second) +
                                   ", which cannot be a file as well");
        }
        // Walks each folder prefix of the normal path, "a/b/c.txt" giving "a" and then "a/b"; a
        // prefix that is already a file refuses the path, and each prefix is recorded as a folder
        // for the paths that follow.
        for (size_t slash = normal.find('/'); slash != std::string::npos;
             slash = normal.find('/', slash + 1)) {
            const auto file = myPaths.find(normal.substr(0, slash));
            if (file != myPaths.end()) {
                myFiles.fail(path, "lies in " + sim::quoted(file->second) +
                                       ", which is a file of these as well");
            }
            // emplace keeps the first path that named this folder, which the refusal quotes.
            myFolders.emplace(normal.substr(0, slash), path);
        }
    }

    const JsonFields& myFiles;
    bool myLaidOut;
    std::map<std::string, std::string> myPaths;    // the lexically normal path -> the one given
    std::map<std::string, std::string> myFolders;  // a folder of a file -> the path given
};

SelfInfoSettings readSelfInfo(const JsonFields& fields) {
    // Only these members are allowed; each setting not given keeps the SelfInfoSettings default it
    // is read over.
    fields.allowOnly({"mode", "parPrefix", "parDir", "asName", "basePath", "parText", "language",
                      "instance", "traceSelector"});
    SelfInfoSettings self;
    self.mode = static_cast<uint32_t>(fields.whole("mode", kMaxU32, self.mode));
    self.parPrefix = fields.text("parPrefix", self.parPrefix);
    self.parDir = fields.text("parDir", self.parDir);
    std::string problem;
    // belowBasePath refuses an empty path, so the refusal applies only to a non-empty parDir; the
    // normal form is discarded and parDir is stored as written.
    belowBasePath(self.parDir, &problem);
    if (!self.parDir.empty() && !problem.empty()) {
        fields.fail("parDir", "the parameter folder " + problem);
    }
    self.asName = fields.text("asName", self.asName);
    self.basePath = fields.text("basePath", self.basePath);
    self.parText = fields.text("parText", self.parText);
    self.language = static_cast<uint8_t>(fields.whole("language", kMaxU8, self.language));
    // instance is bounded from kFirstInstance, so the framework's 0 for no index is refused here.
    self.instance =
        static_cast<uint8_t>(fields.signedWhole("instance", kFirstInstance, kMaxU8, self.instance));
    self.traceSelector =
        static_cast<uint8_t>(fields.whole("traceSelector", kMaxU8, self.traceSelector));
    return self;
}

TestAddressSpaceOptions readTestProgram(const JsonFields& fields) {
    fields.allowOnly({"useTree", "input", "output", "failingSlot", "failCode", "startText",
                      "changeCounter", "savedFile", "restoredOutput"});
    TestAddressSpaceOptions options;
    options.useTree = fields.flag("useTree", options.useTree);
    options.input = fields.text("input", options.input);
    options.output = fields.text("output", options.output);
    // failingSlot ranges from -1 to 21, and its default here is -1 whatever
    // TestAddressSpaceOptions starts from.
    options.failingSlot = static_cast<int>(fields.signedWhole("failingSlot", -1, 21, -1));
    options.failCode = static_cast<int32_t>(
        fields.signedWhole("failCode", std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), options.failCode));
    options.startText = fields.text("startText", options.startText);
    // The length is counted in bytes of the UTF-8 text as given.
    if (options.startText.size() > kSysManMaxStartText) {
        fields.fail("startText", "must be at most " + std::to_string(kSysManMaxStartText) +
                                     " bytes, as the start text the framework takes (" +
                                     std::to_string(options.startText.size()) + " given)");
    }
    options.changeCounter = fields.text("changeCounter");
    if (fields.has("savedFile")) {
        // The saved file is kept as its normal path below the base path.
        options.savedFile = fileBelowBasePath(fields, "savedFile", fields.text("savedFile"));
    }
    options.restoredOutput = fields.text("restoredOutput");
    // A saved file is accepted only together with useTree and a non-empty restoredOutput.
    if (fields.has("savedFile") && (!options.useTree || options.restoredOutput.empty())) {
        fields.fail("savedFile",
                    "needs \"useTree\" and a \"restoredOutput\" that the next life reads the "
                    "saved value into");
    }
    return options;
}

std::vector<uint32_t> readStartUp(const JsonFields& fields) {
    const json& states = fields.at("startUp");
    if (!states.is_array()) {
        fields.fail("startUp", "must be an array of state codes");
    }
    std::vector<uint32_t> list;
    for (const json& state : states) {
        uint64_t code = 0;
        // wholeNumber bounds the code by kHighestState; 0, kSysManStateComponentStart,
        // kSysManStateReady and kSysManStateShutdown are refused as well.
        const bool known = wholeNumber(state, kHighestState, &code) &&
                           code != kSysManStateComponentStart && code != 0 &&
                           code != kSysManStateReady && code != kSysManStateShutdown;
        // A repeat is refused with the same words, so [5, 5] fails; the list keeps the order
        // given, which readPhase ranks.
        if (!known || std::find(list.begin(), list.end(), code) != list.end()) {
            fields.fail("startUp",
                        "must list distinct state codes from 2 to 18 other than 12 and 13");
        }
        list.push_back(static_cast<uint32_t>(code));
    }
    // An empty array is refused, while an absent "startUp" is never read here and leaves the
    // states empty.
    if (list.empty()) {
        fields.fail("startUp", "must list at least one state");
    }
    return list;
}

// Where a phase stands in a life: registered, state 0, state 1, the start-up list, run.
Phase readPhase(const JsonFields& fields, const std::vector<uint32_t>& startUp) {
    Phase phase;
    // Ranks order the phases of a life: registered 0, state 0 rank 1, state 1 rank 2, the start-up
    // states from 3 in list order, and run one past the last. With startUp [5, 7], state 5 ranks
    // 3, state 7 ranks 4 and run ranks 5; a missing "phase" means run.
    phase.rank = startUp.size() + 3;
    if (!fields.has("phase")) {
        return phase;
    }
    const json& value = fields.at("phase");
    if (value.is_string() && value.get<std::string>() == "registered") {
        return Phase{PhaseKind::Registered, 0, 0};
    }
    if (value.is_string() && value.get<std::string>() == "run") {
        return phase;
    }
    uint64_t state = 0;
    if (wholeNumber(value, kHighestState, &state)) {
        // States up to kSysManStateComponentStart rank state + 1, just after registered.
        if (state <= kSysManStateComponentStart) {
            return Phase{PhaseKind::AfterState, static_cast<uint32_t>(state), state + 1};
        }
        // Other states rank by their place in the start-up list; a state not in the list falls
        // through to the refusal.
        auto found = std::find(startUp.begin(), startUp.end(), state);
        if (found != startUp.end()) {
            return Phase{PhaseKind::AfterState, static_cast<uint32_t>(state),
                         3 + static_cast<size_t>(found - startUp.begin())};
        }
    }
    // Any other text, number or JSON type ends the reading in this refusal.
    fields.fail("phase",
                "must be \"registered\", \"run\" or a state of the start-up (0, 1, or "
                "one of \"startUp\")");
}

ScenarioCommand readCommand(const JsonFields& fields) {
    ScenarioCommand command;
    command.name = fields.text("command");
    // The name is searched in kCommandNames, and an unknown name is refused before the entry found
    // is used.
    const auto* named =
        std::find_if(std::begin(kCommandNames), std::end(kCommandNames),
                     [&command](const CommandName& entry) { return command.name == entry.name; });
    if (named == std::end(kCommandNames)) {
        fields.fail("command", "unknown command " + sim::quoted(command.name));
    }
    command.code = named->code;
    // For "trigger" and "raw" the table's 0 is replaced by the required "code"; "trigger" takes
    // only the three trigger codes, "raw" any 32-bit code.
    if (command.name == "trigger" || command.name == "raw") {
        if (!fields.has("code")) {
            fields.fail("code", "is needed by the command " + sim::quoted(command.name));
        }
        command.code = static_cast<uint32_t>(fields.whole("code", kMaxU32, 0));
        const bool trigger = command.code == kSysManCmdTrigger ||
                             command.code == kSysManCmdTrigger48 ||
                             command.code == kSysManCmdTrigger51;
        if (command.name == "trigger" && !trigger) {
            fields.fail("code",
                        "the command \"trigger\" takes the code 40, 48 or 51 (\"raw\" "
                        "sends any code)");
        }
    } else if (fields.has("code")) {
        // Every other command takes its code from the table and refuses a "code" member.
        fields.fail("code", "belongs only to the commands \"trigger\" and \"raw\"");
    }
    // A "cycle" command defaults its argument to the cycle sub-code, so without an "argument" it
    // counts as a cycle for isCycle; every other command defaults to 0.
    const uint64_t defaultArgument = command.name == "cycle" ? kSysManTriggerSubCodeCycle : 0;
    command.argument = static_cast<uint32_t>(fields.whole("argument", kMaxU32, defaultArgument));
    command.cycleData = cycleData(fields, "cycleData");
    if (fields.has("service")) {
        // Checked by code, not by name, so "raw" with one of the three connect codes may carry
        // "service" as well.
        if (!command.isService()) {
            fields.fail("service", "belongs only to the service commands 1 to 3");
        }
        const JsonFields service = fields.object("service");
        service.allowOnly({"name", "activityId", "connections"});
        command.service.name = service.text("name");
        command.service.activityId = static_cast<uint32_t>(service.whole("activityId", kMaxU32, 0));
        // connections is bounded by 2 and defaults to 2, so it is 0, 1 or 2.
        command.service.connections = static_cast<uint32_t>(service.whole("connections", 2, 2));
    }
    return command;
}

// The "value" of a setting or an expectation, and in `*form` how the scenario writes it: a double
// as JsonFields::anyDouble reads it, true or false as 1 or 0, NaN for a form no node holds.
double settingValue(const JsonFields& fields, ValueForm* form) {
    const json& value = fields.at("value");
    // Booleans are tested first, so true and false never reach the number path.
    if (value.is_boolean()) {
        *form = ValueForm::Flag;
        return value.get<bool>() ? 1.0 : 0.0;
    }
    double named = 0.0;
    // A string counts as a number only when host::doubleFromName accepts it; anyDouble then reads
    // plain and named numbers alike.
    const bool isDouble =
        value.is_number() ||
        (value.is_string() && host::doubleFromName(value.get_ref<const std::string&>(), &named));
    *form = isDouble ? ValueForm::Number : ValueForm::Other;
    return isDouble ? fields.anyDouble("value") : std::numeric_limits<double>::quiet_NaN();
}

InputSetting readSetting(const JsonFields& fields, const std::string& path) {
    fields.allowOnly({"value", "text", "choice", "status", "inUse", "change"});
    InputSetting input;
    input.path = path;
    if (fields.has("value")) {
        input.value = settingValue(fields, &input.valueForm);
        // valueText keeps the value's JSON text as dump writes it, passed through cutToken;
        // StepReader may replace it with the text collected for this step and path.
        input.valueText = cutToken(fields.at("value").dump());
    }
    if (fields.has("text")) {
        input.text = fields.text("text");
    }
    // choice is 0 or 1 when given and status any 32-bit word; both stay unset when absent.
    input.choice = optionalWord(fields, "choice", 1);
    input.status = optionalWord(fields, "status");
    if (fields.has("inUse")) {
        // inUse stays unset when absent, while change defaults to true.
        input.inUse = fields.flag("inUse", true);
    }
    input.change = fields.flag("change", true);
    return input;
}

DisplayInjection readDisplay(const JsonFields& fields) {
    fields.allowOnly({"item", "code", "u32", "text"});
    if (!fields.has("item") || !fields.has("code")) {
        // The empty key makes the refusal name the display command itself.
        fields.fail("", "needs \"item\" and \"code\"");
    }
    DisplayInjection injection;
    injection.itemId = static_cast<uint32_t>(fields.whole("item", kMaxU32, 0));
    injection.commandCode = static_cast<uint32_t>(fields.whole("code", kMaxU32, 0));
    // At most one payload is taken; with neither, the payload stays empty.
    if (fields.has("u32") && fields.has("text")) {
        fields.fail("text", "and \"u32\" are two payloads; a display command takes one");
    }
    if (fields.has("u32")) {
        injection.payload =
            host::u32Payload(static_cast<uint32_t>(fields.whole("u32", kMaxU32, 0)));
    } else if (fields.has("text")) {
        injection.payload = host::text16Payload(host::treeTextFromUtf8(fields.text("text")));
    }
    // The whole record, header plus payload, must fit in kServiceRecordMax bytes.
    if (kServiceRecordHeader + injection.payload.size() > kServiceRecordMax) {
        fields.fail("text", "makes a display record of " +
                                std::to_string(kServiceRecordHeader + injection.payload.size()) +
                                " bytes; a record holds at most " +
                                std::to_string(kServiceRecordMax));
    }
    return injection;
}

Expectation readExpectation(const JsonFields& fields, const std::string& path) {
    fields.allowOnly({"value", "tolerance", "status", "text", "choice", "inUse"});
    Expectation expectation;
    expectation.path = path;
    if (fields.has("value")) {
        expectation.value = settingValue(fields, &expectation.valueForm);
        expectation.valueText = cutToken(fields.at("value").dump());
    }
    // tolerance is any non-negative double and defaults to 0; it does not count as an expectation
    // in the check below.
    expectation.tolerance =
        fields.number("tolerance", 0.0, std::numeric_limits<double>::max(), 0.0);
    expectation.status = optionalWord(fields, "status");
    if (fields.has("text")) {
        expectation.text = fields.text("text");
    }
    expectation.choice = optionalWord(fields, "choice", 1);
    if (fields.has("inUse")) {
        expectation.inUse = fields.flag("inUse", true);
    }
    // At least one of the five checks must be given.
    if (!expectation.value && !expectation.status && !expectation.text && !expectation.choice &&
        !expectation.inUse) {
        fields.fail("", "expects nothing (give value, status, text, choice or inUse)");
    }
    return expectation;
}

EventPattern readEventPattern(const JsonFields& fields) {
    fields.allowOnly({"kind", "value", "detail", "text"});
    EventPattern pattern;
    // An unknown name is refused; the kind is read by name through eventKindFromName.
    if (!eventKindFromName(fields.text("kind"), &pattern.kind)) {
        fields.fail("kind", "unknown event kind " + sim::quoted(fields.text("kind")));
    }
    pattern.value = optionalWord(fields, "value");
    pattern.detail = optionalWord(fields, "detail");
    if (fields.has("text")) {
        pattern.text = fields.text("text");
    }
    return pattern;
}

// An item id written as an object key: decimal digits, 0 to 2^32-1.
uint32_t itemIdOf(const JsonFields& fields, const std::string& key) {
    // At most ten digits are accepted before stoull runs, so it cannot overflow (9999999999 fits
    // in 64 bits), and the 2^32-1 bound is then checked. "00" and "0" both give 0, which
    // readDisplayState refuses as one item.
    const bool digits =
        !key.empty() && key.size() <= 10 &&
        std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoull(key) > kMaxU32) {
        fields.fail("", "is not an item id (0 to 2^32-1)");
    }
    return static_cast<uint32_t>(std::stoull(key));
}

std::vector<std::u16string> textList(const JsonFields& fields, const char* key) {
    const json& list = fields.at(key);
    // Every element must be a string before any is converted.
    if (!list.is_array() ||
        !std::all_of(list.begin(), list.end(), [](const json& text) { return text.is_string(); })) {
        fields.fail(key, "must be an array of texts");
    }
    std::vector<std::u16string> texts;
    for (const json& text : list) {
        // Each entry is converted from UTF-8 by host::treeTextFromUtf8.
        texts.push_back(host::treeTextFromUtf8(text.get<std::string>()));
    }
    return texts;
}

DisplayItemExpectation readDisplayItem(const JsonFields& fields, const std::string& key) {
    fields.allowOnly({"bind", "text", "languageKey", "key", "list", "entries", "selection",
                      "hidden", "enabled"});
    DisplayItemExpectation expectation;
    // The object key, not a member, gives the item id.
    expectation.itemId = itemIdOf(fields, key);
    if (fields.has("bind")) {
        expectation.boundParameter = fields.text("bind");
    }
    if (fields.has("text")) {
        expectation.text = host::treeTextFromUtf8(fields.text("text"));
    }
    if (fields.has("languageKey")) {
        expectation.languageTextKey = fields.text("languageKey");
    }
    if (fields.has("key")) {
        expectation.textKey = fields.text("key");
    }
    if (fields.has("list")) {
        expectation.isList = fields.flag("list", false);
    }
    if (fields.has("entries")) {
        expectation.entries = textList(fields, "entries");
    }
    if (fields.has("selection")) {
        // selection ranges from -1 to the int32_t maximum.
        expectation.selection = static_cast<int32_t>(
            fields.signedWhole("selection", -1, std::numeric_limits<int32_t>::max(), 0));
    }
    if (fields.has("hidden")) {
        expectation.hidden = fields.flag("hidden", false);
    }
    if (fields.has("enabled")) {
        expectation.enabled = fields.flag("enabled", false);
    }
    // An item object with none of these members checks nothing and is refused.
    if (!fields.has("bind") && !fields.has("text") && !fields.has("languageKey") &&
        !fields.has("key") && !fields.has("list") && !fields.has("entries") &&
        !fields.has("selection") && !fields.has("hidden") && !fields.has("enabled")) {
        fields.fail("",
                    "checks nothing (give bind, text, languageKey, key, list, entries, "
                    "selection, hidden or enabled)");
    }
    return expectation;
}

DisplayPattern readDisplayPattern(const JsonFields& fields) {
    fields.allowOnly({"item", "code", "payload"});
    DisplayPattern pattern;
    pattern.item = optionalWord(fields, "item");
    pattern.code = optionalWord(fields, "code");
    if (fields.has("payload")) {
        // The payload is read as hex bytes; item and code stay unset when absent.
        pattern.payload = fields.hexBytes("payload");
    }
    return pattern;
}

template <typename Pattern, typename ReadPattern>
SequenceExpectation<Pattern> readSequence(const JsonFields& step, const char* key,
                                          ReadPattern readPattern) {
    SequenceExpectation<Pattern> expectation;
    // An absent member leaves both lists empty.
    if (!step.has(key)) {
        return expectation;
    }
    const JsonFields fields = step.object(key);
    fields.allowOnly({"inOrder", "absent"});
    for (const char* list : {"inOrder", "absent"}) {
        if (!fields.has(list)) {
            continue;
        }
        if (!fields.at(list).is_array()) {
            fields.fail(list, "must be an array of patterns");
        }
        // The list to fill is picked by the member's name.
        std::vector<Pattern>& patterns =
            std::string(list) == "inOrder" ? expectation.inOrder : expectation.absent;
        size_t index = 0;
        for (const json& pattern : fields.at(list)) {
            // Each pattern is read with its own place, ending in ": inOrder[0]" and so on, for its
            // refusals.
            patterns.push_back(readPattern(
                JsonFields(pattern, fields.file(),
                           fields.place() + ": " + list + "[" + std::to_string(index++) + "]")));
        }
    }
    return expectation;
}

std::vector<FileContent> readFileContents(const JsonFields& owner, const char* key,
                                          const std::string& folder) {
    std::vector<FileContent> contents;
    if (!owner.has(key)) {
        return contents;
    }
    const JsonFields files = owner.object(key);
    // laidOut is true: these objects write their files, so "d" and "d/e" cannot both appear.
    FileNames names(files, true);
    for (const auto& [path, spec] : owner.at(key).items()) {
        // Each file's place is the object's place followed by its quoted path.
        const JsonFields fields(spec, owner.file(), files.place() + " " + sim::quoted(path));
        fields.allowOnly({"text", "hex", "from"});
        // names.add checks the path before its content is read and returns the normal path that is
        // stored.
        FileContent content{names.add(path), {}};
        // Summing the bools counts the content members given; more than one is refused.
        if (fields.has("text") + fields.has("hex") + fields.has("from") > 1) {
            fields.fail("",
                        "gives the file two contents; give one of \"text\", \"hex\" or "
                        "\"from\"");
        }
        if (fields.has("text")) {
            const std::string text = fields.text("text");
            content.bytes.assign(text.begin(), text.end());
        } else if (fields.has("hex")) {
            content.bytes = fields.hexBytes("hex");
        } else if (fields.has("from")) {
            // A "from" source is resolved against the scenario's folder, not the base path, and
            // belowBasePath does not check it.
            const std::string source = resolve(folder, fields.text("from"));
            if (isFolder(source)) {
                fields.fail("from", sim::quoted(source) + " names a folder, not a file");
            }
            // The source bytes are read now, while the scenario loads.
            if (!readFileBytes(source, &content.bytes)) {
                fields.fail("from", "cannot read " + sim::quoted(source));
            }
        } else {
            fields.fail("", "needs \"text\", \"hex\" or \"from\"");
        }
        contents.push_back(std::move(content));
    }
    return contents;
}

std::vector<FileCheck> readFileChecks(const JsonFields& step) {
    std::vector<FileCheck> checks;
    if (!step.has("files")) {
        return checks;
    }
    const JsonFields files = step.object("files");
    // laidOut is false: checks may name a file and a path inside it.
    FileNames names(files, false);
    for (const auto& [path, spec] : step.at("files").items()) {
        const JsonFields fields(spec, step.file(), files.place() + " " + sim::quoted(path));
        fields.allowOnly({"exists", "size", "offset", "bytes"});
        FileCheck check;
        check.path = names.add(path);
        if (fields.has("exists")) {
            check.exists = fields.flag("exists", true);
        }
        if (fields.has("size")) {
            // size, when given, runs from 0 to the int64_t maximum; absent leaves it unset.
            check.size = fields.whole("size", std::numeric_limits<int64_t>::max(), 0);
        }
        // offset defaults to 0 and is accepted only together with "bytes".
        check.offset = fields.whole("offset", std::numeric_limits<int64_t>::max(), 0);
        if (fields.has("bytes")) {
            check.bytes = fields.hexBytes("bytes");
        } else if (fields.has("offset")) {
            fields.fail("offset", "goes with \"bytes\"");
        }
        // exists, size or bytes must be given; an offset alone was refused above.
        if (!check.exists && !check.size && !check.bytes) {
            fields.fail("", "checks nothing (give exists, size or bytes)");
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

template <typename Item, typename ReadItem>
std::vector<Item> readNamedObjects(const JsonFields& step, const char* key, ReadItem readItem) {
    std::vector<Item> items;
    if (!step.has(key)) {
        return items;
    }
    const JsonFields named = step.object(key);
    // Each member's key goes to readItem as its path or item key, and its place is the object's
    // place plus the quoted key; for nlohmann::json the members come in sorted key order.
    for (const auto& [path, spec] : step.at(key).items()) {
        items.push_back(
            readItem(JsonFields(spec, step.file(), named.place() + " " + sim::quoted(path)), path));
    }
    return items;
}

class StepReader {
  public:
    // scenario must outlive the reader; its startUpStates and writtenNumbers are read for every
    // step.
    StepReader(const Scenario& scenario, const std::string& folder)
        : myScenario(scenario), myFolder(folder) {}

    Step read(const json& object, size_t number) {
        // Refusals in this step are placed as "step N", N counting from 1.
        const JsonFields fields(object, myScenario.file, "step " + std::to_string(number));
        fields.allowOnly({"comment", "phase", "write", "set", "displayContext", "display",
                          "advance", "command", "code", "argument", "cycleData", "service",
                          "freshTree", "expect", "events", "displaySent", "displayState", "files"});
        Step step;
        step.number = number;
        step.comment = fields.text("comment");
        // startUpStates must be read before the steps, since the phases of start-up states rank by
        // it.
        step.phase = readPhase(fields, myScenario.startUpStates);
        step.write = readFileContents(fields, "write", myFolder);
        step.inputs = readNamedObjects<InputSetting>(fields, "set", readSetting);
        for (InputSetting& input : step.inputs) {
            // For a set value, the text recorded for this step number and path in writtenNumbers,
            // when there is one, replaces the dumped JSON text.
            const auto written = myScenario.writtenNumbers.find({number, input.path});
            if (input.value && written != myScenario.writtenNumbers.end()) {
                input.valueText = written->second;
            }
        }
        readDisplayContext(fields, step);
        step.display = readDisplays(fields);
        // Each advance runs from 0 to kMaxAdvanceSeconds, and the running total over every step
        // this reader has read must stay within kMaxScenarioSeconds.
        step.advanceSeconds = fields.number("advance", 0.0, kMaxAdvanceSeconds, 0.0);
        myTotalSeconds += step.advanceSeconds;
        if (myTotalSeconds > kMaxScenarioSeconds) {
            fields.fail("advance", "the advances add up to more than the virtual clock holds");
        }
        if (fields.has("command")) {
            step.command = readCommand(fields);
        } else {
            // Without a command its companion members are refused, freshTree included, so the
            // check below meets only steps that have a command.
            for (const char* key : {"code", "argument", "cycleData", "service", "freshTree"}) {
                if (fields.has(key)) {
                    fields.fail(key, "belongs to a \"command\"");
                }
            }
        }
        step.freshTree = fields.flag("freshTree", false);
        // freshTree is accepted only on a restart.
        if (fields.has("freshTree") && !step.command->isRestart()) {
            fields.fail("freshTree", "belongs to a \"restart\"");
        }
        step.expectations = readNamedObjects<Expectation>(fields, "expect", readExpectation);
        step.events = readSequence<EventPattern>(fields, "events", readEventPattern);
        step.displaySent = readSequence<DisplayPattern>(fields, "displaySent", readDisplayPattern);
        step.displayState = readDisplayState(fields);
        step.files = readFileChecks(fields);
        // Order is checked last, once the step's command and checks are known.
        checkOrder(fields, step);
        return step;
    }

  private:
    // A text, or null for no context.
    static void readDisplayContext(const JsonFields& fields, Step& step) {
        if (!fields.has("displayContext")) {
            return;
        }
        const json& context = fields.at("displayContext");
        if (!context.is_string() && !context.is_null()) {
            fields.fail("displayContext", "must be a text or null (no context)");
        }
        // setsDisplayContext tells that the step sets the context at all; null sets none, leaving
        // displayContext at its default.
        step.setsDisplayContext = true;
        if (context.is_string()) {
            step.displayContext = context.get<std::string>();
        }
    }

    // The item checks; two keys may not name one item ("0" and "00").
    static std::vector<DisplayItemExpectation> readDisplayState(const JsonFields& fields) {
        // Item id to the first key that named it, quoted in the refusal of a duplicate.
        std::map<uint32_t, std::string> keys;  // the item -> its key
        return readNamedObjects<DisplayItemExpectation>(
            fields, "displayState", [&keys](const JsonFields& item, const std::string& key) {
                DisplayItemExpectation expectation = readDisplayItem(item, key);
                const auto [earlier, added] = keys.emplace(expectation.itemId, key);
                if (!added) {
                    item.fail("", "names the same item as " + sim::quoted(earlier->second));
                }
                return expectation;
            });
    }

    static std::vector<DisplayInjection> readDisplays(const JsonFields& fields) {
        std::vector<DisplayInjection> displays;
        if (!fields.has("display")) {
            return displays;
        }
        if (!fields.at("display").is_array()) {
            fields.fail("display", "must be an array of display commands");
        }
        size_t index = 0;
        for (const json& display : fields.at("display")) {
            // Each display command gets a place ending in ": display[i]".
            displays.push_back(readDisplay(
                JsonFields(display, fields.file(),
                           fields.place() + ": display[" + std::to_string(index++) + "]")));
        }
        return displays;
    }

    // Phases go forward within a life; a restart (in the run phase) begins the next life.
    void checkOrder(const JsonFields& fields, const Step& step) {
        // A phase ranked below the previous step's is refused; equal ranks are allowed, so several
        // steps can share a phase.
        if (step.phase.rank < myRank) {
            fields.fail("phase", "comes before the phase of an earlier step of the same life");
        }
        myRank = step.phase.rank;
        if (step.command && step.command->isRestart()) {
            // A restart must stand in the run phase and may carry no expectations, sent displays
            // or display states.
            if (step.phase.kind != PhaseKind::Run) {
                fields.fail("command", "a restart belongs to the run phase");
            }
            if (!step.expectations.empty() || !step.displaySent.empty() ||
                !step.displayState.empty()) {
                fields.fail("command", "a restart step checks only events and files");
            }
            // Rank 0 lets the next step begin the new life at any phase, "registered" included.
            myRank = 0;
        }
    }

    const Scenario& myScenario;
    std::string myFolder;
    size_t myRank = 0;
    double myTotalSeconds = 0.0;
};

void readSteps(const JsonFields& root, Scenario& scenario, const std::string& folder) {
    // No "steps" member leaves the steps empty and stepCount untouched, which is what loadScenario
    // meets after taking the steps out to stream them.
    if (!root.has("steps")) {
        return;
    }
    if (!root.at("steps").is_array()) {
        root.fail("steps", kStepsList);
    }
    StepReader reader(scenario, folder);
    for (const json& step : root.at("steps")) {
        // Steps are numbered from 1 in array order.
        scenario.steps.push_back(reader.read(step, scenario.steps.size() + 1));
    }
    scenario.stepCount = scenario.steps.size();
}

std::vector<std::string> readOutputs(const JsonFields& root) {
    std::vector<std::string> outputs;
    const json& list = root.at("outputs");
    if (!root.has("outputs")) {
        return outputs;
    }
    // outputs must be an array of strings; each is kept as given.
    if (!list.is_array() ||
        !std::all_of(list.begin(), list.end(), [](const json& path) { return path.is_string(); })) {
        root.fail("outputs", "must be an array of parameter names");
    }
    for (const json& path : list) {
        outputs.push_back(path.get<std::string>());
    }
    return outputs;
}

Scenario readScenario(const json& document, const std::string& folder, const std::string& file,
                      WrittenNumbers writtenNumbers) {
    Scenario scenario;
    scenario.file = file;
    scenario.writtenNumbers = std::move(writtenNumbers);
    // The root's place is empty, so its refusals name only the file and the key.
    const JsonFields root(document, file, "");
    root.allowOnly({"comment", "program", "selfInfo", "taste", "language", "instance", "tree",
                    "dictionary", "answerCode", "testProgram", "startUp", "runCycleData", "outputs",
                    "files", "keepFiles", "steps", "shutdown", "noTraceUpToLevel"});
    // Read only to refuse a comment that is not a string.
    root.text("comment");  // free text: a string
    scenario.program = root.text("program", scenario.program);
    if (root.has("selfInfo")) {
        scenario.self = readSelfInfo(root.object("selfInfo"));
        // basePath must be relative: it is resolved against the scenario's folder, or "." when the
        // scenario has none, so "work" gives "./work" or "t/work".
        if (!scenario.self.basePath.empty() && scenario.self.basePath.front() == '/') {
            root.object("selfInfo").fail("basePath", "must be relative to the scenario's folder");
        }
    }
    if (root.has("selfInfo") && root.object("selfInfo").has("basePath")) {
        scenario.baseFolder = resolve(folder.empty() ? "." : folder, scenario.self.basePath);
    }
    scenario.answerCode =
        static_cast<uint32_t>(root.whole("answerCode", kMaxU32, scenario.answerCode));
    scenario.taste = root.text("taste");
    // taste is read whether or not it is given and checked against isKnownTaste.
    if (!isKnownTaste(scenario.taste)) {
        root.fail("taste", "unknown taste " + sim::quoted(scenario.taste) + ": the tastes are " +
                               knownTastes());
    }
    // language and instance are set only when given, instance again bounded from kFirstInstance.
    if (root.has("language")) {
        scenario.language = static_cast<uint8_t>(root.whole("language", kMaxU8, 0));
    }
    if (root.has("instance")) {
        scenario.instance =
            static_cast<uint8_t>(root.signedWhole("instance", kFirstInstance, kMaxU8, 0));
    }
    // tree and dictionary are resolved against the scenario's folder like "from" sources.
    scenario.treeFile = resolve(folder, root.text("tree"));
    scenario.dictionaryFile = resolve(folder, root.text("dictionary"));
    if (root.has("testProgram")) {
        scenario.testProgram = readTestProgram(root.object("testProgram"));
    }
    if (root.has("startUp")) {
        scenario.startUpStates = readStartUp(root);
    }
    scenario.runCycleData = cycleData(root, "runCycleData");
    scenario.outputs = readOutputs(root);
    scenario.files = readFileContents(root, "files", folder);
    scenario.keepFiles = root.flag("keepFiles", false);
    // keepFiles needs the base folder that a basePath gives.
    if (scenario.keepFiles && scenario.baseFolder.empty()) {
        root.fail("keepFiles", "needs a \"basePath\" in \"selfInfo\" to work in");
    }
    // Steps are read after startUp, whose states their phases rank by.
    readSteps(root, scenario, folder);
    // shutdown defaults to true.
    scenario.shutdown = root.flag("shutdown", true);
    if (root.has("noTraceUpToLevel")) {
        scenario.noTraceUpToLevel =
            static_cast<uint32_t>(root.whole("noTraceUpToLevel", kMaxTraceLevel, 0));
    }
    return scenario;
}

// Refuses a JSON text in UTF-16 or UTF-32, told by its byte order mark or, without one, by the
// zero bytes among its first four (a JSON text begins with two ASCII characters): `start` holds
// at least those four bytes when the text has them.
void refuseWideText(const std::string& start, const std::string& file) {
    // Indexes are taken only when head holds four bytes, so a shorter start is never read past its
    // end.
    const auto zero = [&start](size_t index) { return start[index] == '\0'; };
    const std::string head = start.substr(0, 4);
    const char* encoding = nullptr;
    // The UTF-32 marks are tested before the UTF-16 ones, since the little-endian UTF-32 mark
    // begins with the little-endian UTF-16 mark.
    if (head == std::string("\xff\xfe\0\0", 4) || head == std::string("\0\0\xfe\xff", 4)) {
        encoding = "UTF-32";
    } else if (head.rfind("\xff\xfe", 0) == 0 || head.rfind("\xfe\xff", 0) == 0) {
        encoding = "UTF-16";
    } else if (head.size() == 4 && zero(1) && zero(2) && zero(0) != zero(3)) {
        encoding = "UTF-32";
    } else if (head.size() == 4 && zero(0) == zero(2) && zero(1) == zero(3) && zero(0) != zero(1)) {
        encoding = "UTF-16";
    }
    if (encoding != nullptr) {
        throw ScenarioError(file + ": the file is " + encoding + ", not UTF-8 (save it as UTF-8)");
    }
}

}  // namespace

// The phase as a scenario writes it: the names quoted for registered and run, the bare state
// number otherwise.
std::string phaseName(const Phase& phase) {
    switch (phase.kind) {
        case PhaseKind::Registered:
            return "\"registered\"";
        case PhaseKind::AfterState:
            return std::to_string(phase.state);
        case PhaseKind::Run:
            break;
    }
    return "\"run\"";
}

// A process command is a cycle, and so is each of the three trigger codes whose argument, masked
// by kSysManTriggerSubCodeMask, is the cycle sub-code; the "cycle" command meets this through its
// default argument.
bool ScenarioCommand::isCycle() const {
    const bool trigger =
        code == kSysManCmdTrigger || code == kSysManCmdTrigger48 || code == kSysManCmdTrigger51;
    return code == kSysManCmdProcess ||
           (trigger && (argument & kSysManTriggerSubCodeMask) == kSysManTriggerSubCodeCycle);
}

// The three connect commands, the only ones that may carry "service".
bool ScenarioCommand::isService() const {
    return code == kSysManCmdConnectOffered || code == kSysManCmdConnectStarted ||
           code == kSysManCmdConnectStartedQuiet;
}

// A restart has the code 0 in kCommandNames, so it is told by its name.
bool ScenarioCommand::isRestart() const {
    return name == "restart";
}

Scenario parseScenario(const std::string& text, const std::string& folder,
                       const std::string& file) {
    // Encoding first, then duplicate keys, which also collects the numbers' texts, then the parse;
    // here the whole text, steps included, is read into one document.
    refuseWideText(text, file);
    WrittenNumbers written = refuseDuplicateKeys(text, file);
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        // Parse errors become a ScenarioError worded by jsonReaderError.
        throw ScenarioError(jsonReaderError(file, error));
    }
    return readScenario(document, folder, file, std::move(written));
}

struct StepParser::Reader {
    // Holds the StepReader whose rank and advance total carry from one parsed step to the next.
    Reader(const Scenario& scenario, const std::string& folder) : reader(scenario, folder) {}
    StepReader reader;
};

// Steps resolve their "from" sources against the folder of stepsFile.
StepParser::StepParser(const Scenario& scenario)
    : myReader(std::make_unique<Reader>(scenario, folderOf(scenario.stepsFile))) {}

StepParser::~StepParser() = default;

Step StepParser::parse(const json& object) {
    // Steps are numbered from 1 in the order parse is called.
    return myReader->reader.read(object, ++myCount);
}

void streamSteps(const Scenario& scenario,
                 const std::function<void(const Step&, const json&)>& visit) {
    // stepsFile is opened afresh on each call, so the steps can be streamed more than once.
    std::ifstream file(scenario.stepsFile);
    if (!file) {
        throw ScenarioError(scenario.file + ": cannot read the scenario file");
    }
    // A new parser for each stream, so numbering, ranks and the advance total begin again at the
    // first step.
    StepParser parser(scenario);
    bool inSteps = false;
    const json::parser_callback_t pick = [&](int depth, json::parse_event_t event, json& parsed) {
        // Keys of the root arrive at depth 1; returning false for any key but "steps" drops that
        // member from the parse result.
        if (depth == 1 && event == json::parse_event_t::key) {
            inSteps = parsed == "steps";
            return inSteps;  // the other members are skipped
        }
        // A scalar or an object standing directly as the value of "steps" is refused with the same
        // words as readSteps.
        const bool stepsValue = inSteps && depth == 1 && event == json::parse_event_t::value;
        const bool stepsObject =
            inSteps && depth == 1 && event == json::parse_event_t::object_start;
        if (stepsValue || stepsObject) {
            JsonFields(json::object(), scenario.file, "").fail("steps", kStepsList);
        }
        // An element of the steps array is complete at depth 2 when a scalar value, an object or
        // an array ends; it is then parsed and visited, and dropped.
        const bool element = event == json::parse_event_t::value ||
                             event == json::parse_event_t::object_end ||
                             event == json::parse_event_t::array_end;
        if (inSteps && depth == 2 && element) {
            visit(parser.parse(parsed), parsed);
            return false;  // done with: not kept in the document
        }
        return true;
    };
    try {
        // The parse drives the callback to the end of the file; its result is not used.
        const json rest = json::parse(file, pick);  // the root without its members
        static_cast<void>(rest);
    } catch (const json::exception& error) {
        throw ScenarioError(jsonReaderError(scenario.file, error));
    }
}

Scenario loadScenario(const std::string& path) {
    // A folder is refused by name, with its own message, before any open is tried.
    if (isFolder(path)) {
        throw ScenarioError(path + ": names a folder, not a scenario file");
    }
    std::ifstream file(path);
    if (!file) {
        throw ScenarioError(path + ": cannot read the scenario file");
    }
    std::string start(4, '\0');
    // At most four bytes are read; a shorter file leaves a shorter start, which refuseWideText
    // allows for.
    start.resize(static_cast<size_t>(file.read(start.data(), 4).gcount()));
    refuseWideText(start, path);
    // clear resets the end-of-file and fail flags a short read sets, so seekg can rewind to the
    // start.
    file.clear();
    file.seekg(0);
    WrittenNumbers written = refuseDuplicateKeys(file, path);
    // The duplicate scan read to the end, so the flags are cleared again before rewinding.
    file.clear();
    file.seekg(0);
    // The members but the steps first, then the steps one at a time: the document is never
    // held whole.
    const json::parser_callback_t skipSteps = [](int depth, json::parse_event_t event,
                                                 json& parsed) {
        // Drops only the root's "steps" member; every other member is kept in document.
        return !(depth == 1 && event == json::parse_event_t::key && parsed == "steps");
    };
    json document;
    try {
        document = json::parse(file, skipSteps);
    } catch (const json::exception& error) {
        throw ScenarioError(jsonReaderError(path, error));
    }
    // readScenario sees no steps here, so readSteps leaves them empty and stepCount as it was.
    Scenario scenario = readScenario(document, folderOf(path), path, std::move(written));
    scenario.stepsFile = path;
    // One pass over the steps checks each of them now and counts them into stepCount; the steps
    // themselves are not kept.
    streamSteps(scenario, [&scenario](const Step&, const json&) { ++scenario.stepCount; });
    return scenario;
}

}  // namespace sim
