// The figures scripts/bench prints, each the median of several runs made in the same call, as
// one Markdown table:
//   - the whole loop headless (power-on to the restart: the intro's frames and one pass of the
//     fourteen scenes), without the card, with the Nuked core and with the Woody core, and the
//     Nuked core alone rendering the same register writes at the same samples;
//   - the window at the display's rate under a private X server and sound server, over the
//     loop (from its first frame to the restart), with the card and without: CPU per wall
//     second, peak memory, frames dropped, audio underruns;
//   - beside it DOSBox running bench/cycle.asm (mode X, the whole DAC rewritten every retrace)
//     for as many frames, CPU per wall second and peak memory;
//   - process start to the first frame on screen;
//   - each scene's costliest frame in host time (scene_run.h), and what it spends it on, from a
//     callgrind profile of that one frame.
//
//   bench_table --program build/zobravine --dos-program build/bench/cycle.com [--runs N]
//               [--window-frames N] [--no-window] [--no-scenes] [--no-profile]
//   bench_table --time-scene SCENE         (the frames of one scene, one a line: number call us)
//   bench_table --profile SCENE FRAME      (under callgrind: that frame's profile, see below)
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZOBRAVINE_HAVE_CALLGRIND 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host_support.h"
#include "pc/adlib.h"
#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "scene_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The loop: state 1 first shows at frame 1674 with the READ ME pages passed at frames 400 and
// 800, and the restart (state 29) is frame 18943; the second pass's state 1 follows it.
constexpr uint64_t kLoopFirstFrame = 1674;
constexpr uint64_t kLoopEndFrame = 18944;
constexpr const char* kKeys = "400:space,800:space";

struct Settings {
    std::string program;
    std::string dos_program;
    int runs = 3;
    uint64_t window_frames = kLoopEndFrame - kLoopFirstFrame;
    bool window = true;
    bool scenes = true;
    bool profile = true;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A number with thin groups of three digits, as the README writes them.
std::string grouped(double value) {
    const std::string digits = std::to_string(static_cast<long long>(value + 0.5));
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

// ---- Processes

using host_test::Process;
using host_test::ProcessResult;

ProcessResult run_to_end(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    Process process(arguments, "", environment);
    return process.wait();
}

void check(const ProcessResult& done, const std::string& what) {
    if (done.status != 0) throw std::runtime_error(what + " failed (status " + std::to_string(done.status) + "): " + done.err);
}

bool on_path(const std::string& program) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

using host_test::SoundServer;

// ---- Headless runs and the OPL core alone

struct HeadlessFigures {
    double wall = 0, cpu = 0;
};

HeadlessFigures headless_loop(const Settings& settings, const std::vector<std::string>& machine_options) {
    std::vector<double> walls, cpus;
    for (int run = 0; run < settings.runs; ++run) {
        std::vector<std::string> arguments{settings.program, "--headless", "--keys", kKeys, "--frames",
                                           std::to_string(kLoopEndFrame)};
        arguments.insert(arguments.end(), machine_options.begin(), machine_options.end());
        const ProcessResult done = run_to_end(arguments);
        check(done, "the headless loop");
        walls.push_back(done.wall_seconds);
        cpus.push_back(done.cpu_seconds);
    }
    return {median(walls), median(cpus)};
}

// The card's register writes of the loop, each at its virtual time, and the sound they made.
struct CardWrites {
    struct Write {
        pc::Nanos time;
        uint16_t port;
        uint8_t value;
    };
    std::vector<Write> writes;
    std::vector<int16_t> sound;
    pc::Nanos end = 0;
};

CardWrites record_card_writes() {
    CardWrites recorded;
    pc::Machine machine;
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);
    machine.set_port_monitor([&](const pc::Machine::PortAccess& access) {
        if (access.write && (access.port == pc::AdLib::kIndexPort || access.port == pc::AdLib::kDataPort)) {
            recorded.writes.push_back({machine.now(), access.port, access.value});
        }
    });
    machine.set_frame_listener([&](const pc::Frame& frame) {
        machine.take_audio(recorded.sound);
        if (frame.number == scene_run::kFirstKey || frame.number == scene_run::kSecondKey) {
            machine.keyboard().press(' ', 0x39);
        }
        if (frame.number + 1 >= kLoopEndFrame) {
            recorded.end = frame.time;
            machine.request_stop();
        }
    });
    machine.run([] {
        char name[] = "zobravine";
        char* argv[] = {name, nullptr};
        return demo_main(1, argv);
    });
    return recorded;
}

// The writes again, into a card on a machine that runs nothing else: the core's own work.
// Whether it made the same sound is checked, so that the figure is for the same samples.
double replay_card_writes(const CardWrites& recorded, bool& same) {
    pc::Machine machine;
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);
    pc::install_machine(&machine);
    std::vector<int16_t> sound;
    sound.reserve(recorded.sound.size());
    const auto began = Clock::now();
    pc::AdLib& card = *machine.adlib();
    for (const CardWrites::Write& write : recorded.writes) {
        machine.advance(write.time - machine.now());
        card.write_port(write.port, write.value);
    }
    card.render_until(recorded.end, sound);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    pc::install_machine(nullptr);
    same = sound == recorded.sound;
    return seconds;
}

// ---- The window and DOSBox

struct WindowFigures {
    double cpu_percent = 0, peak_mb = 0, dropped = 0, underruns = 0, frames = 0, wall = 0;
};

struct Stats {
    double frames, wall, dropped, underruns, cpu_percent, peak_mb;
    std::optional<double> first_frame_ms;
};

std::optional<Stats> parse_stats(const std::string& err) {
    static const std::regex line(
        R"(zobravine: ([0-9]+) frames in ([0-9.]+) s \([0-9.]+ a second\), ([0-9]+) dropped, ([0-9]+) audio underruns; )"
        R"(CPU [0-9.]+ s \(([0-9.]+)% of one core\); peak memory ([0-9.]+) MB(; first frame on screen after ([0-9]+) ms)?)");
    std::smatch match;
    for (const std::string& text : host_test::lines_of(err)) {
        if (!std::regex_match(text, match, line)) continue;
        Stats stats{std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                    std::stod(match[4]), std::stod(match[5]), std::stod(match[6]), std::nullopt};
        if (match[8].matched) stats.first_frame_ms = std::stod(match[8]);
        return stats;
    }
    return std::nullopt;
}

std::vector<std::string> window_environment(const host_test::Xvfb& display, const SoundServer* sound,
                                            const fs::path& home) {
    std::vector<std::string> environment{"DISPLAY=" + display.display(), "HOME=" + home.string()};
    if (sound) {
        environment.push_back("PULSE_SERVER=" + sound->address());
        environment.push_back("SDL_AUDIODRIVER=pulseaudio");
    } else {
        environment.push_back("SDL_AUDIODRIVER=dummy");
    }
    return environment;
}

struct WindowPhase {
    WindowFigures with_card, without_card, dosbox;
    bool dosbox_ran = false;
};

// The window runs, with the card and without, and DOSBox: one of each at a time, so that they
// share the machine alike, each on an X server of its own, their sound into the one sound
// server.
WindowPhase measure_window(const Settings& settings, const fs::path& folder, const SoundServer* sound) {
    struct Running {
        std::unique_ptr<host_test::Xvfb> display;
        std::unique_ptr<Process> child;
        int kind;  // 0 the card, 1 no card, 2 DOSBox
    };
    const bool dosbox = !settings.dos_program.empty() && on_path("dosbox");
    const fs::path dos_folder = folder / "dos";
    if (dosbox) {
        fs::create_directories(dos_folder / "home");
        fs::copy_file(settings.dos_program, dos_folder / "CYCLE.COM", fs::copy_options::overwrite_existing);
    }
    std::vector<double> cpu[3], peak[3], dropped[2], underruns[2], frames[2], wall[2];
    for (int run = 0; run < settings.runs; ++run) {
        std::vector<Running> running;
        for (int kind = 0; kind < (dosbox ? 3 : 2); ++kind) {
            Running r{std::make_unique<host_test::Xvfb>(), nullptr, kind};
            const fs::path home = kind == 2 ? dos_folder / "home" : folder / ("home" + std::to_string(running.size()));
            fs::create_directories(home);
            std::vector<std::string> arguments;
            std::vector<std::string> environment = window_environment(*r.display, sound, home);
            if (kind < 2) {
                arguments = {settings.program, "--keys", kKeys, "--start", std::to_string(kLoopFirstFrame), "--frames",
                             std::to_string(kLoopFirstFrame + settings.window_frames), "--stats"};
                if (kind == 1) arguments.push_back("--no-adlib");
            } else {
                arguments = {"dosbox", "-c", "mount c " + dos_folder.string(), "-c", "c:", "-c",
                             "cycle " + std::to_string(settings.window_frames), "-c", "exit"};
                std::replace(environment.begin(), environment.end(), std::string("SDL_AUDIODRIVER=pulseaudio"),
                             std::string("SDL_AUDIODRIVER=pulse"));
            }
            r.child = std::make_unique<Process>(arguments, "", environment);
            running.push_back(std::move(r));
        }
        for (Running& r : running) {
            const ProcessResult done = r.child->wait();
            check(done, r.kind == 2 ? "DOSBox" : "the window");
            peak[r.kind].push_back(done.peak_megabytes);
            if (r.kind == 2) {
                cpu[2].push_back(100.0 * done.cpu_seconds / done.wall_seconds);
                continue;
            }
            const std::optional<Stats> stats = parse_stats(done.err);
            if (!stats) throw std::runtime_error("the window printed no stats: " + done.err);
            cpu[r.kind].push_back(stats->cpu_percent);
            dropped[r.kind].push_back(stats->dropped);
            underruns[r.kind].push_back(stats->underruns);
            frames[r.kind].push_back(stats->frames);
            wall[r.kind].push_back(stats->wall);
        }
    }
    WindowPhase phase;
    auto figures = [&](int kind) {
        WindowFigures f;
        f.cpu_percent = median(cpu[kind]);
        f.peak_mb = median(peak[kind]);
        if (kind < 2) {
            f.dropped = median(dropped[kind]);
            f.underruns = median(underruns[kind]);
            f.frames = median(frames[kind]);
            f.wall = median(wall[kind]);
        }
        return f;
    };
    phase.with_card = figures(0);
    phase.without_card = figures(1);
    if (dosbox) phase.dosbox = figures(2);
    phase.dosbox_ran = dosbox;
    return phase;
}

double start_to_first_frame(const Settings& settings, const fs::path& folder, const SoundServer* sound) {
    host_test::Xvfb display;
    std::vector<double> times;
    for (int run = 0; run < std::max(settings.runs, 5); ++run) {
        const ProcessResult done =
            run_to_end({settings.program, "--frames", "1", "--stats"}, window_environment(display, sound, folder));
        check(done, "the first frame");
        const std::optional<Stats> stats = parse_stats(done.err);
        if (!stats || !stats->first_frame_ms) throw std::runtime_error("no first frame in: " + done.err);
        times.push_back(*stats->first_frame_ms);
    }
    return median(times);
}

// ---- The scenes' costliest frames

// What a frame spends its host time on, from the callgrind profile of that frame alone, made
// with the callers of every function kept apart (a cost is listed under its function and the
// chain of callers, "f'caller'caller's caller..."). A cost counts for the first of these
// parts whose mark its chain holds, so that nothing counts twice: the scanout that a video
// memory write sets off is scanout, a latched copy of the turning cog a cog copy. The marks
// name the callers the optimiser keeps (a scene's drawing is often inlined into its runner).
struct Part {
    const char* name;
    std::vector<const char*> marks;
};
const std::vector<Part>& parts() {
    static const std::vector<Part> list = {
        {"scanout", {"pc::Vga::render_line(", "pc::Vga::start_scan(", "pc::Vga::finished_picture("}},
        {"OPL", {"pc::OplSynth::render"}},
        {"sprite calls", {"pc::Machine::far_call("}},
        {"cog copies", {"draw_cog3d_frame(", "latched_copy(unsigned short, unsigned short, unsigned short)'run_cog3d("}},
        {"rotozoom", {"draw_rotozoom(", "draw_rotozoom_steps(", "video_write(unsigned short, unsigned char)'run_rotozoom("}},
        {"latched copies", {"latched_copy("}},
        {"loading", {"load_", "music_load("}},
        {"retrace wait", {"inp(unsigned short)'present_frame("}},
    };
    return list;
}

struct Breakdown {
    double total = 0;
    std::map<std::string, double> parts;  // instructions
};

std::optional<Breakdown> read_profile(const fs::path& dump) {
    FILE* annotate = popen(("callgrind_annotate --inclusive=no --threshold=100 '" + dump.string() + "' 2>/dev/null").c_str(), "r");
    if (annotate == nullptr) return std::nullopt;
    static const std::regex line(R"(^\s*([0-9,]+) \([^)]*\)\s+(\S.*)$)");
    Breakdown breakdown;
    char buffer[65536];
    bool listing = false;
    while (std::fgets(buffer, sizeof buffer, annotate) != nullptr) {
        const std::string text(buffer, strcspn(buffer, "\n"));
        if (text.find("file:function") != std::string::npos) {
            listing = true;
            continue;
        }
        std::smatch match;
        if (!listing || !std::regex_match(text, match, line)) continue;
        std::string number = match[1];
        number.erase(std::remove(number.begin(), number.end(), ','), number.end());
        const double cost = std::stod(number);
        const std::string where = match[2];
        if (where.find("PROGRAM TOTALS") != std::string::npos) continue;
        breakdown.total += cost;
        for (const Part& part : parts()) {
            if (std::any_of(part.marks.begin(), part.marks.end(),
                            [&](const char* mark) { return where.find(mark) != std::string::npos; })) {
                breakdown.parts[part.name] += cost;
                break;
            }
        }
    }
    pclose(annotate);
    if (breakdown.total <= 0) return std::nullopt;
    return breakdown;
}

struct SceneFigures {
    scene_run::TimedFrame costliest;
    double mean_us = 0;
    size_t frames = 0;
    std::optional<Breakdown> breakdown;
};

// The scene's frames, each at the least time of the runs, every run a process of its own (the
// demo's globals start afresh): each run gives the same frames, so the least is what the frame
// costs without the host's other work that lands on one run or another.
std::vector<scene_run::TimedFrame> least_of_runs(int scene, int runs, const std::string& self) {
    std::vector<scene_run::TimedFrame> least;
    for (int run = 0; run < runs; ++run) {
        const ProcessResult done = run_to_end({self, "--time-scene", std::to_string(scene)});
        check(done, "scene " + std::to_string(scene));
        std::vector<scene_run::TimedFrame> frames;
        std::istringstream lines(done.out);
        scene_run::TimedFrame frame;
        while (lines >> frame.number >> frame.call >> frame.us) frames.push_back(frame);
        if (least.empty()) least = frames;
        for (size_t i = 0; i < std::min(frames.size(), least.size()); ++i) least[i].us = std::min(least[i].us, frames[i].us);
    }
    return least;
}

int time_scene_frames(uint16_t scene) {
    for (const scene_run::TimedFrame& frame : scene_run::time_scene(scene)) {
        std::printf("%llu %u %.3f\n", static_cast<unsigned long long>(frame.number), frame.call, frame.us);
    }
    return 0;
}

std::vector<SceneFigures> measure_scenes(const Settings& settings, const fs::path& folder, const std::string& self) {
    std::vector<SceneFigures> scenes(kSceneCount);
    for (int scene = 0; scene < kSceneCount; ++scene) {
        const std::vector<scene_run::TimedFrame> frames = least_of_runs(scene, settings.runs, self);
        if (frames.empty()) throw std::runtime_error("scene " + std::to_string(scene) + " showed no frame");
        SceneFigures& figures = scenes[static_cast<size_t>(scene)];
        figures.costliest = *std::max_element(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.us < b.us; });
        double total = 0;
        for (const auto& frame : frames) total += frame.us;
        figures.mean_us = total / static_cast<double>(frames.size());
        figures.frames = frames.size();
    }
    if (!settings.profile || !on_path("valgrind") || !on_path("callgrind_annotate")) return scenes;
    // One profile a scene, all at once; each runs uninstrumented up to its frame.
    std::vector<std::unique_ptr<Process>> profiles;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        const std::string out = (folder / ("scene" + std::to_string(scene) + ".callgrind")).string();
        profiles.push_back(std::make_unique<Process>(
            std::vector<std::string>{"valgrind", "--tool=callgrind", "--instr-atstart=no", "--separate-callers=40",
                                     "--callgrind-out-file=" + out, self, "--profile", std::to_string(scene),
                                     std::to_string(scenes[static_cast<size_t>(scene)].costliest.number)},
            ""));
    }
    for (int scene = 0; scene < kSceneCount; ++scene) {
        check(profiles[static_cast<size_t>(scene)]->wait(), "the profile of scene " + std::to_string(scene));
        // The frame's own dump is the first; the one at the end holds nothing.
        const fs::path dump = folder / ("scene" + std::to_string(scene) + ".callgrind.1");
        if (fs::exists(dump)) scenes[static_cast<size_t>(scene)].breakdown = read_profile(dump);
    }
    return scenes;
}

// Under callgrind with --instr-atstart=no: the frame's work alone is instrumented and dumped.
int profile_frame(uint16_t scene, uint64_t frame) {
#ifdef ZOBRAVINE_HAVE_CALLGRIND
    scene_run::time_scene(scene, [&](uint64_t number) {
        if (number + 1 == frame) {
            CALLGRIND_START_INSTRUMENTATION;
            CALLGRIND_ZERO_STATS;
        } else if (number == frame) {
            CALLGRIND_DUMP_STATS_AT("the frame");
            CALLGRIND_STOP_INSTRUMENTATION;
            return true;
        }
        return false;
    });
    return 0;
#else
    (void)scene;
    (void)frame;
    std::fputs("bench_table: built without valgrind's callgrind.h\n", stderr);
    return 1;
#endif
}

// ---- The table

void print_table(const Settings& settings, const std::vector<std::pair<std::string, HeadlessFigures>>& headless,
                 double nuked_alone, bool nuked_same, const std::optional<WindowPhase>& window,
                 std::optional<double> first_frame_ms, const std::vector<SceneFigures>& scenes, bool sound_server) {
    std::printf("Medians of %d runs each, all made in this one call of scripts/bench.\n\n", settings.runs);
    std::printf("| measure | figure | detail |\n|---|---|---|\n");
    const double loop_frames = static_cast<double>(kLoopEndFrame);
    for (const auto& [name, figures] : headless) {
        std::string detail = "CPU " + format("%.2f s", figures.cpu);
        if (name == "Nuked") {
            detail += "; the Nuked core alone on the loop's writes " + format("%.2f s", nuked_alone) +
                      (nuked_same ? " (the same samples)" : " (OTHER SAMPLES)") + ", so the loop costs " +
                      format("%.2f", figures.wall / nuked_alone) + " times that";
        }
        std::printf("| whole loop headless, %s (%s frames from power-on) | %s, %s frames/s | %s |\n", name.c_str(),
                    grouped(loop_frames).c_str(), format("%.2f s", figures.wall).c_str(),
                    grouped(loop_frames / figures.wall).c_str(), detail.c_str());
    }
    if (window) {
        const auto row = [&](const char* what, const WindowFigures& f) {
            std::printf("| window, %s (%s frames, %s s) | %s of one core | peak memory %s MB; %s frames dropped, %s audio underruns |\n",
                        what, grouped(f.frames).c_str(), format("%.0f", f.wall).c_str(),
                        format("%.2f%%", f.cpu_percent).c_str(), format("%.1f", f.peak_mb).c_str(),
                        grouped(f.dropped).c_str(), grouped(f.underruns).c_str());
        };
        row("Nuked", window->with_card);
        row("no card", window->without_card);
        if (window->dosbox_ran) {
            std::printf("| DOSBox, bench/cycle.asm for as many frames | %s of one core | peak memory %s MB |\n",
                        format("%.2f%%", window->dosbox.cpu_percent).c_str(), format("%.1f", window->dosbox.peak_mb).c_str());
            std::printf("| window against DOSBox | CPU %s times (no card: %s), memory %s times | |\n",
                        format("%.2f", window->with_card.cpu_percent / window->dosbox.cpu_percent).c_str(),
                        format("%.2f", window->without_card.cpu_percent / window->dosbox.cpu_percent).c_str(),
                        format("%.2f", window->with_card.peak_mb / window->dosbox.peak_mb).c_str());
        }
        if (!sound_server) std::printf("| (no sound server: SDL's dummy audio, whose clock runs fast; underruns are its own) | | |\n");
    }
    if (first_frame_ms) std::printf("| process start to the first frame on screen | %s ms | |\n", format("%.0f", *first_frame_ms).c_str());
    for (size_t scene = 0; scene < scenes.size(); ++scene) {
        const SceneFigures& s = scenes[scene];
        std::string detail = "call " + std::to_string(s.costliest.call) + (s.costliest.call == 0 ? " (with the loader)" : "") +
                             "; mean " + format("%.0f us", s.mean_us) + " over " + grouped(static_cast<double>(s.frames)) + " frames";
        if (s.breakdown) {
            double named = 0;
            detail += "; ";
            for (const Part& part : parts()) {
                const auto found = s.breakdown->parts.find(part.name);
                if (found == s.breakdown->parts.end() || found->second / s.breakdown->total < 0.005) continue;
                named += found->second;
                detail += std::string(part.name) + " " + format("%.0f%%", 100.0 * found->second / s.breakdown->total) + ", ";
            }
            detail += "other " + format("%.0f%%", 100.0 * (s.breakdown->total - named) / s.breakdown->total);
        }
        std::printf("| scene %zu (%s), costliest frame | %s ms | %s |\n", scene, kSceneNames[scene],
                    format("%.2f", s.costliest.us / 1000.0).c_str(), detail.c_str());
    }
}

Settings parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--program") {
            settings.program = fs::absolute(value()).string();
        } else if (argument == "--dos-program") {
            settings.dos_program = fs::absolute(value()).string();
        } else if (argument == "--runs") {
            settings.runs = std::max(1, std::stoi(value()));
        } else if (argument == "--window-frames") {
            settings.window_frames = std::stoull(value());
        } else if (argument == "--no-window") {
            settings.window = false;
        } else if (argument == "--no-scenes") {
            settings.scenes = false;
        } else if (argument == "--no-profile") {
            settings.profile = false;
        } else {
            throw std::runtime_error("unknown argument " + argument);
        }
    }
    if (settings.program.empty()) throw std::runtime_error("--program names the zobravine to measure");
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bool profiling = argc == 4 && std::string(argv[1]) == "--profile";
        const bool timing = argc == 3 && std::string(argv[1]) == "--time-scene";
        const Settings settings = profiling || timing ? Settings{} : parse(argc, argv);
        // The demo in this process reads the generated data set from the current directory.
        if (chdir(ZOBRAVINE_DATA_DIR) != 0) throw std::runtime_error("no data set at " ZOBRAVINE_DATA_DIR);
        if (profiling) return profile_frame(uint16_t(std::stoi(argv[2])), std::stoull(argv[3]));
        if (timing) return time_scene_frames(uint16_t(std::stoi(argv[2])));
        // Where the runs leave their files (the sound server's, DOSBox's, the profiles), removed at the end.
        TestFolder folder;
        const std::string self = fs::read_symlink("/proc/self/exe").string();

        std::optional<SoundServer> sound;
        if (on_path("pulseaudio")) sound.emplace();
        std::optional<WindowPhase> window;
        std::optional<double> first_frame;
        if (settings.window) {
            std::fprintf(stderr, "bench: the window and DOSBox, %d rounds of %.0f s\n", settings.runs,
                         static_cast<double>(settings.window_frames) / 59.7);
            window = measure_window(settings, folder.path(), sound ? &*sound : nullptr);
            std::fputs("bench: start to the first frame\n", stderr);
            first_frame = start_to_first_frame(settings, folder.path(), sound ? &*sound : nullptr);
        }
        std::fputs("bench: the whole loop headless\n", stderr);
        std::vector<std::pair<std::string, HeadlessFigures>> headless;
        headless.emplace_back("no card", headless_loop(settings, {"--no-adlib"}));
        headless.emplace_back("Nuked", headless_loop(settings, {}));
        headless.emplace_back("Woody", headless_loop(settings, {"--opl", "woody"}));
        std::fputs("bench: the Nuked core alone\n", stderr);
        const CardWrites recorded = record_card_writes();
        std::vector<double> alone;
        bool same = true;
        for (int run = 0; run < settings.runs; ++run) {
            bool this_same = false;
            alone.push_back(replay_card_writes(recorded, this_same));
            same = same && this_same;
        }
        std::vector<SceneFigures> scenes;
        if (settings.scenes) {
            std::fputs("bench: the scenes' frames\n", stderr);
            scenes = measure_scenes(settings, folder.path(), self);
        }
        print_table(settings, headless, median(alone), same, window, first_frame, scenes, sound.has_value());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
