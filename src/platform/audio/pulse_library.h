#pragma once
// libpulse, loaded when first needed (dlopen of libpulse.so.0) rather than
// linked: the program then runs, and reaches ALSA, on a machine without
// PulseAudio's client library and the X11 and D-Bus libraries it pulls in.
// Only the functions the PulseAudio output uses, with libpulse's own
// types from its headers.

#include <pulse/pulseaudio.h>

#include <string>

namespace vorna {

struct PulseLibrary {
  decltype(&::pa_mainloop_new) mainloop_new;
  decltype(&::pa_mainloop_free) mainloop_free;
  decltype(&::pa_mainloop_get_api) mainloop_get_api;
  decltype(&::pa_mainloop_prepare) mainloop_prepare;
  decltype(&::pa_mainloop_poll) mainloop_poll;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch;
  decltype(&::pa_context_new) context_new;
  decltype(&::pa_context_unref) context_unref;
  decltype(&::pa_context_connect) context_connect;
  decltype(&::pa_context_disconnect) context_disconnect;
  decltype(&::pa_context_get_state) context_get_state;
  decltype(&::pa_context_errno) context_errno;
  decltype(&::pa_context_get_server) context_get_server;
  decltype(&::pa_stream_new) stream_new;
  decltype(&::pa_stream_unref) stream_unref;
  decltype(&::pa_stream_connect_playback) stream_connect_playback;
  decltype(&::pa_stream_disconnect) stream_disconnect;
  decltype(&::pa_stream_get_state) stream_get_state;
  decltype(&::pa_stream_writable_size) stream_writable_size;
  decltype(&::pa_stream_write) stream_write;
  decltype(&::pa_stream_drain) stream_drain;
  decltype(&::pa_stream_flush) stream_flush;
  decltype(&::pa_stream_get_buffer_attr) stream_get_buffer_attr;
  decltype(&::pa_stream_update_timing_info) stream_update_timing_info;
  decltype(&::pa_stream_get_timing_info) stream_get_timing_info;
  decltype(&::pa_timeval_age) timeval_age;
  decltype(&::pa_operation_get_state) operation_get_state;
  decltype(&::pa_operation_cancel) operation_cancel;
  decltype(&::pa_operation_unref) operation_unref;
  decltype(&::pa_strerror) strerror;
};

struct PulseLibraryResult {
  const PulseLibrary* library = nullptr;  // loaded once, never unloaded
  std::string error;                      // when library is null: why, for the user
};

// libpulse's functions, loaded on the first call (thread-safe); the same
// answer every time after.
const PulseLibraryResult& pulseLibrary();

}  // namespace vorna
