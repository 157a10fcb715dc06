// A developer's timing probe: when PHOTOCUTOUT_TRACE names a file, each milestone of the program's start
// and of a photo's way to its first matte is appended to it as one line, "<seconds> <milestone>", the
// seconds read from CLOCK_MONOTONIC (the clock of std::chrono::steady_clock), so that another process (the
// launch benchmark) can set the lines beside its own readings of that clock. Without the variable every
// call returns at once and nothing is written.
//
// Milestone names are short fixed texts of the caller's; a name holds no line break. Thread: any.
#pragma once

namespace ui {

// True when the variable named a file that could be opened (read once, on the first call).
bool timingTraceEnabled();

// Appends the milestone with the present time.
void traceMilestone(const char* milestone);

// Appends the milestone the first time this name is given, and never again in this process.
void traceMilestoneOnce(const char* milestone);

} // namespace ui
