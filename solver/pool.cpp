// pool.cpp -- the solver's worker threads.
// One job at a time; its state is one counter word that carries the job's number beside the
// next task, so a worker that wakes late cannot take a task of a job it never saw.
#include "pool.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Rounds of the spin before an idle worker sleeps: some tens of microseconds, about the
// gap between two jobs of one factorisation.
constexpr int spin_rounds = 4000;

constexpr uint64_t task_mask = 0xffffffffu;
constexpr uint64_t closed = task_mask; // a task number no job has

inline void relax() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

struct pool_state {
    // job << 32 | next task. Between jobs it holds `closed`, while the job's fields change.
    std::atomic<uint64_t> next{0};
    std::atomic<uint32_t> job{0}; // what idle workers wait on
    std::atomic<int> done{0};     // tasks of the current job that have ended
    std::atomic<int> tasks{0};
    std::atomic<int> threads{0};
    std::atomic<pool_task> task{nullptr};
    std::atomic<void *> ctx{nullptr};
    std::atomic<bool> stop{false};
    std::mutex running; // one job at a time
    std::vector<pthread_t> workers;

    // Takes and runs one task of job j; false when it has none left.
    bool work_one(uint32_t j) {
        for (;;) {
            uint64_t cur = next.load(std::memory_order_acquire);
            if ((cur >> 32) != j) return false;
            const uint64_t t = cur & task_mask;
            // Read before the claim: the claim succeeds only while job j is unfinished, and
            // the fields do not change before it has finished.
            const pool_task fn = task.load(std::memory_order_relaxed);
            void *const arg = ctx.load(std::memory_order_relaxed);
            if (t >= static_cast<uint64_t>(tasks.load(std::memory_order_relaxed))) return false;
            if (!next.compare_exchange_weak(cur, cur + 1, std::memory_order_acq_rel)) continue;
            fn(arg, static_cast<int>(t));
            done.fetch_add(1, std::memory_order_release);
            return true;
        }
    }

    void work(uint32_t j) {
        while (work_one(j)) {
        }
    }

    void worker(int index) {
        uint32_t seen = 0;
        for (;;) {
            uint32_t j = job.load(std::memory_order_acquire);
            for (int i = 0; j == seen && i < spin_rounds; i++) {
                relax();
                j = job.load(std::memory_order_acquire);
            }
            if (j == seen) {
                job.wait(seen, std::memory_order_acquire);
                continue;
            }
            seen = j;
            if (stop.load(std::memory_order_acquire)) return;
            if (index < threads.load(std::memory_order_relaxed)) work(j);
        }
    }

    ~pool_state() {
        stop.store(true, std::memory_order_release);
        job.fetch_add(1, std::memory_order_acq_rel);
        job.notify_all();
        for (pthread_t t : workers) pthread_join(t, nullptr);
    }
};

// A worker's stack: its tasks keep a few kilobytes there, while the threads' default (the
// stack limit, 8 MB as a rule) would reserve 8 MB of address space for each worker.
constexpr size_t worker_stack = size_t{1} << 20;

// What a worker's thread starts from.
struct worker_start {
    pool_state *pool;
    int index;
};

void *worker_main(void *arg) {
    const worker_start *start = static_cast<const worker_start *>(arg);
    start->pool->worker(start->index);
    return nullptr;
}

int machine_threads() {
    static const int n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return n;
}

// The pool, started on first use, with the workers that could be started; null when not
// one could (nor the memory for the pool).
pool_state *the_pool() {
    static std::vector<worker_start> starts; // where the workers' threads find their index
    static const std::unique_ptr<pool_state> pool = []() -> std::unique_ptr<pool_state> {
        std::unique_ptr<pool_state> p;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return nullptr;
        try {
            p = std::make_unique<pool_state>();
            starts.reserve(static_cast<size_t>(machine_threads()));
            p->workers.reserve(static_cast<size_t>(machine_threads()));
        } catch (const std::bad_alloc &) {
            pthread_attr_destroy(&attr);
            return nullptr;
        }
        pthread_attr_setstacksize(&attr, worker_stack);
        for (int i = 1; i < machine_threads(); i++) {
            starts.push_back({p.get(), i});
            pthread_t t;
            if (pthread_create(&t, &attr, worker_main, &starts.back()) != 0)
                break; // a job runs on the workers that started, or on its caller alone
            p->workers.push_back(t);
        }
        pthread_attr_destroy(&attr);
        if (p->workers.empty()) return nullptr;
        return p;
    }();
    return pool.get();
}

void run_alone(int tasks, pool_task task, void *ctx) {
    for (int t = 0; t < tasks; t++) task(ctx, t);
}

// The job whose aside this thread is running, for pool_help.
thread_local pool_state *helping = nullptr;
thread_local uint32_t helping_job = 0;

} // namespace

int pool_size() {
    return machine_threads();
}

int pool_idle() {
    int cpus = machine_threads();
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = std::min(cpus, CPU_COUNT(&set));
    // The fourth field, "runnable/total", counts this thread among the runnable ones.
    int runnable = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%*s %*s %*s %d", &runnable) != 1) runnable = 0;
        std::fclose(f);
    }
    return std::clamp(cpus - std::max(runnable - 1, 0), 1, std::max(cpus, 1));
}

bool pool_help() {
    return helping && helping->work_one(helping_job);
}

void pool_run(int threads, int tasks, pool_task task, void *ctx) {
    pool_run_aside(threads, tasks, task, ctx, nullptr, nullptr);
}

void pool_run_aside(int threads, int tasks, pool_task task, void *ctx, pool_aside aside,
                    void *aside_ctx) {
    pool_state *p = threads > 1 && tasks > 1 ? the_pool() : nullptr;
    std::unique_lock<std::mutex> lock;
    if (p) lock = std::unique_lock(p->running, std::try_to_lock);
    if (!p || !lock.owns_lock()) {
        run_alone(tasks, task, ctx);
        if (aside) aside(aside_ctx);
        return;
    }
    const uint32_t j = p->job.load(std::memory_order_relaxed) + 1;
    p->next.store(static_cast<uint64_t>(j) << 32 | closed, std::memory_order_release);
    p->task.store(task, std::memory_order_relaxed);
    p->ctx.store(ctx, std::memory_order_relaxed);
    p->tasks.store(tasks, std::memory_order_relaxed);
    p->threads.store(threads, std::memory_order_relaxed);
    p->done.store(0, std::memory_order_relaxed);
    p->next.store(static_cast<uint64_t>(j) << 32, std::memory_order_release);
    p->job.store(j, std::memory_order_release);
    p->job.notify_all();
    if (aside) {
        helping = p;
        helping_job = j;
        aside(aside_ctx);
        helping = nullptr;
    }
    p->work(j);
    // The remaining tasks are running on workers; a worker the system has stopped holds at
    // most one of them.
    for (int i = 0; p->done.load(std::memory_order_acquire) < tasks; i++) {
        if (i < spin_rounds)
            relax();
        else
            std::this_thread::yield();
    }
}
