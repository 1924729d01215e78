// resource.h -- the identifiers of the program's dialog template and of its controls.
// The template itself is the table in resource.cpp.
#pragma once

// The main dialog's template.
constexpr int IDD_MAIN = 100;

// Its controls. IDCANCEL (2, "Sair") comes from win.h.
constexpr int IDC_BROWSE = 101;
constexpr int IDC_FILE_NAME = 102;
constexpr int IDC_PLOT = 104;
constexpr int IDC_SCREEN = 105;
constexpr int IDC_POSTSCRIPT = 106;
constexpr int IDC_PDF = 107;
constexpr int IDC_VX = 109;
constexpr int IDC_VY = 114;

// The flow model's controls, after those: the model, the angle of attack, the line of the
// lifting model's results and the Cp picture's button.
constexpr int IDC_SOURCES = 116;     // "Sem sustentação": the source model
constexpr int IDC_LIFT = 117;        // "Com circulação": the lifting model
constexpr int IDC_ALPHA = 119;       // the angle of attack, degrees
constexpr int IDC_LIFT_RESULT = 121; // Cl, Cm and the trailing edge of the last lifting plot,
                                     // a read-only field
constexpr int IDC_PLOT_CP = 122;     // "Plotar Cp..."
