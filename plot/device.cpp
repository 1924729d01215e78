// device.cpp -- looking a device up in the one table by code, keyword, name or choice.
#include "device.h"

#include <cstring>
#include <iterator>

namespace {

constexpr bool codes_are_indices() {
    int code = 0;
    for (const device_record &d : device_table)
        if (d.code != code++) return false;
    return true;
}
static_assert(codes_are_indices(), "device codes are the indices of device_table");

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
