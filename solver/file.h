// file.h -- an owner for C's FILE handles, for the files the project's readers open.
// The file is closed when its owner goes, whatever way the reading ends.
#pragma once

#include <cstdio>
#include <memory>

struct file_close {
    void operator()(FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_close>;
