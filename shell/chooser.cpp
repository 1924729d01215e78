// chooser.cpp -- the contour file chooser: one call of the open-file dialog with the
// program's title, filter, preset pattern and default extension.
#include "chooser.h"
#include "win.h"

#include <cstring>

namespace {

// The filter list as one literal, a comma where the list wants a NUL: the contour files,
// chosen at the start, then the airfoil coordinate files of the airfoil databases.
constexpr char filter_literal[] = "Arquivos Calverin,*.mt,Coordenadas de perfil,*.dat";
constexpr char name_pattern[] = "*.mt";

} // namespace

int choose_contour_file(char *buffer, int size, int *path_bytes) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400;
    ofn.hInstance = GetModuleHandleA(nullptr);
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrTitle = "Abrir";
    ofn.nFilterIndex = 1;
    ofn.lpstrDefExt = "n";
    std::memcpy(buffer, name_pattern, sizeof name_pattern);

    // Every comma becomes a NUL, and one more NUL ends the list.
    char filter[sizeof filter_literal + 1];
    std::memcpy(filter, filter_literal, sizeof filter_literal);
    for (char *p = filter; *p; p++)
        if (*p == ',') *p = '\0';
    filter[sizeof filter_literal] = '\0';

    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP |
                OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    ofn.lpstrFilter = filter;
    if (GetOpenFileNameA(&ofn)) return 1;
    if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return 0;
    // The chooser leaves the size the path needs, its NUL included, in the first two bytes.
    if (path_bytes)
        *path_bytes =
            static_cast<unsigned char>(buffer[0]) + 256 * static_cast<unsigned char>(buffer[1]) - 1;
    return chooser_too_long;
}
