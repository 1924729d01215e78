// outfile.h -- the output file of a plot run: its name, its exclusive creation, its bytes.
// Files are created here and only written once the whole picture exists in memory.
#pragma once

#include <string>

// The last version number a name may carry: dis_9999.psc.
constexpr int max_file_version = 9999;

// An output file being written: an open descriptor and its path. Closing it without
// output_commit removes a file that it created, so a failed run leaves nothing behind; a
// file that existed before is never removed.
struct output_file {
    int fd = -1;
    std::string path;
    bool created = false;

    output_file() = default;
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;
    output_file(output_file &&other) noexcept;
    output_file &operator=(output_file &&other) noexcept;
    ~output_file();
};

// version_name: the name of version `version` of base.ext: base.ext for 0, else base
// shortened so that it and "_<version>" keep to 8 characters (dislin_1, disli_10,
// disl_100, dis_1000). Takes 0 <= version <= max_file_version.
std::string version_name(const std::string &base, const std::string &ext, int version);

// output_create_versioned: creates, in the current directory, the first of base.ext and
// its versions 1 to max_file_version that does not exist yet; an existing file is never
// opened. Fills out and returns plot_ok; plot_err_versions when every version is taken,
// plot_err_output when a file cannot be created (error tells which and why).
int output_create_versioned(const std::string &base, const std::string &ext, output_file &out,
                            std::string &error);

// output_create_named: creates path, or empties it when it exists (and then leaves it in
// place should the run fail). Returns plot_ok or plot_err_output with error set.
int output_create_named(const std::string &path, output_file &out, std::string &error);

// output_commit: writes bytes to the file and closes it. Returns plot_ok, or
// plot_err_output (error set, the file removed) when a write or the close fails.
int output_commit(output_file &out, const std::string &bytes, std::string &error);
