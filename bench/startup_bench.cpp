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
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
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
    void prepare_for_panels() override { qt_.prepare_for_panels(); }
    void wait_cursor(bool on) override { qt_.wait_cursor(on); }
    void pump(std::chrono::milliseconds maxWait) override { qt_.pump(maxWait); }
    void delay(std::chrono::duration<double> d) override { qt_.delay(d); }
    void keep_painted() override { qt_.keep_painted(); }
    void wait_painted(std::chrono::milliseconds most) override { qt_.wait_painted(most); }
    void wake() noexcept override { qt_.wake(); }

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

// The main panel as a hand-written Qt program would build it: the same
// menu bar and menus, the same four titled groups in two columns with the
// same rows (two lists, eight read-only fields, three switch buttons, ten
// buttons, two drop-downs, the channel's hidden), the same texts.  What the
// program spends beyond this is its resource file, toolkit, driver and bus.
std::unique_ptr<QWidget> make_bare_window()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("7468 Arbitrary Waveform Generator");
    auto* top = new QVBoxLayout(window.get());
    auto* bar = new QMenuBar;
    top->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    file->addAction("Save setup\u2026")->setShortcut(QKeySequence("Ctrl+S"));
    file->addAction("Recall setup\u2026")->setShortcut(QKeySequence("Ctrl+O"));
    file->addSeparator();
    file->addAction("Quit")->setShortcut(QKeySequence("Ctrl+Q"));
    QMenu* view = bar->addMenu("&View");
    view->addAction("Trace and console")->setShortcut(QKeySequence("Ctrl+T"));
    view->addAction("Output preview")->setShortcut(QKeySequence("Ctrl+P"));
    QMenu* help = bar->addMenu("&Help");
    help->addAction("Operating guide")->setShortcut(QKeySequence("F1"));
    help->addSeparator();
    help->addAction("About");

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    auto group = [](const char* title, QVBoxLayout* column) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(box);
        return form;
    };
    auto button = [](const char* text, bool checkable = false) {
        auto* b = new QPushButton(text);
        b->setCheckable(checkable);
        return b;
    };
    auto readout = [](const char* text) {
        auto* field = new QLineEdit(text);
        field->setReadOnly(true);
        return field;
    };

    QFormLayout* function = group("Function", left);
    auto list = [] {
        auto* l = new QListWidget;
        l->setFixedWidth(140);
        l->setMinimumHeight(l->fontMetrics().height() * 5);
        return l;
    };
    auto* modes = list();
    modes->addItems({"STANDARD", "ARBITRARY", "SWEEP", "SEQUENCE", "MODULATION", "DIGITAL PULSE",
                     "HALF CYCLE", "COUNTER"});
    modes->setCurrentRow(0);
    function->addRow("Function mode", modes);
    auto* waveforms = list();
    waveforms->addItems(
        {"Sine", "Triangle", "Square", "Pulse", "Ramp", "Sinc", "Gaussian", "Exponential", "DC"});
    waveforms->setCurrentRow(0);
    function->addRow("Waveform", waveforms);

    QFormLayout* output = group("Output", left);
    output->addRow("Output", button("Off", true));
    output->addRow("Output state", readout("Output off"));
    output->addRow("Frequency", readout("1 MHz"));
    output->addRow("Amplitude", readout("5.000 Vpp"));
    output->addRow("Offset", readout("0.000 V"));
    auto* filter = new QComboBox;
    filter->addItems({"None", "25 MHz", "50 MHz"});
    output->addRow("Filter", filter);
    auto* channel = new QComboBox;
    channel->addItems({"1", "2"});
    output->addRow("Active channel", channel);
    output->setRowVisible(channel, false);
    left->addStretch();

    QFormLayout* instrument = group("Instrument", right);
    instrument->addRow("Model", readout("7468K"));
    instrument->addRow("Connected to", readout("Demonstration"));
    instrument->addRow("Slot", readout("12"));
    instrument->addRow("Instrument mode", button("Local", true));
    instrument->addRow("Format mode", button("12 bit", true));
    QPushButton* session = button("Active", true);
    session->setEnabled(false);
    instrument->addRow("Session", session);
    auto* actions = new QHBoxLayout;
    for (const char* text : {"&About...", "&Reset", "&Quit"})
        actions->addWidget(button(text));
    instrument->addRow(actions);

    QFormLayout* setup = group("Setup", right);
    auto* buttons = new QGridLayout;
    int at = 0;
    for (const char* text :
         {"&Frequency / Amplitude / Offset...", "&Trigger...", "&Sync...", "&Phase Lock...",
          "S&egment Table...", "&Lumetra (WAV) Files...", "AM &Modulation..."}) {
        buttons->addWidget(button(text), at / 3, at % 3);
        ++at;
    }
    buttons->itemAt(at - 1)->widget()->setEnabled(false);  // no AM on this model
    setup->addRow(buttons);
    right->addStretch();
    // Whole, as the program shows its panel (Qt would cut a window shown
    // at its hint to two thirds of the screen).
    window->resize(window->sizeHint());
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
