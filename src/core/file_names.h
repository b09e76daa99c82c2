// File names of the panels that load files: the chooser and the extension
// check.
#pragma once

// True when the text from the name's last '.' (the whole name when it has
// none) is `extension`, letters of either case alike; an empty name passes.
// The name itself is kept as chosen: on a file system where case matters, a
// lower-cased name names another file.
bool has_extension(const char* name, const char* extension);

// The file chooser of a panel's file-name box: opens on `folder` beside the
// program, with `remembered` as the default name; a chosen file's path goes
// into the box.
void choose_file_into(int panel, int box, const char* folder, const char* remembered,
                      const char* fileTypes, const char* title);
