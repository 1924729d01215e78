// lu.h -- LU factorisation with row interchanges, bit for bit Meschach's LUfactor.
// Blocked, with vector kernels chosen at run time and the solver's worker threads.
//
// Design note. LUfactor scales each row position by the largest magnitude of the row it
// holds before any elimination (the scale stays with the position when rows move), takes
// at step k the first row i >= k with the largest |a[i][k]| / scale[i], swaps whole rows,
// stores l = a[i][k] / a[k][k] and makes every a[i][j], j > k, a rounded multiply and then
// a rounded subtraction, a[i][j] - l * a[k][j]. A column with no usable pivot gets
// a[k][k] = 0 and nothing else. The blocked form performs the very same operations on
// every element in the same order of k, only at other times: a panel of columns is
// factorised as LUfactor does it, then its row swaps, the rows of U to its right and the
// trailing update follow, each element's subtractions taken in increasing k. So the
// factors and the permutation are LUfactor's to the bit.
#pragma once

#include "mesch.h"

// Kernels of the trailing update.
constexpr int lu_kernel_plain = 0; // portable C++, for any processor
constexpr int lu_kernel_avx2 = 1;  // 4-double vectors, only where the processor has AVX2

// How one factorisation is run; any plan gives the same bits.
struct lu_plan {
    int kernel;  // lu_kernel_plain, or lu_kernel_avx2 where lu_kernel_runs says so
    int threads; // at most this many threads, the caller's included (1 or more)
    int block;   // columns per panel (1 or more)
};

// lu_kernel_runs: whether this processor runs the kernel.
bool lu_kernel_runs(int kernel);

// lu_plan_for: the plan lu_factor takes for an m x n matrix on this machine: the widest
// kernel, and threads only where the matrix is large enough for them to pay.
lu_plan lu_plan_for(int m, int n);

// lu_factor: factorises a in place as LUfactor(a, pivot) does: on return the strictly
// lower part of a holds L (unit diagonal), the rest U, and pivot the row interchanges, for
// LUsolve. a is m x n of any shape; pivot has m entries. Returns a. Raises Meschach's
// error (through the library's error handling, like LUfactor) E_NULL when a or pivot is
// null, E_SIZES when pivot has not m entries, E_MEM when scratch memory runs out; a and
// pivot are untouched in those cases. lu_factor_with runs with the given plan.
MAT *lu_factor(MAT *a, PERM *pivot);
MAT *lu_factor_with(MAT *a, PERM *pivot, const lu_plan &plan);
