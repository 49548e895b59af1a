// The executable's name that leads each refusal is escaped as every echoed text is: a program
// started under a name holding an escape sequence, a newline or a right-to-left mark still
// prints one line that shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "EscapedText.h"
#include "ProgramRun.h"
#include "TestFolder.h"

namespace {

TEST(ExecutableNameTest, TheNameInARefusalIsEscaped) {
    const TestFolder folder;
    const std::string name = "Vesk\x1b[2J\nProg\xe2\x80\xae";
    const std::string link = folder.pathOf(name);
    ASSERT_EQ(::symlink(VESK_PROG, link.c_str()), 0);
    const ProgramRun run = runProgram(link, {"--no-such-option"}, folder, "refused");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.errors.rfind(sim::printable(name) + ": ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << "a raw escape sequence";
    EXPECT_EQ(run.errors.find("\xe2\x80\xae"), std::string::npos) << "a raw right-to-left mark";
}

}  // namespace
