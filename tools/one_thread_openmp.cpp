// The OpenMP run-time that Debian's static libimagequant is compiled
// against, for a team of one thread.  A converter runs on one thread, as it
// always did: linking the real run-time would add its thread pool, a look at
// the processors at every start and a dlopen that a static program cannot
// honour, for pictures of a screen's size that one thread reduces in a
// fraction of a second.  The page builds libimagequant without OpenMP and
// needs none of this.
//
// These are the only entry points the archive calls.  A parallel region run
// by a team of one is what OpenMP itself does with one thread: the region's
// code asks for its thread number and the team's size and takes the whole
// range.
#include <cstdint>

extern "C" {

// Runs the parallel region `fn` with `data` on the calling thread, whatever
// `num_threads` and `flags` ask (a team of one).
void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags)
{
    static_cast<void>(num_threads);
    static_cast<void>(flags);
    fn(data);
}

// An atomic section's start and end: nothing to exclude in a team of one.
void GOMP_atomic_start() { }
void GOMP_atomic_end() { }

// The team's size, now and at most: 1.
int omp_get_num_threads()
{
    return 1;
}
int omp_get_max_threads()
{
    return 1;
}

// The calling thread's number in its team: 0.
int omp_get_thread_num()
{
    return 0;
}
}
