// Debug console of the platform: one sink for the engine's debug prints.
// Text goes to standard error, and only while the debug level is above 0.
// The sink takes finished text; it never interprets a format string, so
// text from anywhere (object names, messages) is written as it stands.
#ifndef PLATFORM_DEBUG_SINK_H
#define PLATFORM_DEBUG_SINK_H

namespace plat {

void debug_set_level(int level);
int debug_level();

// Writes text unchanged when the level is above 0; a null text writes nothing.
void debug_write(const char *text);

}  // namespace plat

#endif
