// outfile.cpp -- output files written whole, then published under their name in one step.
// The name is chosen here rather than by PLplot, which prompts on standard input and ends
// the process when it cannot open a file.
//
// Design: the bytes go to an O_TMPFILE file in the target's folder, which the kernel
// removes with the last descriptor, so that a run that fails or is killed (even by
// SIGKILL) leaves nothing behind. Once written, the file is linked under a scratch name
// (a dot, the target's name, the process id and a counter), closed, and renamed: over a
// regular file, or with RENAME_NOREPLACE onto a version name, the next one when that is
// taken, so that runs at once never share or clobber a version. Where the filesystem has
// no O_TMPFILE, the scratch name is made at the start instead.
#include "outfile.h"
#include "status.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Longest base name plus version part, as in dislin_1 or dis_1000.
constexpr size_t name_width = 8;

// Symbolic links followed to the target at most, as the kernel's own limit.
constexpr int max_link_hops = 40;

std::string why(const std::string &path, int err) {
    return "não foi possível criar o arquivo " + path + ": " + std::strerror(err);
}

std::string write_error(const std::string &path, int err) {
    return "erro ao gravar " + path + ": " + std::strerror(err);
}

// The part of path up to and with its last slash, "" for a name in the current folder.
std::string folder_prefix(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string folder_of(const std::string &path) {
    const std::string prefix = folder_prefix(path);
    return prefix.empty() ? "." : prefix;
}

// Calls make(name) with scratch names beside target until one is not taken. Returns 0
// with name set, or the errno value make gave.
template <class Make> int fresh_scratch(const std::string &target, std::string &name, Make make) {
    const std::string folder = folder_prefix(target);
    const std::string prefix =
        folder + "." + target.substr(folder.size()) + "." + std::to_string(::getpid()) + ".";
    for (unsigned n = 0;; n++) {
        name = prefix + std::to_string(n);
        const int err = make(name);
        if (err != EEXIST) return err;
    }
}

// Opens the scratch file for target in its folder: unnamed where the filesystem allows.
// Returns 0 or an errno value.
int open_scratch(const std::string &target, output_file &out) {
    int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        out.fd = fd;
        return 0;
    }
    // EISDIR from kernels that do not know the flag, EOPNOTSUPP from filesystems.
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    std::string name;
    const int err = fresh_scratch(target, name, [&](const std::string &candidate) {
        out.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return out.fd >= 0 ? 0 : errno;
    });
    if (err == 0) out.scratch = name; // only a file of its own is ever removed
    return err;
}

// Gives the unnamed scratch file of out a scratch name. Returns 0 or an errno value.
int name_scratch(output_file &out) {
    if (!out.scratch.empty()) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(out.fd);
    const std::string &target =
        out.kind == output_kind::versioned ? version_name(out.base, out.ext, 0) : out.target;
    std::string name;
    const int err = fresh_scratch(target, name, [&](const std::string &candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
    if (err == 0) out.scratch = name;
    return err;
}

void discard(output_file &out) {
    if (out.fd >= 0) ::close(out.fd);
    if (!out.scratch.empty()) ::unlink(out.scratch.c_str());
    out.fd = -1;
    out.scratch.clear();
}

void take(output_file &to, output_file &from) {
    to.fd = std::exchange(from.fd, -1);
    to.path = std::move(from.path);
    to.kind = from.kind;
    to.target = std::move(from.target);
    to.scratch = std::exchange(from.scratch, std::string());
    to.base = std::move(from.base);
    to.ext = std::move(from.ext);
}

// Follows the symbolic links from path to the name of the file they lead to, which need
// not exist (exists tells; st describes it when it does). Returns 0 or an errno value.
int follow_links(const std::string &path, std::string &target, struct stat &st, bool &exists) {
    target = path;
    for (int hops = 0;; hops++) {
        if (::lstat(target.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hops == max_link_hops) return ELOOP;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) == link.size()) return ENAMETOOLONG;
        link.resize(static_cast<size_t>(n));
        target = link[0] == '/' ? link : folder_prefix(target) + link;
    }
}

// Whether some version of base.ext is free now.
bool free_version_exists(const std::string &base, const std::string &ext) {
    struct stat st {};
    for (int version = 0; version <= max_file_version; version++)
        if (::lstat(version_name(base, ext, version).c_str(), &st) != 0 && errno == ENOENT)
            return true;
    return false;
}

std::string versions_taken(const std::string &base, const std::string &ext) {
    return "mais de " + std::to_string(max_file_version) + " versões do arquivo " +
           version_name(base, ext, 0) + " já existem";
}

// Renames the closed scratch file of out onto the first free version. Returns plot_ok,
// plot_err_versions or plot_err_output with error set.
int publish_version(output_file &out, std::string &error) {
    for (int version = 0; version <= max_file_version; version++) {
        const std::string name = version_name(out.base, out.ext, version);
        if (::renameat2(AT_FDCWD, out.scratch.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) ==
            0) {
            out.scratch.clear();
            out.path = name;
            return plot_ok;
        }
        if (errno != EEXIST) {
            error = write_error(name, errno);
            return plot_err_output;
        }
    }
    error = versions_taken(out.base, out.ext);
    return plot_err_versions;
}

} // namespace

output_file::output_file(output_file &&other) noexcept {
    take(*this, other);
}

output_file &output_file::operator=(output_file &&other) noexcept {
    if (this != &other) {
        discard(*this);
        take(*this, other);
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
    out = output_file();
    out.kind = output_kind::versioned;
    out.base = base;
    out.ext = ext;
    out.path = version_name(base, ext, 0);
    // Checked here as well as at the end, so that a run fails before it draws.
    if (!free_version_exists(base, ext)) {
        error = versions_taken(base, ext);
        return plot_err_versions;
    }
    if (int err = open_scratch(out.path, out); err != 0) {
        error = why(out.path, err);
        out = output_file();
        return plot_err_output;
    }
    return plot_ok;
}

int output_create_named(const std::string &path, output_file &out, std::string &error) {
    out = output_file();
    out.path = path;
    out.target = path;
    // The kernel's view of the name decides its kind, magic links such as /dev/stdout
    // included; the links are followed here only to find the name to rename onto.
    struct stat st {};
    struct stat found {};
    bool exists = false;
    int err = 0;
    if (path.empty()) {
        err = ENOENT;
    } else if (::stat(path.c_str(), &st) != 0) {
        err = errno == ENOENT ? follow_links(path, out.target, found, exists) : errno;
        if (err == 0 && exists) err = ENOENT; // a link that stat cannot follow
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (S_ISREG(st.st_mode)) {
        // A regular file is replaced only under a name that is verifiably it: not one
        // that a link into /proc gives for a deleted file, say.
        bool reached = false;
        exists = true;
        if (follow_links(path, out.target, found, reached) != 0 || !reached ||
            found.st_dev != st.st_dev || found.st_ino != st.st_ino)
            out.kind = output_kind::in_place;
    } else {
        out.kind = output_kind::in_place;
    }
    if (err == 0 && out.kind == output_kind::in_place) {
        out.target = path;
        out.fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (out.fd < 0) err = errno;
    } else if (err == 0) {
        err = open_scratch(out.target, out);
        // The replaced file's permissions, not the defaults of a new one.
        if (err == 0 && exists && ::fchmod(out.fd, st.st_mode & 07777) != 0) err = errno;
    }
    if (err != 0) {
        error = why(path, err);
        out = output_file();
        return plot_err_output;
    }
    return plot_ok;
}

int output_commit(output_file &out, const std::string &bytes, std::string &error) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = write_error(out.path, n < 0 ? errno : EIO);
            discard(out);
            return plot_err_output;
        }
        done += static_cast<size_t>(n);
    }
    int err = out.kind == output_kind::in_place ? 0 : name_scratch(out);
    if (::close(std::exchange(out.fd, -1)) != 0 && err == 0) err = errno;
    if (err == 0 && out.kind == output_kind::replace &&
        std::rename(out.scratch.c_str(), out.target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        error = write_error(out.path, err);
        discard(out);
        return plot_err_output;
    }
    if (out.kind == output_kind::replace) out.scratch.clear();
    if (out.kind != output_kind::versioned) return plot_ok;
    const int status = publish_version(out, error);
    discard(out);
    return status;
}

bool output_same_file(const char *a, const char *b) {
    struct stat sa {
    }, sb{};
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
