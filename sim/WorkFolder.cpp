/*
 * Sets up the folder a run works in, plus a separate temporary scratch folder. With keep, the base
 * folder itself is used, created if needed, and is never removed. Otherwise a fresh temporary
 * folder receives a copy of the base folder and is removed at destruction, as the scratch folder
 * always is. A constructor failure removes what it already made before throwing ScenarioError.
 */
#include "WorkFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScenarioFields.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string makeTemporaryFolder(const std::string& scenarioFile) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        withSlash(root != nullptr && *root != '\0' ? root : "/tmp") + "scenario-XXXXXX";
    // mkdtemp fills in the XXXXXX of `pattern` in place, so the returned string names the folder
    // it created. An empty TMPDIR counts as unset.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw ScenarioError(scenarioFile + ": cannot make a temporary work folder");
    }
    return pattern;
}

// Why `path` names no folder: "", or what the system said when it is not only missing ("File name
// too long").
std::string whyNoFolder(const std::string& path) {
    std::error_code error;
    // The status itself is discarded; only its error is wanted.
    static_cast<void>(fs::status(path, error));
    return error && error != std::errc::no_such_file_or_directory ? " (" + error.message() + ")"
                                                                  : "";
}

}  // namespace

// Reads the whole file and replaces `bytes`; false only when the file cannot be opened, so an
// empty file yields no bytes and true.
bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    bytes->assign(text.begin(), text.end());
    return true;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isReadable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

WorkFolder::WorkFolder(const std::string& baseFolder, bool keep, const std::string& scenarioFile)
    : myScenarioFile(scenarioFile), myTemporary(!keep) {
    std::string problem;
    if (keep) {
        std::error_code error;
        // The error is ignored here; isFolder below decides, so an already existing folder also
        // passes.
        fs::create_directories(baseFolder, error);
        myPath = withSlash(baseFolder);
        problem =
            isFolder(myPath) ? "" : "cannot make " + sim::quoted(myPath) + whyNoFolder(myPath);
    } else {
        myPath = withSlash(makeTemporaryFolder(scenarioFile));
        // An empty base folder leaves the temporary folder empty.
        if (!baseFolder.empty()) {
            problem = isFolder(baseFolder)
                          ? copyBaseFolder(baseFolder)
                          : "no folder " + sim::quoted(baseFolder) +
                                " (relative to the scenario's folder)" + whyNoFolder(baseFolder);
        }
    }
    if (!problem.empty()) {
        // myScratch is still empty here, so only a temporary work folder is removed.
        removeTemporary();
        throw ScenarioError(scenarioFile + ": \"basePath\": " + problem);
    }
    // The scratch folder is made last; if that fails, the work folder made above is removed first.
    try {
        myScratch = withSlash(makeTemporaryFolder(scenarioFile));
    } catch (const ScenarioError&) {
        removeTemporary();
        throw;
    }
}

void WorkFolder::removeTemporary() const {
    std::error_code ignored;
    if (myTemporary) {
        fs::remove_all(myPath, ignored);
    }
    if (!myScratch.empty()) {
        fs::remove_all(myScratch, ignored);
    }
}

std::string WorkFolder::copyBaseFolder(const std::string& baseFolder) const {
    std::error_code error;
    const std::string source = withSlash(fs::weakly_canonical(baseFolder, error).string());
    // Refuses when the temporary folder lies inside the base folder, since the recursive copy
    // would copy into itself. For example, base "/tmp" gives "/tmp/", a prefix of
    // "/tmp/scenario-abc/". The trailing slash keeps "/tmp/sc/" from matching that path. If
    // canonicalising fails, the check is skipped.
    if (!error && withSlash(fs::weakly_canonical(myPath, error).string()).rfind(source, 0) == 0) {
        return "the base folder " + sim::quoted(baseFolder) +
               " holds the temporary folders; give the program a folder of its own";
    }
    // An empty result means the copy succeeded.
    fs::copy(baseFolder, myPath, fs::copy_options::recursive, error);
    return error ? "cannot copy " + sim::quoted(baseFolder) + ": " + error.message() : "";
}

WorkFolder::~WorkFolder() {
    removeTemporary();
}

void WorkFolder::layOut(const std::vector<FileContent>& files, const std::string& place) const {
    for (const FileContent& content : files) {
        const fs::path path = pathOf(content.path);
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(content.bytes.data()),
                   static_cast<std::streamsize>(content.bytes.size()));
        // Checked after the write, so a folder that could not be made, a failed open and a failed
        // write all end here.
        if (!file) {
            throw ScenarioError(myScenarioFile + ": " + place + ": " + sim::quoted(content.path) +
                                ": cannot write the file");
        }
    }
}

}  // namespace sim
