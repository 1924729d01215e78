// device.cpp -- looking a device up in the one table by code, keyword, name or choice.
#include "device.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// A new row must not hide an old one: codes are the indices, and no two devices share a
// name, a keyword or a dialog choice.
constexpr bool table_is_sound() {
    constexpr size_t count = std::size(device_table);
    for (size_t i = 0; i < count; i++) {
        const device_record &a = device_table[i];
        if (a.code != static_cast<int>(i)) return false;
        for (size_t j = i + 1; j < count; j++) {
            const device_record &b = device_table[j];
            if (std::string_view(a.name) == b.name || std::string_view(a.keyword) == b.keyword ||
                (a.dialog_choice >= 0 && a.dialog_choice == b.dialog_choice))
                return false;
        }
    }
    return true;
}
static_assert(table_is_sound(), "device codes are the indices of device_table, names unique");

bool same_text(const char *a, const char *b) {
    return b && std::strcmp(a, b) == 0;
}

} // namespace

const device_record *device_of(int code) {
    constexpr int count = static_cast<int>(std::size(device_table));
    return code >= 0 && code < count ? &device_table[code] : nullptr;
}

const device_record *device_of_keyword(const char *keyword) {
    for (const device_record &d : device_table)
        if (same_text(d.keyword, keyword)) return &d;
    return nullptr;
}

const device_record *device_named(const char *name) {
    for (const device_record &d : device_table)
        if (same_text(d.name, name)) return &d;
    return nullptr;
}

const device_record *device_of_choice(int choice) {
    for (const device_record &d : device_table)
        if (d.dialog_choice >= 0 && d.dialog_choice == choice) return &d;
    return nullptr;
}
