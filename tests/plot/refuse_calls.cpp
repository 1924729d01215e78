// refuse_calls.cpp -- a preload library for the tests: the file calls that NFS, CIFS and vfat
// refuse fail here as they do there, chosen by the environment variable CALVERIN_REFUSE.
//
// CALVERIN_REFUSE is a comma-separated list; each word refuses one call with the error the
// kernel gives on such a filesystem:
//   tmpfile          open/openat with O_TMPFILE: EOPNOTSUPP (NFS, CIFS, vfat)
//   tmpfile-old      the same with EISDIR, as a kernel that does not know the flag
//   noreplace        renameat2 with flags: EINVAL (NFS, CIFS, vfat)
//   noreplace-nosys  the same with ENOSYS, as a kernel without renameat2
//   link             link and linkat: EPERM (vfat)
//   mode             fchmod: EPERM (vfat)
//   mode-nosys       fchmod: ENOSYS (vfat through FUSE)
//   owner            fchown: EPERM (vfat)
//   kill-link        link and linkat end the process by SIGKILL instead
//   kill-rename      rename, renameat and renameat2 end the process by SIGKILL instead
// and nfs, cifs (both: tmpfile,noreplace) and vfat (tmpfile,noreplace,link,mode-nosys,owner)
// stand for what those filesystems refuse. The variable is read at every call, so a test may
// change it between calls; unset, every call goes through.
//
// Interposed by LD_PRELOAD, or by linking a test program to the library (its definitions
// then come before the C library's). Under AddressSanitizer the sanitizer's runtime must
// come first in LD_PRELOAD: "libasan.so:librefuse.so".
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> refused_count{0};

// What a preset word stands for.
struct preset {
    const char *name;
    const char *words;
};

constexpr preset presets[] = {
    {"nfs", "tmpfile,noreplace"},
    {"cifs", "tmpfile,noreplace"},
    {"vfat", "tmpfile,noreplace,link,mode-nosys,owner"},
};

// Whether the comma-separated list holds word.
bool lists(const char *list, const char *word) {
    const size_t n = std::strlen(word);
    for (const char *p = list; *p;) {
        const char *end = std::strchr(p, ',');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == n && std::strncmp(p, word, n) == 0) return true;
        for (const preset &s : presets)
            if (std::strlen(s.name) == len && std::strncmp(p, s.name, len) == 0 &&
                lists(s.words, word))
                return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

bool refuses(const char *word) {
    const char *list = std::getenv("CALVERIN_REFUSE");
    return list && lists(list, word);
}

// Fails the call with err: returns -1 with errno set.
int refuse(int err) {
    refused_count++;
    errno = err;
    return -1;
}

// The error that a call of kind word ("tmpfile", "noreplace", "mode") is refused with, 0
// when it goes through: the word alone gives plain, word-old/word-nosys their own errors.
int refusal(const char *word, int plain, const char *variant, int other) {
    if (refuses(word)) return plain;
    if (variant && refuses(variant)) return other;
    return 0;
}

template <class F> F next(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool is_tmpfile(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE;
}

int tmpfile_refusal(int flags) {
    return is_tmpfile(flags) ? refusal("tmpfile", EOPNOTSUPP, "tmpfile-old", EISDIR) : 0;
}

void kill_if(const char *word) {
    if (refuses(word)) ::raise(SIGKILL);
}

// The mode argument of open and openat, present with O_CREAT or O_TMPFILE.
#define CALVERIN_MODE_ARG(flags, last)                                                             \
    mode_t mode = 0;                                                                               \
    if ((flags & O_CREAT) || is_tmpfile(flags)) {                                                  \
        va_list args;                                                                              \
        va_start(args, last);                                                                      \
        mode = static_cast<mode_t>(va_arg(args, int));                                             \
        va_end(args);                                                                              \
    }

} // namespace

extern "C" {

// calverin_refused_calls: how many calls this library has refused in the process so far.
int calverin_refused_calls() {
    return refused_count.load();
}

int open(const char *path, int flags, ...) {
    CALVERIN_MODE_ARG(flags, flags)
    if (int err = tmpfile_refusal(flags)) return refuse(err);
    return next<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    CALVERIN_MODE_ARG(flags, flags)
    if (int err = tmpfile_refusal(flags)) return refuse(err);
    return next<int (*)(const char *, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
    CALVERIN_MODE_ARG(flags, flags)
    if (int err = tmpfile_refusal(flags)) return refuse(err);
    return next<int (*)(int, const char *, int, ...)>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...) {
    CALVERIN_MODE_ARG(flags, flags)
    if (int err = tmpfile_refusal(flags)) return refuse(err);
    return next<int (*)(int, const char *, int, ...)>("openat64")(dir, path, flags, mode);
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned flags) noexcept {
    kill_if("kill-rename");
    if (flags != 0)
        if (int err = refusal("noreplace", EINVAL, "noreplace-nosys", ENOSYS)) return refuse(err);
    return next<int (*)(int, const char *, int, const char *, unsigned)>("renameat2")(
        from_dir, from, to_dir, to, flags);
}

int renameat(int from_dir, const char *from, int to_dir, const char *to) noexcept {
    kill_if("kill-rename");
    return next<int (*)(int, const char *, int, const char *)>("renameat")(from_dir, from, to_dir,
                                                                           to);
}

int rename(const char *from, const char *to) noexcept {
    kill_if("kill-rename");
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

int link(const char *from, const char *to) noexcept {
    kill_if("kill-link");
    if (refuses("link")) return refuse(EPERM);
    return next<int (*)(const char *, const char *)>("link")(from, to);
}

int linkat(int from_dir, const char *from, int to_dir, const char *to, int flags) noexcept {
    kill_if("kill-link");
    if (refuses("link")) return refuse(EPERM);
    return next<int (*)(int, const char *, int, const char *, int)>("linkat")(from_dir, from,
                                                                              to_dir, to, flags);
}

int fchmod(int fd, mode_t mode) noexcept {
    if (int err = refusal("mode", EPERM, "mode-nosys", ENOSYS)) return refuse(err);
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) noexcept {
    if (refuses("owner")) return refuse(EPERM);
    return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

} // extern "C"
