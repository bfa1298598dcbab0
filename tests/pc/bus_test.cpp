// The port bus: what answers, what floats, what an access costs, and the bus monitor.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pic.h"
#include "support/machine_test.h"

namespace {

using BusTest = MachineTest;

TEST_F(BusTest, UnclaimedPortsFloatAndEveryAccessCostsOneMicrosecond) {
    const pc::Nanos before = machine.now();
    EXPECT_EQ(inp(0x2F8), 0xFF);
    outp(0x2F8, 0x12);
    EXPECT_EQ(inp(0x2F8), 0xFF);
    EXPECT_EQ(machine.now() - before, 3 * pc::kPortAccessCost);
}

TEST_F(BusTest, WordOutSendsTheLowByteToThePortAndTheHighByteToTheNext) {
    std::vector<pc::Machine::PortAccess> seen;
    machine.set_port_monitor([&](const pc::Machine::PortAccess& access) { seen.push_back(access); });
    outpw(0x3C4, 0x0F02);
    (void)inp(0x3C5);
    machine.set_port_monitor(nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].port, 0x3C4);
    EXPECT_EQ(seen[0].value, 0x02);
    EXPECT_TRUE(seen[0].write);
    EXPECT_EQ(seen[1].port, 0x3C5);
    EXPECT_EQ(seen[1].value, 0x0F);
    EXPECT_EQ(seen[2].port, 0x3C5);
    EXPECT_EQ(seen[2].value, 0x0F) << "the map mask reads back";
    EXPECT_FALSE(seen[2].write);
}

size_t writes_before_tick = 0;
size_t writes_seen = 0;
void note_tick() { writes_before_tick = writes_seen; }

TEST_F(BusTest, AWordOutIsOneInstructionNoInterruptComesBetweenItsBytes) {
    set_vector(0x1C, &note_tick);
    disable();
    while (machine.pic().requests() == 0) machine.advance(pc::kMicrosecond * 100);
    enable();  // the timer's request waits for time to advance
    writes_seen = 0;
    writes_before_tick = 99;
    machine.set_port_monitor([](const pc::Machine::PortAccess& access) {
        if (access.write && (access.port == 0x3C4 || access.port == 0x3C5)) ++writes_seen;
    });
    outpw(0x3C4, 0x0F02);
    machine.set_port_monitor(nullptr);
    EXPECT_EQ(writes_before_tick, 2u) << "the tick came after both bytes";
}

TEST_F(BusTest, AMachineWithoutTheCardLeavesItsPortsFloating) {
    pc::MachineConfig config;
    config.adlib = false;
    pc::Machine bare(config);
    EXPECT_EQ(bare.in(0x388), 0xFF);
}

}  // namespace
