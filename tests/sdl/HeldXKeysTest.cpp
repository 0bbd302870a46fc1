#include "platform/sdl/HeldXKeys.h"

#include <array>

#include <gtest/gtest.h>

namespace dialclock {
namespace {

// A key vector as X lays it out: keycode k is bit k % 8 of byte k / 8.
std::array<char, HeldXKeys::keyVectorBytes> vectorWith(std::initializer_list<unsigned> keycodes)
{
    std::array<char, HeldXKeys::keyVectorBytes> vector{};
    for (unsigned keycode : keycodes) vector[keycode / 8] = static_cast<char>(vector[keycode / 8] | (1 << (keycode % 8)));
    return vector;
}

TEST(HeldXKeysTest, HoldsExactlyTheKeysOfTheLatestVectorUntilEachIsLetGo)
{
    HeldXKeys held;
    // Return and Escape on an evdev keyboard, the lowest and the highest keycode, and one in the
    // byte whose top bit makes a negative char.
    held.noteDown(vectorWith({36, 9, 0, 255, 199}));
    for (unsigned keycode : {36u, 9u, 0u, 255u, 199u}) EXPECT_TRUE(held.isHeld(keycode)) << keycode;
    for (unsigned keycode : {37u, 8u, 1u, 254u, 198u, 256u}) EXPECT_FALSE(held.isHeld(keycode)) << keycode;

    held.released(36);
    EXPECT_FALSE(held.isHeld(36));
    EXPECT_TRUE(held.isHeld(9));
    held.released(300);  // no such keycode: nothing changes

    held.noteDown(vectorWith({38}));  // the focus came back with only 'a' down
    EXPECT_TRUE(held.isHeld(38));
    EXPECT_FALSE(held.isHeld(9));
}

}  // namespace
}  // namespace dialclock
