#pragma once

namespace quorvial::app {

// Starts Quorvial: builds the context, sets up the single-instance
// application with its window, and runs until the window is closed. Never
// returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace quorvial::app
