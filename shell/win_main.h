// The program's start-up sequence; its answer is the process exit code.
#pragma once

namespace shell {

int win_main(int argc, const char* const* argv);

}  // namespace shell
