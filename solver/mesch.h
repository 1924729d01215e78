// mesch.h -- the one door to the Meschach matrix library.
// Every file of the project that needs MAT, VEC or PERM includes this header and never
// <meschach/...> directly: Meschach's headers define macros (catch, error, warning, min,
// max, ...) that break C++ and the standard library, and they are undone here.
#pragma once

#include <cmath>
#include <cstdio>
#include <memory>

extern "C" {
#include <meschach/matrix.h>
#include <meschach/matrix2.h>
}

#undef catch
#undef catchall
#undef tracecatch
#undef error
#undef warning
#undef min
#undef max
#undef input
#undef finput
#undef prompter
#undef fprompter
#undef y_or_n
#undef in_int
#undef in_double

// Owners for Meschach objects; each frees its object with the library's own call.
struct mat_free {
    void operator()(MAT *a) const { m_free(a); }
};
struct vec_free {
    void operator()(VEC *v) const { v_free(v); }
};
struct perm_free {
    void operator()(PERM *p) const { px_free(p); }
};
using mat_ptr = std::unique_ptr<MAT, mat_free>;
using vec_ptr = std::unique_ptr<VEC, vec_free>;
using perm_ptr = std::unique_ptr<PERM, perm_free>;
