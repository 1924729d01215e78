// fault.h -- recording what a failing solver call found. Internal to the solver.
#pragma once

#include <string>

// set_fault: makes (status, mes_code, path, line, message) the last fault and returns
// status, so that a failing call can end with `return set_fault(...)`.
int set_fault(int status, int mes_code, const char *path, int line, std::string message);
