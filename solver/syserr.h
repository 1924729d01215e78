// syserr.h -- the system's reasons for a failed file operation, in Portuguese.
#pragma once

#include <string>

// system_reason: the reason errno value err stands for, in Brazilian Portuguese for the
// reasons a file operation commonly fails with (a missing file, no permission, a folder,
// no space ...), else the C library's own text (strerror). Never fails.
std::string system_reason(int err);
