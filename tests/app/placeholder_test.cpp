/*
 * One test that always passes, so the suite has something to run.
 */
#include <gtest/gtest.h>
TEST(Placeholder, BuildsTheSuite) { SUCCEED(); }
