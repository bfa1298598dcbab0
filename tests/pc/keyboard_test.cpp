// The BIOS type-ahead buffer and the console services around it.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "support/machine_test.h"

namespace {

TEST(KeyboardTest, HoldsFifteenKeysAndDropsTheSixteenth) {
    pc::Keyboard keyboard;
    // The keys are distinct, 'a' to 'o', so the pops below prove first-in, first-out order and
    // that the refused 'z' overwrote nothing.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.press(static_cast<uint8_t>('a' + i), 0x1E));
    EXPECT_FALSE(keyboard.press('z', 0x2C));
    EXPECT_EQ(keyboard.size(), 15u);
    // The mask drops the scan code, since a popped word carries it above the character.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.pop() & 0xFF, 'a' + i);
    EXPECT_TRUE(keyboard.empty());
}

TEST(KeyboardTest, KeepsTheScanCodeInTheHighByte) {
    pc::Keyboard keyboard;
    keyboard.press(27, 0x01);
    // Scan code 0x01 goes above character 27, which is 0x1B: 0x01 << 8 | 0x1B = 0x011B.
    EXPECT_EQ(keyboard.pop(), 0x011B);
}

using ConsoleTest = MachineTest;

TEST_F(ConsoleTest, KeyWaitingCostsTimeSoPollingLoopsAdvance) {
    const pc::Nanos before = machine.now();
    EXPECT_FALSE(key_waiting());
    // If a poll were free, a loop that only waits for a key would hold virtual time still.
    EXPECT_GT(machine.now(), before);
}

TEST_F(ConsoleTest, FlushEmptiesTheBuffer) {
    machine.keyboard().press('a', 0x1E);
    machine.keyboard().press(27, 0x01);
    dos_flush_keyboard();
    EXPECT_FALSE(key_waiting());
}

TEST_F(ConsoleTest, ReadKeyReturnsTheAsciiCode) {
    machine.keyboard().press(' ', 0x39);
    ASSERT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), ' ');
    EXPECT_FALSE(key_waiting());
}

TEST_F(ConsoleTest, PrintfGoesToTheLogAndTheTextScreen) {
    // The line feed moves from row 0 to row 1 and back to column 0; the X then advances the column
    // to 1.
    con_printf("Scene %i.\nX", 13);
    EXPECT_EQ(machine.bios().console_log(), "Scene 13.\nX");
    EXPECT_EQ(machine.bios().cursor_row(), 1);
    EXPECT_EQ(machine.bios().cursor_column(), 1) << "a line feed also returns the carriage";
}

TEST_F(ConsoleTest, CarriageReturnAloneStaysOnTheRow) {
    con_printf("\nLoading...\r");
    EXPECT_EQ(machine.bios().cursor_row(), 1);
    EXPECT_EQ(machine.bios().cursor_column(), 0);
}

TEST_F(ConsoleTest, SleepLetsWholeSecondsPass) {
    const pc::Nanos before = machine.now();
    dos_sleep(2);
    EXPECT_EQ(machine.now() - before, 2 * pc::kSecond);
}

TEST_F(ConsoleTest, ExitUnwindsToRunWithItsStatus) {
    // The status 1 differs from the lambda's own 0, so the result shows that dos_exit left the
    // lambda before its return.
    EXPECT_EQ(machine.run([] {
        dos_exit(1);
        return 0;
    }), 1);
}

}  // namespace
