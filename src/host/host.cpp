#include "host/host.h"

#include "driver/driver.h"
#include "pc/machine.h"

namespace host {

int run(int argc, char** argv) {
    pc::Machine machine;
    return machine.run([&] { return demo_main(argc, argv); });
}

}  // namespace host
