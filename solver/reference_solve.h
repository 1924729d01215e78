// reference_solve.h -- the solve of the source strengths in its plainest form: the
// influence matrix, a copy of it, Meschach's LUfactor and LUsolve. The tests and the
// benchmarks hold lu_factor and the whole run to it; the program never calls it.
#pragma once

#include "solver/flow.h"
#include "solver/source_kernel.h"

// reference_influence: fills the n x n matrix a with the influence matrix of the loaded
// contour (row i: control point i, column j: source j), as solve_sources builds it.
inline void reference_influence(MAT *a) {
    const int n = static_cast<int>(a->m);
    Real **cp = flow_model.control_points->me, **nrm = flow_model.normals->me;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const double dx = cp[i][0] - cp[j][0], dy = cp[i][1] - cp[j][1];
            a->me[i][j] = j == i ? source_self_normal(1, flow_model.panel_lengths->ve[i])
                                 : source_normal(dx, dy, nrm[i][0], nrm[i][1]);
        }
}

// reference_solve: the source strengths of the loaded contour for free_stream into
// flow_model.source_strengths, factorised by LUfactor on a copy of the matrix. Meschach's
// errors take their default course (the process ends).
inline void reference_solve() {
    const int n = flow_node_count();
    const mat_ptr a(m_get(n, n));
    reference_influence(a.get());
    const vec_ptr b(v_get(static_cast<unsigned>(n)));
    for (int i = 0; i < n; i++)
        b->ve[i] = -(flow_model.free_stream->ve[0] * flow_model.normals->me[i][0] +
                     flow_model.free_stream->ve[1] * flow_model.normals->me[i][1]);
    const mat_ptr lu(m_copy(a.get(), nullptr));
    const perm_ptr pivot(px_get(static_cast<unsigned>(n)));
    LUfactor(lu.get(), pivot.get());
    vec_ptr x(v_get(static_cast<unsigned>(n)));
    LUsolve(lu.get(), pivot.get(), b.get(), x.get());
    flow_model.source_strengths = std::move(x);
}
