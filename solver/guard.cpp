// guard.cpp -- catching Meschach's errors.
// Meschach reports an error by printing it and calling exit(0) unless its error flag asks
// for a longjmp to the global jump buffer `restart`. The guard sets that flag, points
// `restart` here, and puts both back afterwards.
#include "guard.h"
#include "mesch.h"

#include <csetjmp>
#include <cstring>

int mes_guard(guarded_fn fn, void *arg) {
    jmp_buf saved;
    std::memcpy(saved, restart, sizeof(jmp_buf));
    const int old_flag = set_err_flag(EF_SILENT);
    const int old_count = count_errs(0); // counted errors end the process at the 100th
    // code is written only by setjmp's two returns, so it needs no volatile.
    const int code = setjmp(restart);
    if (code == 0) fn(arg);
    set_err_flag(old_flag);
    count_errs(old_count);
    std::memcpy(restart, saved, sizeof(jmp_buf));
    return code;
}

const char *mes_words(int code) {
    // Meschach keeps this table private; these are its words for the errors the
    // solver can meet, in its numbering.
    switch (code) {
    case E_MEM:
        return "can't allocate memory";
    case E_SING:
        return "singular matrix";
    case E_FORMAT:
        return "incorrect format input";
    case E_INPUT:
        return "bad input file/device";
    case E_EOF:
        return "unexpected end-of-file";
    case E_SIZES:
        return "sizes of objects don't match";
    case E_NULL:
        return "NULL objects passed";
    case E_NEG:
        return "negative argument";
    default:
        return "unknown error";
    }
}
