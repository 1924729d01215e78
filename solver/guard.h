// guard.h -- Meschach calls with the library's errors caught instead of ending the process.
// Internal to the solver.
#pragma once

// A plain function run under the guard; arg carries its inputs and whatever it creates.
using guarded_fn = void (*)(void *arg);

// mes_guard: runs fn(arg) with Meschach's error handling switched to a silent jump back
// here. Returns 0 when fn ran to its end, else the number of the error Meschach raised
// (E_FORMAT, E_SING, E_MEM, ...; -1 for its "unknown error"); the library's error mode, jump buffer
// and error count are as before in both cases, so guards nest. fn leaves by longjmp on an error:
// its frame must hold no object with a destructor, and every object it creates must be reachable
// from arg so that the caller can release it.
int mes_guard(guarded_fn fn, void *arg);

// mes_words: Meschach's own message for an error number ("singular matrix", ...).
const char *mes_words(int code);
