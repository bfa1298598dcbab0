// A fresh machine for each test, installed as the one pc.h talks to, with its console kept off
// the test's standard output.
#pragma once

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/pc.h"

class MachineTest : public ::testing::Test {
protected:
    explicit MachineTest(const pc::MachineConfig& config = {}) : machine(config) {
        machine.bios().set_echo(false);
        pc::install_machine(&machine);
    }
    ~MachineTest() override { pc::install_machine(nullptr); }

    pc::Machine machine;
};
