/*
 * Checks how log lines look under a LogCapture. Warnings and errors get an ORVANE prefix with the
 * site's unit and line number. has_line matches only whole, finished lines, so text without its
 * closing line break or without its prefix is not found. The capture's text stays readable after
 * being copied out before the scope ends.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "graph/log_sites.h"
#include "support/log_capture.h"

TEST(Log, PrefixedLinesCarryUnitAndFixedLine) {
    LogCapture log;
    log_warning(log_site::missing_input, "No input 'position' in 'final.glsl'.");
    log_error(log_site::image_load, "Image 'x.png' couldn't be loaded.");
    log_error(LogSite{"direction", 0}, "no line number");
    EXPECT_EQ(log.text(),
              "ORVANE (node:444) WARNING: No input 'position' in 'final.glsl'.\n"
              "ORVANE (image:250) ERROR: Image 'x.png' couldn't be loaded.\n"
              "ORVANE (direction) ERROR: no line number\n");
    EXPECT_TRUE(log.has_line("ORVANE (image:250) ERROR: Image 'x.png' couldn't be loaded."));
    EXPECT_FALSE(log.has_line("Image 'x.png' couldn't be loaded."));
}

TEST(Log, CaptureEndsWithItsScope) {
    std::string outer;
    {
        LogCapture log;
        log_text("partial");
        EXPECT_FALSE(log.has_line("partial"));  // no line break yet
        log_line("");
        EXPECT_TRUE(log.has_line("partial"));
        outer = log.text();
    }
    EXPECT_EQ(outer, "partial\n");
}
