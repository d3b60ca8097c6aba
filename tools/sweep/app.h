// corvane-sweep as a callable program: parses the command line, builds the
// scene, runs the sweeps and writes the outputs.  main() only forwards here,
// so the tests run the whole program in-process.
#ifndef CORVANE_SWEEP_APP_H
#define CORVANE_SWEEP_APP_H

#include <ostream>

namespace sweep {

// Exit status: 0 done, 1 a run-time failure (unreadable recording, output
// that cannot be written, engine failure), 2 bad usage.
int runApp(int argc, const char *const *argv, std::ostream &out, std::ostream &err, bool terminal = false);

}  // namespace sweep

#endif
