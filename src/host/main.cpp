#include <cstdio>
#include <exception>

#include "driver/driver.h"
#include "host/host.h"

int main(int argc, char** argv) {
    try {
        host::Options options = host::parse_options(argc, argv);
        if (options.help) {
            std::fputs(host::usage(), stdout);
            return 0;
        }
        host::enter_data_directory(options);
        return host::run(options, demo_main);
    } catch (const host::UsageError& error) {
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
