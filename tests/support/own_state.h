// The own folders of a test program (own_state.cpp): what a program that replaces itself with
// exec sets to hand them over to its next start.
#pragma once

namespace norvane::test {

// Set in the environment just before the exec: the next start owns the folders and removes them.
inline constexpr const char* kHandedOver = "NORVANE_TEST_OWN_FOLDER_HANDED_OVER";

}  // namespace norvane::test
