#include "host/program/run.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "host/command_line/settings.h"
#include "host/desktop/audio.h"
#include "host/session/session.h"
#include "host/system/system.h"
#include "pc/machine.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The session's hold on one machine, given back however the run on it ends.
class Attached {
public:
    Attached(Session& session, pc::Machine& machine) : session_(session) { session_.attach(machine); }
    ~Attached() { session_.detach(); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    Session& session_;
};

// --list-audio-devices: the names on standard output, one a line; status 1 when there are none.
int list_audio_devices() {
    std::string why;
    const std::vector<std::string> names = audio_device_names(why);
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    if (names.empty()) std::fprintf(stderr, "zobravine: no audio devices: %s\n", why.c_str());
    return names.empty() ? 1 : 0;
}

}  // namespace

int run(const Options& options, const Program& program) {
    Session session(options);
    // Going back to a scene replays the program from power-on, on a new machine.
    while (true) {
        pc::Machine machine(options.machine);
        Attached attached(session, machine);
        std::vector<std::string> arguments{"zobravine"};
        if (options.scene) arguments.push_back(*options.scene);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int status = machine.run([&] { return program(static_cast<int>(arguments.size()), argv.data()); });
        if (session.replay_asked()) continue;
        const int result = session.finish(status);
        if (options.stats) std::fprintf(stderr, "%s\n", stats_line(session.stats()).c_str());
        return result;
    }
}

void enter_data_directory(Options& options) {
    auto absolute = [](std::string& path) {
        if (!path.empty()) path = fs::absolute(path).string();
    };
    if (options.save_dir.empty()) options.save_dir = fs::current_path().string();
    absolute(options.trace);
    absolute(options.wav);
    absolute(options.record);
    for (Screenshot& shot : options.screenshots) absolute(shot.file);

    std::error_code error;
    if (!options.data_dir.empty()) {
        fs::current_path(options.data_dir, error);
        if (error) throw std::runtime_error("cannot use data directory " + options.data_dir + ": " + error.message());
        return;
    }
    if (fs::is_directory("maps", error)) return;
    const std::vector<fs::path> places = data_set_places();
    for (const fs::path& place : places) {
        if (fs::is_directory(place / "maps", error)) {
            fs::current_path(place, error);
            if (error) throw std::runtime_error("cannot use data directory " + place.string() + ": " + error.message());
            return;
        }
    }
    std::string looked = fs::current_path().string();
    for (const fs::path& place : places) looked += ", " + place.string();
    throw std::runtime_error("no data set (a folder with maps/, sprites/ and music/) in " + looked +
                             "; give its folder with --data DIR");
}

std::vector<fs::path> data_set_places() {
    const fs::path program = executable_directory();
    if (program.empty()) return {};
    // The build's own data set lies beside the program; an installed one where the install put
    // it, found from the program so that a moved prefix still finds it.
    return {program / "data", (program / ZOBRAVINE_INSTALLED_DATA).lexically_normal()};
}

int main(int argc, char** argv, const Program& program) {
    prepare_process();
    try {
        Options options = parse_options(argc, argv);
        if (options.help) {
            std::fputs(usage(settings_file()).c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::fputs(version_line().c_str(), stdout);
            return 0;
        }
        if (options.list_audio_devices) return list_audio_devices();
        apply_settings(options, load_settings(settings_file()));
        enter_data_directory(options);
        catch_stop_signals();
        return run(options, program);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "zobravine: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zobravine: %s\n", error.what());
        return 1;
    } catch (...) {
        std::fputs("zobravine: stopped by an unexpected failure\n", stderr);
        return 1;
    }
}

}  // namespace host
