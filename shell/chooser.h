// chooser.h -- asking the user for an existing contour file.
#pragma once

// choose_contour_file: runs the open-file chooser titled "Abrir", modal to the active
// window, with the one filter "Arquivos Calverin" (*.mt) and the name box preset to
// "*.mt"; a name typed without an extension gets ".n". Overwrites buffer with "*.mt"
// first, whatever size says (buffer must hold at least 5 bytes). Returns nonzero when
// the user confirmed an existing file, whose full path then stands in buffer; zero when
// the user cancelled or closed the chooser, or the path needs more than size - 1 bytes;
// buffer then holds no usable path. The current directory is left as it was.
int choose_contour_file(char *buffer, int size);
