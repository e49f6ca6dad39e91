// The canny-edge command: options in, files out, an exit status back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the tool with the arguments that follow the program name. Results and
// help go to out, errors to err; progress lines are written to err only when
// showProgress is set (the caller's standard error is a terminal). Returns the
// exit status: 0 when every file was done, 1 when any failed, 2 for a usage
// error.
int RunCannyEdge(const std::string& programName, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err, bool showProgress);
