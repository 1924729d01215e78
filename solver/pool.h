// pool.h -- worker threads, started once, that share out the numbered tasks of a job.
// Internal to the solver.
//
// Design note. A job is a count of tasks; every taking thread claims the next task number
// from one counter, so a thread that the system does not run simply takes fewer tasks and
// the job ends as soon as its tasks have. Idle workers spin briefly for the next job and
// then sleep, so a busy machine loses no processor to them.
#pragma once

// A task of a job: does task number t of the job whose data is ctx. Must not throw.
using pool_task = void (*)(void *ctx, int t);

// pool_size: the threads a job can have on this machine, the caller's included (1 or more).
int pool_size();

// pool_idle: how many threads a job should have now: the processors this thread may run
// on, less those busy with other runnable threads of the machine (1 or more, at most
// pool_size()). Reads /proc/loadavg; all the processors when it cannot.
int pool_idle();

// pool_run: runs task(ctx, t) once for every t < tasks, on at most `threads` threads of
// which the calling thread is one, and returns when every task has ended. The workers are
// started by the first call that wants them, as many as can be (each with a stack of 1 MB);
// when not one can, or threads is 1, or another thread is running a job, the caller runs
// the tasks alone in increasing order.
void pool_run(int threads, int tasks, pool_task task, void *ctx);

// Work the calling thread does beside a job's tasks.
using pool_aside = void (*)(void *aside_ctx);

// pool_run_aside: pool_run, with the calling thread running aside(aside_ctx) once the job
// has started and before it takes tasks itself; aside may wait for tasks of the job, taking
// them with pool_help meanwhile. When the caller runs the job alone, aside comes after all
// its tasks.
void pool_run_aside(int threads, int tasks, pool_task task, void *ctx, pool_aside aside,
                    void *aside_ctx);

// pool_help: from inside an aside, runs one task of the job that no thread has taken yet.
// Returns false when none is left (or when called from anywhere else).
bool pool_help();
