// The port bus: what answers, what floats, what an access costs, and the bus monitor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pc/bios.h"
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

// What a program sees of input status 1: every poll's value and time, and when the timer's
// handler ran, up to a stop the host asks for at a frame.
struct PollLog {
    std::vector<std::pair<uint8_t, pc::Nanos>> polls;
    std::vector<pc::Nanos> ticks;
    pc::Nanos stopped_at = 0;
    bool operator==(const PollLog&) const = default;
};
PollLog* poll_log = nullptr;
void log_tick() {
    poll_log->ticks.push_back(pc::current_machine().now());
    outp(0x3C4, 0x02);  // a port write from the handler, between two polls
}

PollLog poll_through_frames(bool monitored) {
    pc::Machine machine;
    machine.bios().set_echo(false);
    PollLog log;
    poll_log = &log;
    size_t accesses = 0;
    if (monitored) machine.set_port_monitor([&](const pc::Machine::PortAccess&) { ++accesses; });
    machine.set_frame_listener([&](const pc::Frame& frame) {
        if (frame.number == 5) machine.request_stop();
    });
    machine.run([&] {
        set_vector(0x1C, &log_tick);
        outp(0x43, 0x36);  // the timer at 1 kHz: a request lands in most scan lines' worth of polls
        outp(0x40, 0xA9);
        outp(0x40, 0x04);
        for (int frame = 0;; ++frame) {
            if (frame == 2) bios_set_video_mode(0x13);
            for (int i = 0; i < 3000; ++i) log.polls.emplace_back(inp(0x3DA), machine.now());
            // The flip-flop on data; the poll puts it back on the index, where the next write goes.
            outp(0x3C0, 0x30);
            log.polls.emplace_back(inp(0x3DA), machine.now());
            outp(0x3C0, 0x33);
            log.polls.emplace_back(inp(0x3C0), machine.now());
            if (frame == 3) {
                outp(0x40, 0x54);  // 3 kHz from the middle of a frame: the next request comes sooner
                outp(0x40, 0x01);
            }
            // A request that comes while interrupts are off is taken once they are on again.
            disable();
            for (int i = 0; i < 2000; ++i) log.polls.emplace_back(inp(0x3DA), machine.now());
            enable();
            while (!(inp(0x3DA) & 0x08)) log.polls.emplace_back(0, machine.now());
            while (inp(0x3DA) & 0x08) log.polls.emplace_back(8, machine.now());
        }
        return 0;
    });
    log.stopped_at = machine.now();
    poll_log = nullptr;
    if (monitored) {
        EXPECT_GT(accesses, log.polls.size());
    }
    return log;
}

TEST(BusPollTest, APollAnswersAndCostsTheSameWhetherTheBusIsWatchedOrNot) {
    // A watched bus takes every access the long way; an unwatched one answers repeated polls of
    // input status 1 from the last answer while it holds.
    const PollLog watched = poll_through_frames(true);
    const PollLog unwatched = poll_through_frames(false);
    ASSERT_GT(watched.ticks.size(), 50u);
    EXPECT_TRUE(watched == unwatched) << "polls " << watched.polls.size() << " / " << unwatched.polls.size()
                                      << ", ticks " << watched.ticks.size() << " / " << unwatched.ticks.size()
                                      << ", stopped at " << watched.stopped_at << " / " << unwatched.stopped_at;
}

TEST_F(BusTest, AMachineWithoutTheCardLeavesItsPortsFloating) {
    pc::MachineConfig config;
    config.adlib = false;
    pc::Machine bare(config);
    EXPECT_EQ(bare.in(0x388), 0xFF);
}

}  // namespace
