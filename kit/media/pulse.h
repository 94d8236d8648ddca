#pragma once
// PulseAudio's client library, loaded when the sounds first need it instead
// of linked: it pulls in a dozen libraries of its own, which a program that
// has not played a sound yet should not wait for. A machine without it (or
// with one that lacks a function used here) is a machine without a sound
// device. Only the library's headers are used, for its types.
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <string>

namespace kit::pulse {

// Every function of the library the sound player calls.
#define KIT_PULSE_FUNCTIONS(X)                                                                          \
    X(pa_mainloop_new) X(pa_mainloop_free) X(pa_mainloop_get_api) X(pa_mainloop_prepare)                \
    X(pa_mainloop_poll) X(pa_mainloop_dispatch) X(pa_context_new) X(pa_context_load_cookie_from_file)   \
    X(pa_context_connect) X(pa_context_disconnect) X(pa_context_unref) X(pa_context_get_state)          \
    X(pa_context_errno) X(pa_stream_new) X(pa_stream_unref) X(pa_stream_connect_playback)              \
    X(pa_stream_get_state) X(pa_stream_writable_size) X(pa_stream_write) X(pa_stream_drain)            \
    X(pa_operation_get_state) X(pa_operation_cancel) X(pa_operation_unref) X(pa_usec_to_bytes)         \
    X(pa_bytes_to_usec)

struct Library {
#define KIT_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    KIT_PULSE_FUNCTIONS(KIT_PULSE_MEMBER)
#undef KIT_PULSE_MEMBER
};

// The library with all its functions. The first call loads it, which takes
// some milliseconds; a call while another thread loads it waits for that
// load; later calls return at once. Null when the library or one of its
// functions is missing (not tried again). Any thread.
const Library *library();

// Starts loading the library on a short-lived thread of its own, unless it
// is loaded or being loaded already; returns at once.
void loadInBackground();

// Test seam: the library is loaded from this file name from now on, afresh
// at the next call of library(); empty: the usual libpulse.so.0. A library
// loaded before stays loaded for the sounds that still use it.
void useLibrary(const std::string &fileName);

// Before pa_context_connect: keeps the library from creating a cookie file
// in the home folder. Where none of the cookie files it looks for is there
// (~/.config/pulse/cookie, ~/.pulse-cookie, a cookie-file of a client.conf),
// the library would write a new random one to ~/.config/pulse/cookie; it is
// given a random one in memory instead. A cookie file in place, PULSE_COOKIE
// and a cookie on the X server's root window are used as before (the last
// two come first in the library's own order).
void keepCookieOutOfHome(const Library &library, pa_context *context);

} // namespace kit::pulse
