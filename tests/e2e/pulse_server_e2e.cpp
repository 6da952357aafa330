// The platform tests' private PulseAudio server, built into the end-to-end
// tests as well: they point the program's alsa output at it.
#include "../platform/pulse_server.cpp"
