// The emulated PC's life cycle: who the program runs under and how it ends.
//
// A program of celkit runs straight through from its main routine.  The
// graphical ones run under a Host: the SDL window or the headless runner.
// The host hears when the graphics mode is set and restored, when the program
// waits for console input, and it decides how the process ends.  Converters
// run with no host at all and never touch the emulated PC.
#pragma once

namespace pc {

class Host {
public:
    virtual ~Host() = default;
    // setSuperVGAMode has switched to the 640 x 480 x 256 mode.
    virtual void on_mode_set() { }
    // restoreMode is about to leave the graphics mode: page 0 and the colour
    // table hold the last graphics screen.  Called on the program's thread.
    virtual void on_mode_restored() { }
    // The program goes to sleep (true) until a key comes, in console input
    // or in its polling loop's idle routine, or goes on (false).  Called on
    // the program's thread: the screen is as the program left it.
    virtual void on_program_wait(bool /*waiting*/) { }
    // The program ends with `status` (from Error or a normal return).  Called
    // on the program's thread; must not return.
    [[noreturn]] virtual void on_terminate(int status) = 0;
};

// Installs the host for this process (nullptr: none).  Not thread-safe: set it
// before the program starts.
void set_host(Host* host);
Host* host();

// Registers `hook` to run once when the program ends, whichever way: from
// terminate (Error), or when its main routine returns (the hosts call
// run_program_end_hooks).  For devices a program takes over, such as the
// keyboard vector.  Program thread only; a hook registered twice runs once.
void at_program_end(void (*hook)());
// Runs the registered hooks, most recent first, and forgets them.  Program
// thread only.
void run_program_end_hooks();

// Ends the program with `status`: runs the program's end hooks, flushes
// standard output and hands over to the host, or exits the process when
// there is none.
[[noreturn]] void terminate(int status);

// Flushes standard output unless another thread is in the middle of writing
// to it: for a host that ends the process while the program may still run.
void flush_stdout_if_free();

} // namespace pc
