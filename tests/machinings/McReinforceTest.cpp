// Reinforcing planks made from a reinforcement machining of a timber plank.
#include <gtest/gtest.h>

namespace {}  // namespace
