/*
 * Checks that the library links and reports the version number 205.
 */
#include "dsp/verira.h"
#include <gtest/gtest.h>
TEST(Smoke, Version) { EXPECT_EQ(dsp_version(), 205); }
