/*
 * Opens libpulse at run time and fills a single table of function pointers from it, all or
 * nothing. The first call of pulseLibrary() runs load(), which looks up each symbol by name and
 * hands out the table only when none is missing. Success and failure are both kept for the life of
 * the process, so a caller tests library for null once and then calls through its pointers.
 */
#include "platform/audio/pulse_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace vorna {
namespace {

PulseLibraryResult load() {
  PulseLibraryResult result;
  // Local: its symbols serve this table only. Never closed, as libpulse
  // cannot be unloaded safely while a context of it may live.
  void* handle = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() clears its message as it returns it, so it is read just once; it may also give
    // null.
    const char* why = ::dlerror();
    result.error = std::string("PulseAudio's client library cannot be loaded: ") + (why ? why : "libpulse.so.0");
    return result;
  }
  // Static, since the result carries a pointer to it out of this function.
  static PulseLibrary library;
  std::string missing;
  // As function is a reference, remove_reference_t yields the pointer type that dlsym's result is
  // cast to. Only the first name not found is kept for the message.
  auto bind = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
    if (function == nullptr && missing.empty()) missing = name;
  };
  bind(library.mainloop_new, "pa_mainloop_new");
  bind(library.mainloop_free, "pa_mainloop_free");
  bind(library.mainloop_get_api, "pa_mainloop_get_api");
  bind(library.mainloop_prepare, "pa_mainloop_prepare");
  bind(library.mainloop_poll, "pa_mainloop_poll");
  bind(library.mainloop_dispatch, "pa_mainloop_dispatch");
  bind(library.context_new, "pa_context_new");
  bind(library.context_unref, "pa_context_unref");
  bind(library.context_connect, "pa_context_connect");
  bind(library.context_disconnect, "pa_context_disconnect");
  bind(library.context_get_state, "pa_context_get_state");
  bind(library.context_errno, "pa_context_errno");
  bind(library.context_get_server, "pa_context_get_server");
  bind(library.stream_new, "pa_stream_new");
  bind(library.stream_unref, "pa_stream_unref");
  bind(library.stream_connect_playback, "pa_stream_connect_playback");
  bind(library.stream_disconnect, "pa_stream_disconnect");
  bind(library.stream_get_state, "pa_stream_get_state");
  bind(library.stream_writable_size, "pa_stream_writable_size");
  bind(library.stream_write, "pa_stream_write");
  bind(library.stream_drain, "pa_stream_drain");
  bind(library.stream_flush, "pa_stream_flush");
  bind(library.stream_get_buffer_attr, "pa_stream_get_buffer_attr");
  bind(library.operation_get_state, "pa_operation_get_state");
  bind(library.operation_cancel, "pa_operation_cancel");
  bind(library.operation_unref, "pa_operation_unref");
  bind(library.stream_update_timing_info, "pa_stream_update_timing_info");
  bind(library.stream_get_timing_info, "pa_stream_get_timing_info");
  bind(library.timeval_age, "pa_timeval_age");
  bind(library.strerror, "pa_strerror");
  if (!missing.empty()) {
    result.error = "PulseAudio's client library libpulse.so.0 lacks " + missing;
    return result;
  }
  result.library = &library;
  return result;
}

}  // namespace

const PulseLibraryResult& pulseLibrary() {
  // Initialised once even when several threads call together: the others wait for load() to end.
  static const PulseLibraryResult result = load();
  return result;
}

}  // namespace vorna
