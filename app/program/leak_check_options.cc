// Built into the program only under the address sanitizer, for its leak check at exit. The first
// run's film plays through the media stack, and with it come two things the check cannot take: its
// plugins' threads hold dynamic thread-local storage whose recorded ranges the check crashed
// reading ("Tracer caught signal 11", after which the program, quit cleanly, exited 1), so that
// storage is not followed; and what the media stack keeps to the end is not ours: PulseAudio's
// client context and what GLib's constructors allocate. The tests that play media say the same.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\nleak:libglib-2.0.so\n"; }
