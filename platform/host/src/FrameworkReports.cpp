// Error reports, fatal reports and phases of the address space.
#include <cstdio>
#include <mutex>

#include "FrameworkInternal.h"
#include "HostFramework.h"
#include "Tarvo.h"

namespace host {
namespace {

// One mutex guards every list here. Entries are only appended, and resetLogs is the only thing
// that empties them.
struct ReportLog {
    std::mutex mutex;
    std::vector<Report> reports;
    std::vector<FatalReport> fatalReports;
    // Index of the first fatal report not yet used in a stop line. takeStopReason moves it up to
    // the list's size, so each report's text appears in at most one stop. resetLogs sets it back
    // to 0 when it clears the list.
    size_t fatalReportsTaken = 0;  // those takeStopReason gave already
    std::vector<std::string> phases;
};

// Never destroyed: reports may come from tasks that outlive the static destructors.
ReportLog& log() {
    static ReportLog* instance = new ReportLog();
    return *instance;
}

std::string textOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

std::vector<Report> reports() {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().reports;
}

std::vector<FatalReport> fatalReports() {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().fatalReports;
}

std::vector<std::string> phases() {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().phases;
}

std::string currentPhase() {
    return detail::phaseNow();
}

namespace detail {

std::string phaseNow() {
    std::lock_guard<std::mutex> lock(log().mutex);
    // The phase is the most recently appended one; before any Tarvo_SetPhase, or after resetLogs,
    // it is "".
    return log().phases.empty() ? std::string() : log().phases.back();
}

std::string takeStopReason() {
    std::string reason;
    {
        std::lock_guard<std::mutex> lock(log().mutex);
        ReportLog& l = log();
        // Gathers every report not yet taken, joined by "; ". Untaken reports "a" and "b" give "a;
        // b".
        for (; l.fatalReportsTaken < l.fatalReports.size(); ++l.fatalReportsTaken) {
            reason += (reason.empty() ? "" : "; ") + l.fatalReports[l.fatalReportsTaken].text;
        }
    }
    // This is called even when fatal-report text was found, so the error trace text is forgotten
    // in both cases; that text is only the fallback.
    const std::string traced = takeErrorTraceText();
    return reason.empty() ? traced : reason;
}

void resetLogs() {
    // Drops any error trace text still waiting, so it cannot end up in a later stop line.
    takeErrorTraceText();
    std::lock_guard<std::mutex> lock(log().mutex);
    log().reports.clear();
    log().fatalReports.clear();
    log().fatalReportsTaken = 0;
    log().phases.clear();
}

}  // namespace detail
}  // namespace host

void Tarvo_ReportError(int32_t code, AsInfo* pAsInfo) {
    // Code 0 means no error: nothing is traced or recorded.
    if (code == 0) {
        return;
    }
    host::Report report{code, host::detail::asNameOf(pAsInfo), host::detail::phaseNow()};
    TARVO_TRACE(0, host::kTraceReport, TraceFormat(kTraceArgText, kTraceArgInt, kTraceArgText),
                report.asName.c_str(), code, Tarvo_ErrorText(code));
    std::lock_guard<std::mutex> lock(host::log().mutex);
    host::log().reports.push_back(std::move(report));
}

void Tarvo_FatalReport(const char* asName, const char* text, const char* sourcePath) {
    host::FatalReport report{host::textOrEmpty(asName), host::textOrEmpty(text),
                             host::textOrEmpty(sourcePath)};
    TARVO_TRACE(0, host::kTraceFatalReport,
                TraceFormat(kTraceArgText, kTraceArgText, kTraceArgText), report.asName.c_str(),
                report.text.c_str(), report.sourcePath.c_str());
    // A fatal report does not stop anything by itself. Its text reaches the next fatal stop's line
    // through takeStopReason.
    host::detail::writeStderrLine("FATAL REPORT: address space \"" + report.asName +
                                  "\": " + report.text + " (" + report.sourcePath + ")");
    std::lock_guard<std::mutex> lock(host::log().mutex);
    host::log().fatalReports.push_back(std::move(report));
}

void Tarvo_SetPhase(const char* text) {
    // A null text is recorded as an empty phase, so phaseNow then returns "".
    std::string phase = host::textOrEmpty(text);
    TARVO_TRACE(0, host::kTracePhase, TraceFormat(kTraceArgText), phase.c_str());
    std::lock_guard<std::mutex> lock(host::log().mutex);
    host::log().phases.push_back(std::move(phase));
}
