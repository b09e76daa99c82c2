// Runs every registered scenario clean, then once per driver call and way of
// failing it, each run in a forked process (see sweep.h).  One summary line
// per scenario; a crash, a hang, an unreported failure, a busy cursor left on
// or a program that stopped answering fails the scenario's test.
//
// The runs of all selected scenarios share one pool, so that a run waiting
// out a timeout leaves its core to the others, and the sweep has a fixed
// budget: once it is spent no further run starts, and each scenario's line
// says how many of its runs were made.  The order spreads the runs made
// within the budget over every scenario and over each scenario's calls.
//
// FP_SWEEP_JOBS sets how many runs go at once (four per core by default);
// FP_SWEEP_SECONDS the budget (150 by default; 0: no budget, every run).
#include "connection.h"
#include "front_panel_fixture.h"
#include "startup.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using fault_sweep::Scenario;

enum class Way { Clean, Status, Silence };

// A status the simulated stack does not return on its own in these
// scenarios, so its report is known to be the injected one.
constexpr ViStatus INJECTED = VI_ERROR_CONN_LOST;
// A run takes well under a second (the connection's own 2 s timeout at
// most once); anything near this is a program that no longer returns.
constexpr unsigned HANG_SECONDS = 15;
// The silent generator's call times out after this; the connection call
// sets its own.
constexpr ViUInt32 SILENT_CALL_TIMEOUT_MS = 20;
// A child writes less than a pipe holds, so it never waits for the parent.
constexpr std::size_t MAX_REPORT = 32 * 1024;

const char* way_name(Way way)
{
    switch (way) {
    case Way::Clean: return "clean";
    case Way::Status: return "status";
    case Way::Silence: return "timeout";
    }
    return "?";
}

struct RunResult {
    // reported: the error popup of the call's title; passed: an unchecked
    // call, as listed; unaffected: the call needs no reply, so silence did
    // not fail it; fault: see problems.
    std::string outcome;
    std::vector<std::string> names;  // clean run: the numbered calls in order
    std::vector<std::string> problems;
    std::vector<std::string> givenUp;  // actions the failure made impossible
};

std::string one_line(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    for (const std::string& s : list)
        if (s == text) return true;
    return false;
}

class FaultSweep : public fp_test::FrontPanelTest,
                   public fault_sweep::Stage,
                   public ::testing::WithParamInterface<std::size_t> {
public:
    userint::script::Operator& op() override { return FrontPanelTest::op(); }
    std::shared_ptr<simgen::Generator> add_generator(const std::string& model) override
    {
        auto generator = FrontPanelTest::add_generator(model);
        generators_.push_back(generator);
        return generator;
    }

protected:
    struct Job {
        std::size_t scenario;
        Way way;
        std::size_t call;  // 1-based; 0 for the clean run
        std::string name;  // the clean run's name for that call
    };
    using Clock = std::chrono::steady_clock;

    // Runs the jobs in order, at most FP_SWEEP_JOBS at a time, each in its
    // own process; none starts after the deadline.  A job not run has an
    // empty outcome.
    std::vector<RunResult> run_all(const std::vector<Job>& jobs, Clock::time_point deadline);

    // Every selected scenario's clean run and faulty runs, made once by the
    // first scenario's test; the fixture is still untouched then, and each
    // forked run plays its scenario on its own copy of it.
    struct Outcome {
        RunResult clean;
        std::vector<Job> jobs;
        std::vector<RunResult> results;
    };
    static std::map<std::size_t, Outcome>& outcomes();
    void sweep_once();

private:
    [[noreturn]] void child(const Job& job, int fd);
    RunResult play(const Scenario& scenario, const Job& job);

    std::vector<std::shared_ptr<simgen::Generator>> generators_;
};

RunResult FaultSweep::play(const Scenario& scenario, const Job& job)
{
    RunResult r;
    scenario.play(*this);
    op().set_lenient(job.way != Way::Clean);

    std::size_t popupsAtReturn = 0;
    bool returned = false;
    auto note_return = [&] {
        popupsAtReturn = op().popups().size();
        returned = true;
    };
    ViUInt32 savedTimeout = 0;
    bool timeoutChanged = false;
    if (job.way == Way::Status) {
        driver().fail_call(job.call, INJECTED);
        driver().around_call(job.call, nullptr, note_return);
    } else if (job.way == Way::Silence) {
        driver().around_call(
            job.call,
            [&] {
                for (const auto& g : generators_)
                    g->set_silent(true);
                if (instrument_session != 0 && viGetAttribute(instrument_session, VI_ATTR_TMO_VALUE,
                                                              &savedTimeout) >= VI_SUCCESS)
                    timeoutChanged = viSetAttribute(instrument_session, VI_ATTR_TMO_VALUE,
                                                    SILENT_CALL_TIMEOUT_MS) >= VI_SUCCESS;
            },
            [&] {
                for (const auto& g : generators_)
                    g->set_silent(false);
                if (timeoutChanged)
                    viSetAttribute(instrument_session, VI_ATTR_TMO_VALUE, savedTimeout);
                timeoutChanged = false;
                note_return();
            });
    }

    char name[] = "kx7468fp";
    char* argv[] = {name, nullptr};
    int result = 0;
    std::string stopped;
    try {
        result = front_panel_main(1, argv);
    } catch (const userint::script::ScriptError& e) {
        stopped = e.what();
    } catch (const std::exception& e) {
        stopped = std::string("exception: ") + e.what();
    }

    // The program still answers: it returned by itself, quit ran (or the
    // operator declined the demonstration the failure led to), and the
    // busy cursor is off.
    if (!stopped.empty()) r.problems.push_back("stopped answering: " + stopped);
    if (result != 0) r.problems.push_back("front_panel_main returned " + std::to_string(result));
    if (op().cursor_on()) r.problems.push_back("busy cursor left on");
    if (stopped.empty() && op().pending_actions() > 0 && op().declined_confirmations() == 0) {
        try {
            op().expect_finished();
        } catch (const userint::script::ScriptError& e) {
            r.problems.push_back(std::string("ended early: ") + e.what());
        }
    }

    r.givenUp = op().given_up();

    if (job.way == Way::Clean) {
        for (const auto& call : driver().calls()) {
            if (call.number == 0) continue;
            r.names.push_back(call.name);
            if (call.status < VI_SUCCESS)
                r.problems.push_back("clean run: " + call.name + " failed with " +
                                     std::to_string(call.status));
        }
        r.outcome = r.problems.empty() ? "clean" : "fault";
        return r;
    }

    const fp_test::DriverRecorder::Call* failed = nullptr;
    for (const auto& call : driver().calls())
        if (call.number == job.call) failed = &call;
    if (!failed) {
        r.problems.push_back("call " + std::to_string(job.call) + " was never made");
    } else if (failed->name != job.name) {
        r.problems.push_back("call " + std::to_string(job.call) + " is " + failed->name +
                             ", the clean run's was " + job.name);
    } else if (failed->status >= VI_SUCCESS) {
        if (job.way == Way::Status) r.problems.push_back("the injected status did not hold");
        r.outcome = "unaffected";
    } else {
        const auto& known = fault_sweep::titles();
        const auto titles = known.find(failed->name);
        const auto& popups = op().popups();
        const std::string code = "Error code = " + std::to_string(failed->status) + " (";
        // An unchecked call needs no title: its failure makes no popup.
        bool listed = false;
        for (const auto& u : fault_sweep::unchecked())
            listed = listed || u.call == failed->name;
        if (titles == known.end() && !listed) {
            r.problems.push_back("no title registered for " + failed->name);
        } else if (titles != known.end() && returned && popupsAtReturn < popups.size() &&
                   popups[popupsAtReturn].kind == userint::script::PopupRecord::Kind::Message &&
                   contains(titles->second, popups[popupsAtReturn].title) &&
                   popups[popupsAtReturn].text.find(code) != std::string::npos) {
            r.outcome = "reported";
        } else {
            if (listed) {
                r.outcome = "passed";
            } else {
                std::string next = "no popup";
                if (returned && popupsAtReturn < popups.size())
                    next = "\"" + popups[popupsAtReturn].title + "\": \"" +
                           popups[popupsAtReturn].text + "\"";
                r.problems.push_back("failure of " + failed->name + " (" +
                                     std::to_string(failed->status) +
                                     ") not reported; next popup: " + next);
            }
        }
    }
    if (failed && !r.givenUp.empty()) {
        bool listed = false;
        for (const auto& b : fault_sweep::blocking())
            listed = listed || b.call == failed->name;
        if (!listed)
            for (const auto& g : r.givenUp)
                r.problems.push_back("action made impossible: " + g);
    }
    if (!r.problems.empty()) r.outcome = "fault";
    if (r.outcome.empty()) r.outcome = "fault";
    return r;
}

void FaultSweep::child(const Job& job, int fd)
{
    alarm(HANG_SECONDS);
    std::string report;
    try {
        const RunResult r = play(fault_sweep::scenarios().at(job.scenario), job);
        report = "outcome " + r.outcome + "\n";
        for (const auto& n : r.names)
            report += "call " + n + "\n";
        for (const auto& p : r.problems)
            report += "problem " + one_line(p) + "\n";
        for (const auto& g : r.givenUp)
            report += "givenup " + one_line(g) + "\n";
    } catch (...) {
        report = "problem the run threw\noutcome fault\n";
    }
    if (report.size() > MAX_REPORT) report.resize(MAX_REPORT);
    std::size_t done = 0;
    while (done < report.size()) {
        const ssize_t n = write(fd, report.data() + done, report.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    _exit(0);
}

std::vector<RunResult> FaultSweep::run_all(const std::vector<Job>& jobs, Clock::time_point deadline)
{
    // Most runs wait out a timeout for part of their time: more runs than
    // cores keep the cores busy.
    int parallel = 4 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const char* env = std::getenv("FP_SWEEP_JOBS"); env && std::atoi(env) > 0)
        parallel = std::atoi(env);

    std::vector<RunResult> results(jobs.size());
    struct Running {
        int fd;
        std::size_t job;
    };
    std::map<pid_t, Running> running;
    std::size_t next = 0;

    auto collect = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        const auto it = running.find(pid);
        if (it == running.end()) return;
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(it->second.fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        close(it->second.fd);
        RunResult& r = results[it->second.job];
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const auto space = line.find(' ');
            const std::string key = line.substr(0, space);
            const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            if (key == "outcome") r.outcome = value;
            if (key == "call") r.names.push_back(value);
            if (key == "problem") r.problems.push_back(value);
            if (key == "givenup") r.givenUp.push_back(value);
        }
        if (WIFSIGNALED(status)) {
            r.outcome = "fault";
            r.problems.push_back(WTERMSIG(status) == SIGALRM
                                     ? "hang: no end within " + std::to_string(HANG_SECONDS) + " s"
                                     : std::string("crash: signal ") + strsignal(WTERMSIG(status)));
        } else if (r.outcome.empty()) {
            r.outcome = "fault";
            r.problems.push_back("the run ended without a result (exit status " +
                                 std::to_string(WEXITSTATUS(status)) + ")");
        }
        running.erase(it);
    };

    while (next < jobs.size() || !running.empty()) {
        if (next < jobs.size() && Clock::now() >= deadline) next = jobs.size();
        if (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            int fds[2];
            if (pipe(fds) != 0) {
                results[next].outcome = "fault";
                results[next].problems.push_back("no pipe");
                ++next;
                continue;
            }
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                child(jobs[next], fds[1]);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                results[next].outcome = "fault";
                results[next].problems.push_back("no fork");
            } else {
                running[pid] = Running{fds[0], next};
            }
            ++next;
            continue;
        }
        collect();
    }
    return results;
}

std::map<std::size_t, FaultSweep::Outcome>& FaultSweep::outcomes()
{
    static std::map<std::size_t, Outcome> made;
    return made;
}

// The scenarios the test filter and shard leave to this process.
std::vector<std::size_t> selected_scenarios()
{
    std::vector<std::size_t> selected;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        if (std::string(suite->name()) != "Scenarios/FaultSweep") continue;
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* info = suite->GetTestInfo(j);
            if (info->should_run() && info->value_param())
                selected.push_back(std::stoul(info->value_param()));
        }
    }
    return selected;
}

// The order in which a budget cut leaves the fewest blind spots: 0, n/2,
// n/4, 3n/4, ... (indices by their bits reversed).
std::vector<std::size_t> spread(std::size_t n)
{
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    std::vector<std::pair<std::size_t, std::size_t>> keyed;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t reversed = 0;
        for (std::size_t b = 0; b < bits; ++b)
            if (i & (std::size_t{1} << b)) reversed |= std::size_t{1} << (bits - 1 - b);
        keyed.emplace_back(reversed, i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> order;
    for (const auto& k : keyed)
        order.push_back(k.second);
    return order;
}

void FaultSweep::sweep_once()
{
    static bool made = false;
    if (made) return;
    made = true;

    double seconds = 150;
    if (const char* env = std::getenv("FP_SWEEP_SECONDS"); env && *env) seconds = std::atof(env);
    const auto start = Clock::now();
    const auto deadline = seconds > 0 ? start + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(seconds))
                                      : Clock::time_point::max();

    const std::vector<std::size_t> selected = selected_scenarios();
    std::vector<Job> cleanJobs;
    for (std::size_t s : selected)
        cleanJobs.push_back(Job{s, Way::Clean, 0, {}});
    // The clean runs count the calls; they run whatever the budget.
    const std::vector<RunResult> clean = run_all(cleanJobs, Clock::time_point::max());

    // Each scenario's runs, first the slow silence of its first call (the
    // connection waits out its own timeout) so that it overlaps the rest.
    std::vector<std::vector<std::size_t>> perScenario;  // indices into the scenario's jobs
    for (std::size_t i = 0; i < selected.size(); ++i) {
        Outcome& o = outcomes()[selected[i]];
        o.clean = clean[i];
        if (clean[i].outcome == "clean")
            for (std::size_t k = 1; k <= clean[i].names.size(); ++k)
                for (Way way : {Way::Silence, Way::Status})
                    o.jobs.push_back(Job{selected[i], way, k, clean[i].names[k - 1]});
        o.results.assign(o.jobs.size(), RunResult{});
        perScenario.push_back(spread(o.jobs.size()));
    }
    // Round robin over the scenarios, so that a cut spares none.
    std::vector<Job> queue;
    std::vector<std::pair<std::size_t, std::size_t>> slots;  // scenario, job of each queued run
    for (std::size_t round = 0;; ++round) {
        bool any = false;
        for (std::size_t i = 0; i < perScenario.size(); ++i)
            if (round < perScenario[i].size()) {
                const std::size_t j = perScenario[i][round];
                queue.push_back(outcomes()[selected[i]].jobs[j]);
                slots.emplace_back(selected[i], j);
                any = true;
            }
        if (!any) break;
    }
    const std::vector<RunResult> results = run_all(queue, deadline);
    for (std::size_t q = 0; q < queue.size(); ++q)
        outcomes()[slots[q].first].results[slots[q].second] = results[q];
    std::size_t made_runs = 0;
    for (const RunResult& r : results)
        made_runs += r.outcome.empty() ? 0 : 1;
    std::printf("[ sweep ] %zu scenarios, %zu of %zu runs in %.0f s (budget %s)\n", selected.size(),
                made_runs, queue.size(),
                std::chrono::duration<double>(Clock::now() - start).count(),
                seconds > 0 ? (std::to_string(static_cast<long>(seconds)) + " s").c_str() : "none");
    std::fflush(stdout);
}

TEST_P(FaultSweep, EveryDriverCallFailedOnce)
{
    const Scenario& scenario = fault_sweep::scenarios().at(GetParam());
    sweep_once();
    const Outcome& o = outcomes().at(GetParam());

    const RunResult& clean = o.clean;
    ASSERT_EQ(clean.outcome, "clean")
        << scenario.name << ": the clean run fails: " << ::testing::PrintToString(clean.problems);

    const std::vector<Job>& jobs = o.jobs;
    const std::vector<RunResult>& results = o.results;
    int reported = 0, passed = 0, unaffected = 0, faults = 0, hindered = 0, made = 0;
    std::vector<std::string> quiet;  // calls that need no reply
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const RunResult& r = results[i];
        if (r.outcome.empty()) continue;  // beyond the budget
        ++made;
        hindered += !r.givenUp.empty() && r.outcome != "fault" ? 1 : 0;
        if (r.outcome == "reported")
            ++reported;
        else if (r.outcome == "passed")
            ++passed;
        else if (r.outcome == "unaffected") {
            ++unaffected;
            if (!contains(quiet, jobs[i].name)) quiet.push_back(jobs[i].name);
        } else
            ++faults;
        if (r.outcome == "fault" || !r.problems.empty()) {
            std::string problems;
            for (const auto& p : r.problems)
                problems += "\n    " + p;
            ADD_FAILURE() << scenario.name << ": call " << jobs[i].call << " " << jobs[i].name
                          << " failed by " << way_name(jobs[i].way) << ":" << problems;
        }
    }
    std::string quietNames;
    for (const auto& q : quiet)
        quietNames += (quietNames.empty() ? " (" : ", ") + q;
    if (!quietNames.empty()) quietNames += ")";
    std::printf("[ sweep ] %s: %zu calls, %d of %zu runs: %d reported, %d passed on unchecked, %d "
                "with actions made impossible as designed, %d not failed by silence%s, %d faults\n",
                scenario.name.c_str(), clean.names.size(), made, jobs.size(), reported, passed,
                hindered, unaffected, quietNames.c_str(), faults);
    std::fflush(stdout);
}

std::string test_name(const ::testing::TestParamInfo<std::size_t>& info)
{
    std::string name;
    for (char c : fault_sweep::scenarios().at(info.param).name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultSweep,
                         ::testing::Range<std::size_t>(0, fault_sweep::scenarios().size()),
                         test_name);

}  // namespace
