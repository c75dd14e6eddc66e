#pragma once

namespace cli {

// Overwrites, in the process's own argument strings, the password of every
// "scheme://user:password@host..." argument with "***", so that other users'
// ps and /proc/PID/cmdline no longer show it while the tool runs. Call after the
// arguments were copied. A password shorter than three characters becomes as
// many "*"; the bytes freed at the end of the string are zeroed.
void blankUrlPasswords(int argc, char** argv);

} // namespace cli
