// flow.h -- the potential flow past a two-dimensional body: contour, panels, sources, field.
// The whole solution lives in the one global flow_model; the functions below fill and read it.
//
// Design note. The body is a closed polygon of n nodes, listed clockwise. Panel i runs
// from node i to node i+1 (panel n-1 from the last node back to node 0). Every panel
// carries one source at its midpoint; the strengths make the normal velocity vanish at
// every midpoint. Invariants between calls:
//   - nodes, panel_lengths, normals and control_points are either all null (no contour
//     yet) or all describe the same contour of n >= 3 nodes with finite coordinates,
//     whose panel lengths and distances between midpoints are neither zero nor infinite;
//   - source_strengths is null or solved for that contour and for free_stream;
//   - a failing call leaves every member it would have replaced as it was, and leaves
//     what went wrong in flow_last_fault().
#pragma once

#include "mesch.h"

#include <string>
#include <string_view>
#include <vector>

// The most nodes a contour can have.
constexpr int max_contour_nodes = 1000;

// A source of strength Q at c induces Q / (source_divisor * |p - c|^2) * (p - c) at p.
// The divisor is 2 pi rounded to eleven decimals, not 2 pi to full precision.
constexpr double source_divisor = 6.28318530718;

// A panel's own source is a sheet along it: at its midpoint it induces, along its normal,
// the strength divided by sheet_factor times its length (half the sheet's density).
constexpr double sheet_factor = 2.0;

// Status codes. -1 is the one ordinary failure (the file cannot be opened); the others
// are faults that are reported to the caller rather than ending the process.
constexpr int flow_ok = 0;
constexpr int flow_err_open = -1;        // the contour file cannot be opened for reading
constexpr int flow_err_format = -2;      // the file is not a matrix in Meschach's text form
constexpr int flow_err_contour = -3;     // a well-formed matrix that is no usable contour
constexpr int flow_err_solve = -4;       // the linear system is singular, or memory ran out
constexpr int flow_err_free_stream = -5; // the free stream has no direction
constexpr int flow_err_unsolved = -6;    // the field was asked for before a solve

// The shared solution state. Matrices and vectors are Meschach objects, each owned here.
struct flow_state {
    mat_ptr nodes;            // n x 2: x, y of each node, in file order
    vec_ptr panel_lengths;    // n: length of panel i
    mat_ptr normals;          // n x 2: unit normal of panel i, its direction turned
                              // a quarter turn counter-clockwise (out of a clockwise body)
    mat_ptr control_points;   // n x 2: midpoint of panel i, start + half the difference
    vec_ptr free_stream;      // 2: unit vector along the free stream
    vec_ptr source_strengths; // n: total outflow of the source of panel i
    vec_ptr field_vel;        // 2: the velocity of the last field_velocity call; exists
                              // only during a plot run
};
extern flow_state flow_model;

// What the last failing call found. Messages are one line, in Portuguese or in the user's
// language (i18n.h); a fault that Meschach raised keeps the library's own words in the
// message.
struct flow_fault {
    int status = flow_ok; // the code the failing call returned
    int mes_code = 0;     // Meschach's error number, 0 for the project's own checks
    std::string path;     // the contour file, empty for a fault of the solve
    int line = 0;         // line of path (from 1) where reading stopped, 0 when none
    std::string message;  // what is wrong, without path and line
};

// The fault of the last call that failed. Successful calls leave it alone.
const flow_fault &flow_last_fault();

// The fault as one line: "path:line: message", "path: message" or "message", the path
// quoted by quote_name (quote.h) where it holds control characters.
std::string flow_fault_text(const flow_fault &fault);

// load_contour: reads the contour file at path and lays one panel along every edge.
// Takes a zero-terminated path. On success replaces nodes, panel_lengths, normals and
// control_points together, releases source_strengths (they belong to the old contour)
// and returns flow_ok. Returns flow_err_open when the file cannot be opened,
// flow_err_format when it is not a two-column matrix in Meschach's text form (with the
// line where reading stopped), flow_err_contour when the matrix is no usable contour
// (not 2 columns, more than max_contour_nodes rows, fewer than 3 nodes, a coordinate
// that is not finite, two equal consecutive nodes, two panels with one midpoint, a panel
// length or a distance between midpoints that is zero or infinite in floating point) and
// flow_err_solve when memory runs out; on every failure flow_model is untouched. Never hangs and
// never ends the process.
int load_contour(const char *path);

// load_contour_text: load_contour for a contour file held in memory: bytes are the whole
// file, name (zero-terminated) stands for its path in the fault. Reads them as
// load_contour reads a file holding the same bytes, with the same checks, outcomes,
// lines and messages (flow_err_open aside, which it never returns), and the same
// changes to flow_model on success; on failure flow_model is untouched.
int load_contour_text(const char *name, std::string_view bytes);

// check_contour_text: what load_contour_text(name, bytes) would return, flow_model left
// as it is either way: flow_ok when the bytes load as a usable contour, else the status
// with the fault set as load_contour_text sets it.
int check_contour_text(const char *name, std::string_view bytes);

// set_free_stream: keeps the direction of (vx, vy) as free_stream, the unit vector
// (vx, vy) / sqrt(vx^2 + vy^2) (scaled first by a power of two where the squares would
// underflow or overflow), and solves for the source strengths of the loaded contour.
// Returns flow_ok; flow_err_free_stream when (vx, vy) has no direction (zero or not
// finite), flow_err_unsolved when no contour is
// loaded, flow_err_solve when the system is singular or memory runs out. On failure
// free_stream and source_strengths stay as they were.
int set_free_stream(double vx, double vy);

// solve_sources: builds the influence matrix of the loaded contour for free_stream and
// solves it once by LU factorisation. Replaces source_strengths and returns flow_ok, or
// returns flow_err_solve (singular, out of memory) and leaves it untouched. Requires a
// loaded contour and free_stream; set_free_stream is its caller.
int solve_sources();

// flow_solved: true when source_strengths hold a solve for the loaded contour, so the
// velocity field may be evaluated.
bool flow_solved();

// flow_node_count: the number of nodes (and panels) of the loaded contour, 0 when none.
int flow_node_count();

// create_field_vel / release_field_vel: the lifetime of field_vel, one plot run.
// create returns flow_ok, or flow_err_solve when memory runs out.
int create_field_vel();
void release_field_vel();

// field_velocity: the velocity at (x, y): the free stream plus every source's term, in
// panel order, left in field_vel. Returns flow_ok, or flow_err_unsolved (field_vel
// untouched) when there is no solve or no field_vel. At a control point the term of
// that source divides zero by zero and the result is not a number.
int field_velocity(double x, double y);

// flow_signed_area: the area enclosed by the loaded contour, positive when its nodes run
// counter-clockwise (the flow is then solved inside the body), 0 when none is loaded;
// signed_area (polygon.h) of its nodes.
double flow_signed_area();

// flow_contour_warnings: what is odd about the loaded contour although it loads, one line
// each (Portuguese, or the user's language), in this order: nodes that run
// counter-clockwise (the flow is then solved inside the body), an outline that crosses
// itself (naming two of its edges that meet), an area that floating point cannot compute
// (whose sense is then unknown).
// Empty when nothing is odd or no contour is loaded. Changes nothing.
std::vector<std::string> flow_contour_warnings();

// flow_reset: releases every member of flow_model (the state before the first load).
void flow_reset();
