// Start-up cost: the front panel from program start to its main panel shown
// (demonstration, real Qt view on the offscreen platform), beside a bare Qt
// window with the same widgets built by hand.  Goal: a cold start at most
// 1.2x of the bare window, peak memory at most 1.5x.
//
// Time: Google Benchmark, both cases in one process.  After the first
// iteration the toolkit keeps the parsed resource file, so the steady-state
// figure leaves the parse out; the cold figures below include it.
//
// Memory and cold start: peak resident memory (VmHWM) is a high-water mark
// of the whole process, so each case runs alone in a fresh process (this
// executable started again with --case=program or --case=bare).  Both pay
// the same QApplication and offscreen-platform start-up; the difference is
// what the program, its toolkit, driver and simulated bus add.  One fresh
// process is one sample, and a sample lands on either side of a paint cycle,
// so the two cases run in turns, kColdRuns times each, and their medians are
// compared.
#include "kx7468fp.h"
#include "qtview.h"
#include "settings.h"
#include "startup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Waits until a window is on screen and has been painted once.
void wait_until_shown(QWidget* window)
{
    for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed());
         ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The Qt view, except that it answers the demonstration question itself and
// quits as soon as the main panel is on screen.
class StartupView final : public userint::View {
public:
    void panel_loaded(const userint::Panel& p) override { qt_.panel_loaded(p); }
    void panel_displayed(const userint::Panel& p) override
    {
        qt_.panel_displayed(p);
        if (p.desc && p.desc->id == MAIN) {
            wait_until_shown(qt_.panel_widget(p.handle));
            userint::Toolkit::instance().post_event(p.handle, MAIN_QUIT, EVENT_COMMIT);
        }
    }
    void panel_hidden(const userint::Panel& p) override { qt_.panel_hidden(p); }
    void panel_discarded(int handle) override { qt_.panel_discarded(handle); }
    void panel_changed(const userint::Panel& p) override { qt_.panel_changed(p); }
    void control_changed(const userint::Panel& p, const userint::Control& c) override
    {
        qt_.control_changed(p, c);
    }
    void message_popup(const std::string& title, const std::string& text) override
    {
        std::fprintf(stderr, "unexpected popup %s: %s\n", title.c_str(), text.c_str());
    }
    bool confirm_popup(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> file_select_popup(const std::string&, const std::string&,
                                                 const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void wait_cursor(bool on) override { qt_.wait_cursor(on); }
    void pump(std::chrono::milliseconds maxWait) override { qt_.pump(maxWait); }
    void delay(std::chrono::duration<double> d) override { qt_.delay(d); }
    void keep_painted() override { qt_.keep_painted(); }

private:
    userint::qt::QtView qt_;
};

// One program run: start-up in the demonstration until the main panel is
// shown, then quit.  The main panel (left to the process end by the program)
// is discarded afterwards so that runs do not pile up windows.
int run_program_once(bool discard)
{
    restore_start_values();
    char name[] = "kx7468fp";
    char* argv[] = {name, nullptr};
    const int result = front_panel_main(1, argv);
    if (discard) {
        DiscardPanel(main_panel);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}

// The main panel's widgets built by hand: four titled groups in two columns
// with labelled rows, nine buttons, four switch buttons, two drop-downs, two
// lists and two read-only fields.
std::unique_ptr<QWidget> make_bare_window()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("7468 Arbitrary Waveform Generator");
    auto* grid = new QGridLayout(window.get());
    auto group = [&](const char* title, int row, int column) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        grid->addWidget(box, row, column);
        return form;
    };
    auto button = [](const char* text, bool checkable = false) {
        auto* b = new QPushButton(text);
        b->setCheckable(checkable);
        return b;
    };

    QFormLayout* setup = group("Setup", 0, 0);
    for (const char* text : {"Frequency / Amplitude / Offset...", "Trigger...", "Sync...",
                             "Phase Lock...", "Segment Table...", "Lumetra Files..."})
        setup->addRow(button(text));

    QFormLayout* output = group("Output", 0, 1);
    auto* filter = new QComboBox;
    filter->addItems({"None", "25 MHz", "50 MHz", "All"});
    output->addRow("Filter", filter);
    auto* channel = new QComboBox;
    channel->addItems({"1", "2"});
    output->addRow("Active channel", channel);
    output->addRow("Output", button("Off", true));

    QFormLayout* function = group("Function", 1, 0);
    auto* modes = new QListWidget;
    modes->addItems({"STANDARD", "ARBITRARY", "SWEEP", "SEQUENCE", "MODULATION", "DIGITAL PULSE",
                     "HALF CYCLE", "COUNTER"});
    function->addRow("Function mode", modes);
    auto* waveforms = new QListWidget;
    waveforms->addItems(
        {"Sine", "Triangle", "Square", "Pulse", "Ramp", "Sinc", "Gaussian", "Exponential", "DC"});
    function->addRow("Waveform", waveforms);

    QFormLayout* instrument = group("Instrument", 1, 1);
    instrument->addRow(button("About..."));
    instrument->addRow(button("Reset"));
    instrument->addRow("Instrument mode", button("Local", true));
    instrument->addRow("Format mode", button("12 bit", true));
    instrument->addRow("Session", button("Active", true));
    auto* model = new QLineEdit("7468K");
    model->setReadOnly(true);
    instrument->addRow("Model", model);
    auto* slot = new QLineEdit("12");
    slot->setReadOnly(true);
    instrument->addRow("Slot", slot);
    instrument->addRow(button("Quit"));
    return window;
}

void show_bare_window_once()
{
    auto window = make_bare_window();
    window->show();
    wait_until_shown(window.get());
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_StartupToMainPanel(benchmark::State& state)
{
    for (auto _ : state)
        if (run_program_once(true) != 0) state.SkipWithError("the program did not start");
}
BENCHMARK(BM_StartupToMainPanel)->Unit(benchmark::kMillisecond);

void BM_BareQtWindow(benchmark::State& state)
{
    for (auto _ : state)
        show_bare_window_once();
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond);

long peak_resident_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Child process: one cold run of a case; prints "<VmHWM kB> <microseconds>".
int run_case(const std::string& name)
{
    const auto start = std::chrono::steady_clock::now();
    if (name == "program") {
        if (run_program_once(false) != 0) return 1;
    } else if (name == "bare") {
        auto window = make_bare_window();
        window->show();
        wait_until_shown(window.get());
    } else {
        return 2;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("%ld %lld\n", peak_resident_kb(), static_cast<long long>(elapsed.count()));
    return 0;
}

struct CaseResult {
    long peakKb = -1;
    long long coldMicros = -1;
};

// Runs this executable again for one case and reads its figures.
CaseResult measure_in_child(const char* self, const std::string& name)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string arg = "--case=" + name;
    std::string program = self;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    CaseResult result;
    if (spawned == 0) {
        char buffer[128] = {};
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
        if (n > 0) std::sscanf(buffer, "%ld %lld", &result.peakKb, &result.coldMicros);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(pipeFds[0]);
    return result;
}

constexpr int kColdRuns = 7;

// The median of each figure on its own (a failed run counts as -1).
CaseResult median(std::vector<CaseResult> runs)
{
    const auto mid = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
    CaseResult result;
    std::nth_element(runs.begin(), mid, runs.end(),
                     [](const CaseResult& a, const CaseResult& b) { return a.peakKb < b.peakKb; });
    result.peakKb = mid->peakKb;
    std::nth_element(runs.begin(), mid, runs.end(), [](const CaseResult& a, const CaseResult& b) {
        return a.coldMicros < b.coldMicros;
    });
    result.coldMicros = mid->coldMicros;
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string caseName;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--case=", 7) == 0) caseName = argv[i] + 7;

    QApplication application(argc, argv);
    StartupView view;
    userint::Toolkit::instance().set_view(&view);

    if (!caseName.empty()) return run_case(caseName);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    userint::Toolkit::instance().set_view(nullptr);

    std::vector<CaseResult> programs, bares;
    for (int i = 0; i < kColdRuns; ++i) {
        programs.push_back(measure_in_child("/proc/self/exe", "program"));
        bares.push_back(measure_in_child("/proc/self/exe", "bare"));
    }
    const CaseResult program = median(programs);
    const CaseResult bare = median(bares);
    std::printf("\nCold start, each case in a fresh process, the median of %d in turns:\n",
                kColdRuns);
    std::printf("  %-28s %10s %12s\n", "case", "VmHWM kB", "to shown ms");
    std::printf("  %-28s %10ld %12.1f\n", "front panel (demonstration)", program.peakKb,
                static_cast<double>(program.coldMicros) / 1000.0);
    std::printf("  %-28s %10ld %12.1f\n", "bare Qt window", bare.peakKb,
                static_cast<double>(bare.coldMicros) / 1000.0);
    if (program.peakKb > 0 && bare.peakKb > 0 && bare.coldMicros > 0)
        std::printf(
            "  ratio: memory %.2fx (goal: at most 1.5x), cold start %.2fx (goal: at most 1.2x)\n",
            static_cast<double>(program.peakKb) / static_cast<double>(bare.peakKb),
            static_cast<double>(program.coldMicros) / static_cast<double>(bare.coldMicros));
    return 0;
}
