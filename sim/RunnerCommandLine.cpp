#include "RunnerCommandLine.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <map>

#include "DescriptorBuffer.h"
#include "OutputLost.h"
#include "ScenarioFields.h"
#include "ScenarioRunner.h"
#include "StopSignals.h"

namespace sim {

namespace {

// The executable's name for messages: the last component of argv[0], escaped for a line.
std::string executableName(int argc, char** argv) {
    const std::string path = argc > 0 && argv[0] != nullptr ? argv[0] : "scenario_runner";
    const size_t slash = path.find_last_of('/');
    return printable(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Loads and runs the scenario of `file` as runAndPrint does, the report on stdout, with SIGINT,
// SIGTERM and SIGHUP caught from the start of the scenario's check on: a run they stop removes
// its folders, prints one line on stderr naming the signal and the step, and the process ends by
// that signal (a second one ends it at once). A report or trace log that can no longer be
// written stops the run too: the process ends by SIGPIPE when its reader quit (unless SIGPIPE
// was ignored when it started), else with one line on stderr and kExitStopped. The exit status.
int runStoppable(const std::string& file, RunSettings settings, bool csv, bool handshake,
                 const std::string& executable) {
    int signal = 0;
    std::string stop;
    int code = kExitStopped;
    {
        const StopSignals signals;
        settings.stopSignal = &signals.noted();
        DescriptorBuffer stdoutBuffer(STDOUT_FILENO);
        std::ostream out(&stdoutBuffer);
        try {
            const Scenario scenario = loadScenario(file);
            try {
                const bool ran = signals.noted().load() == 0;  // else: a signal in the check
                if (ran) {
                    code = runAndPrint(scenario, settings, out, csv, handshake);
                }
                signal = signals.noted().load();
                if (signal != 0) {
                    stop = RunStopped(signal, scenario.file,
                                      ran ? "at the end" : "before the first step")
                               .what();
                }
            } catch (const RunStopped& stopped) {
                signal = stopped.signal();
                stop = stopped.what();
            } catch (const OutputLost& lost) {
                if (lost.error() == EPIPE && !signals.pipeIgnoredAtStart()) {
                    StopSignals::endBy(SIGPIPE);  // the reader quit: as though never caught
                }
                std::cerr << executable << ": " << printable(scenario.file + ": " + lost.what())
                          << std::endl;
                return kExitStopped;
            }
        } catch (const std::exception&) {  // a refusal of the scenario's file
            signal = signals.noted().load();
            if (signal == 0) {
                throw;
            }
            stop = RunStopped(signal, file, "before the first step").what();
        }
        if (signal != 0) {
            // In one write, while a repeat of the signal is still the same stop, not the end.
            std::cerr << (executable + ": " + printable(stop) + "\n") << std::flush;
        }
    }
    if (signal != 0) {
        StopSignals::endBy(signal);
    }
    return code;
}

// The value `option` was given on the command line; "" when none.
std::string givenValue(const CLI::Option& option) {
    const std::vector<std::string>& values = option.results();
    return values.empty() ? "" : values.back();
}

// Why the command line was refused, in one line, every argument in it quoted and escaped
// (EscapedText.h). `takes` names what each option with a checked value takes.
std::string commandLineRefusal(const CLI::App& app, const CLI::ParseError& error,
                               const std::map<std::string, std::string>& takes) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining();
        std::string refusal;
        for (const std::string& extra : extras) {
            refusal += (refusal.empty() ? "" : ", ") + quoted(extra);
        }
        const bool option = !extras.empty() && extras.front().rfind('-', 0) == 0;
        return refusal + (option ? ": unknown option" : ": unexpected argument") +
               (extras.size() > 1 ? "s" : "") + " (see --help)";
    }
    const size_t colon = what.find(": ");
    const CLI::Option* option =
        colon == std::string::npos ? nullptr : app.get_option_no_throw(what.substr(0, colon));
    if (option == nullptr) {
        return escaped(what) + " (see --help)";
    }
    const std::string name = option->get_name();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return name + (option->results().empty() ? ": needs a value" : ": given more than once") +
               " (see --help)";
    }
    const auto taken = takes.find(name);
    if (taken != takes.end()) {
        return name + " " + quoted(givenValue(*option)) + ": must be " + taken->second +
               " (see --help)";
    }
    return escaped(what) + " (see --help)";
}

}  // namespace

int runnerMain(int argc, char** argv, const std::vector<Program>& programs,
               const std::string& demoScenario) {
    CLI::App app{"Runs a program through a scenario against the simulated system manager"};
    app.footer(
        "Prints the events, each beside the step that caused it (\"-\": the life cycle between "
        "steps), the cycle table, the display records and state, one line per check, a warning "
        "per node a setting of which the program wrote over or that lies in an alternative its "
        "choice does not select, and a last line: lives, steps, checks passed and failed, fatal "
        "stops, exit status.\nExit status: 0 "
        "passed, 1 an expectation failed, 2 a fatal stop or an incomplete run, 3 bad input (one "
        "line on stderr).");
    std::string scenarioFile = demoScenario;
    RunSettings settings;
    settings.programs = programs;
    bool csv = false;
    bool handshake = false;
    CLI::Option* scenarioOption = app.add_option(
        "scenario", scenarioFile,
        demoScenario.empty()
            ? "scenario file (JSON)"
            : "scenario file (JSON); without one the demo scenario " + demoScenario + " runs");
    if (demoScenario.empty()) {
        scenarioOption->required();
    }
    app.add_option("--program", settings.program,
                   "program to run instead of the scenario's (" + programNames(programs) + ")");
    app.add_flag("--csv", csv,
                 "print the events and the cycle table as CSV (every event, each with its step)");
    app.add_flag("--handshake", handshake,
                 "print every event of each start-up, shutdown and trigger hand-shake (by default "
                 "a normal start-up is one \"StartUp\" line, a normal shutdown one \"Shutdown\" "
                 "line, and a trigger processed in the running state prints nothing)");
    app.add_option("--trace", settings.traceLog, "write the trace log to this file");
    app.add_option("--trace-level", settings.traceLevel, "write trace points up to this level")
        ->check(CLI::Range(0, 15));
    const std::map<std::string, std::string> takes{
        {"--trace-level", "a whole number from 0 to 15"}};
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        return app.exit(success);
    } catch (const CLI::ParseError& error) {
        std::cerr << executableName(argc, argv) << ": " << commandLineRefusal(app, error, takes)
                  << '\n';
        return kExitBadInput;
    }
    try {
        return runStoppable(scenarioFile, settings, csv, handshake, executableName(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << executableName(argc, argv) << ": " << printable(error.what()) << '\n';
        return kExitBadInput;
    }
}

}  // namespace sim
