// outfile.cpp -- creating output files exclusively under the versioned name, writing them.
// The name is chosen here rather than by PLplot, which prompts on standard input and ends
// the process when it cannot open a file.
#include "outfile.h"
#include "plot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Longest base name plus version part, as in dislin_1 or dis_1000.
constexpr size_t name_width = 8;

std::string why(const std::string &path, int err) {
    return "não foi possível criar o arquivo " + path + ": " + std::strerror(err);
}

void discard(output_file &out) {
    if (out.fd < 0) return;
    ::close(out.fd);
    if (out.created) ::unlink(out.path.c_str());
    out.fd = -1;
}

void adopt(output_file &out, int fd, const std::string &path, bool created) {
    out = output_file();
    out.fd = fd;
    out.path = path;
    out.created = created;
}

} // namespace

output_file::output_file(output_file &&other) noexcept
    : fd(std::exchange(other.fd, -1)), path(std::move(other.path)), created(other.created) {}

output_file &output_file::operator=(output_file &&other) noexcept {
    if (this != &other) {
        discard(*this);
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
        created = other.created;
    }
    return *this;
}

output_file::~output_file() {
    discard(*this);
}

std::string version_name(const std::string &base, const std::string &ext, int version) {
    if (version == 0) return base + "." + ext;
    const std::string part = "_" + std::to_string(version);
    const size_t keep = part.size() < name_width ? name_width - part.size() : 0;
    return base.substr(0, keep) + part + "." + ext;
}

int output_create_versioned(const std::string &base, const std::string &ext, output_file &out,
                            std::string &error) {
    for (int version = 0; version <= max_file_version; version++) {
        const std::string path = version_name(base, ext, version);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            adopt(out, fd, path, true);
            return plot_ok;
        }
        if (errno != EEXIST) {
            error = why(path, errno);
            return plot_err_output;
        }
    }
    error = "mais de " + std::to_string(max_file_version) + " versões do arquivo " +
            version_name(base, ext, 0) + " já existem";
    return plot_err_versions;
}

int output_create_named(const std::string &path, output_file &out, std::string &error) {
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    if (fd < 0) {
        error = why(path, errno);
        return plot_err_output;
    }
    adopt(out, fd, path, created);
    return plot_ok;
}

int output_commit(output_file &out, const std::string &bytes, std::string &error) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "erro ao gravar " + out.path + ": " + std::strerror(n < 0 ? errno : EIO);
            discard(out);
            return plot_err_output;
        }
        done += static_cast<size_t>(n);
    }
    const int fd = std::exchange(out.fd, -1);
    if (::close(fd) != 0) {
        error = "erro ao gravar " + out.path + ": " + std::strerror(errno);
        if (out.created) ::unlink(out.path.c_str());
        return plot_err_output;
    }
    return plot_ok;
}
