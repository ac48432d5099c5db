// Regression tests of the faults the sweep found, each named after its fault.
#include <gtest/gtest.h>

#include "SweepProject.hpp"
