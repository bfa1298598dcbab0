// The interval timer, the interrupt controller and the INT 08h / INT 1Ch path.
#include <gtest/gtest.h>

#include "pc/pic.h"
#include "pc/pit.h"
#include "support/machine_test.h"

namespace {

// Global because count_user_tick goes into the vector table as a plain function with nowhere to
// keep state; the TimerTest constructor zeroes it, so no count leaks from one test to the next.
int user_ticks = 0;
void count_user_tick() { ++user_ticks; }

// Channel 0, low then high byte, mode 3: what a program writes to speed the tick up.
void program_divisor(uint16_t divisor) {
    outp(0x43, 0x36);
    outp(0x40, static_cast<uint8_t>(divisor));
    // The order must match the mode byte: 19886 is 0x4DAE, so 0xAE goes out first and 0x4D second.
    outp(0x40, static_cast<uint8_t>(divisor >> 8));
}

class TimerTest : public MachineTest {
protected:
    TimerTest() { user_ticks = 0; }
};

TEST_F(TimerTest, PowerOnRateIsTheBiosTick) {
    EXPECT_EQ(machine.pit().divisor(), 65536u);
    machine.advance(10 * pc::kSecond);
    // 1 193 182 / 65536 = 18.2065 Hz
    EXPECT_EQ(machine.pit().ticks(), 182u);
}

TEST_F(TimerTest, Divisor19886GivesSixtyTicksASecond) {
    machine.set_picture_wanted(false);  // 60 000 frames nobody looks at
    program_divisor(19886);
    const uint64_t before = machine.pit().ticks();
    machine.advance(1000 * pc::kSecond);
    // 1 193 182 / 19886 = 60.0011 Hz: 60 001 edges in 1000 s.
    EXPECT_EQ(machine.pit().ticks() - before, 60001u);
}

TEST_F(TimerTest, DivisorZeroCounts65536) {
    program_divisor(0);
    EXPECT_EQ(machine.pit().divisor(), 65536u);
}

TEST_F(TimerTest, UserTickRunsOncePerTimerInterrupt) {
    set_vector(0x1C, &count_user_tick);
    program_divisor(19886);
    machine.advance(pc::kSecond);
    EXPECT_EQ(user_ticks, 60);
    EXPECT_EQ(machine.pic().in_service(), 0) << "the BIOS ends every timer interrupt";
}

TEST_F(TimerTest, InterruptsWaitWhileDisabledAndCollapseIntoOne) {
    set_vector(0x1C, &count_user_tick);
    program_divisor(19886);
    disable();
    machine.advance(pc::kSecond / 2);
    EXPECT_EQ(user_ticks, 0);
    enable();
    EXPECT_EQ(user_ticks, 0) << "taken when time next advances, not inside the statement";
    // One nanosecond is enough, since the request has been pending since the disabled half second,
    // in which about 30 edges went by.
    machine.advance(1);
    // The request latch holds one edge however many passed.
    EXPECT_EQ(user_ticks, 1);
}

TEST_F(TimerTest, HandlerRunsWithInterruptsDisabled) {
    // Static so that the captureless lambda can reach it, and true at first so that a handler that
    // never ran fails the test.
    static bool enabled_inside = true;
    set_vector(0x1C, [] { enabled_inside = pc::current_machine().interrupts_enabled(); });
    program_divisor(19886);
    // A thirtieth of a second is two periods at 60 Hz, so the handler has run by the end.
    machine.advance(pc::kSecond / 30);
    EXPECT_FALSE(enabled_inside);
    EXPECT_TRUE(machine.interrupts_enabled());
}

TEST_F(TimerTest, DefaultUserTickReturnsAtOnce) {
    const InterruptHandler original = get_vector(0x1C);
    ASSERT_NE(original, nullptr);
    program_divisor(19886);
    machine.advance(pc::kSecond);
    EXPECT_EQ(machine.bios().tick_count(), 60u);
}

TEST(PicTest, EndOfInterruptReleasesTheLevel) {
    pc::Pic pic;
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), -1) << "the same level is still in service";
    // 0x20 on port 0x20 is the end-of-interrupt command. The second raise stayed latched while the
    // level was in service, so the next acknowledge finds it without a third raise.
    pic.write_port(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x08);
}

TEST(PicTest, MaskedRequestsWait) {
    pc::Pic pic;
    pic.write_port(0x21, 0xFF);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), -1);
    pic.write_port(0x21, 0xFE);
    EXPECT_EQ(pic.acknowledge(), 0x08);
}

}  // namespace
