// i18n.cpp -- the catalogues of the program's texts: where they are, and the locale they follow.
#include "i18n.h"

#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CALVERIN_LOCALEDIR
#error "CALVERIN_LOCALEDIR: the install folder of the catalogues, set by the build"
#endif

namespace {

std::string locale_dir_found;

bool is_folder(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// share/locale beside the folder of the running program, empty when there is none.
std::string beside_program() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string path(exe, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash); // the program's folder, bin/ once installed
    const std::string dir = path + "/../share/locale";
    return is_folder(dir) ? dir : std::string();
}

} // namespace

int i18n_init(const char *locale_dir) {
    const bool named = std::setlocale(LC_MESSAGES, "") != nullptr;
    if (locale_dir)
        locale_dir_found = locale_dir;
    else if (std::string dir = beside_program(); !dir.empty())
        locale_dir_found = dir;
    else
        locale_dir_found = CALVERIN_LOCALEDIR;
    bindtextdomain(CALVERIN_TEXT_DOMAIN, locale_dir_found.c_str());
    bind_textdomain_codeset(CALVERIN_TEXT_DOMAIN, "UTF-8");
    return named ? 0 : -1;
}

const char *i18n_locale_dir() {
    return locale_dir_found.c_str();
}

std::string i18n_language() {
    // The catalogue's header is the translation of the empty identifier; without a
    // catalogue the identifier itself comes back.
    static const char header_id[] = "";
    const char *header = dgettext(CALVERIN_TEXT_DOMAIN, header_id);
    if (header == header_id) return {};
    const char *field = std::strstr(header, "Language: ");
    if (!field) return {};
    field += std::strlen("Language: ");
    return std::string(field, std::strcspn(field, " \n"));
}

std::string text_format(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}
