// File-name boxes of the panels that load data files (arbitrary, Lumetra,
// the modulation data files and hop tables): the chooser, the length refusal
// and the extension check.  A panel describes its box once, as a DataFile
// row; the texts are built from the row.
#pragma once

#include "settings.h"

#include <cstddef>
#include <string>

// Longest name a file-name box takes: the settings keep it whole.
inline constexpr std::size_t MAX_FILE_NAME = SETTING_TEXT_LEN - 1;

struct DataFile {
    int box;                               // the file-name control
    const char* extension;                 // ".wvf": compared ignoring case
    const char* fileTypes;                 // the chooser's text for them: "FM Data Files"
    char (&remembered)[SETTING_TEXT_LEN];  // the name of the last apply
    const char* folder;                    // beside the program: "modulation files"
    const char* title;                     // of the chooser
    // A second extension the box takes (the hop tables: variable and fixed)
    const char* otherExtension = nullptr;
    const char* otherFileTypes = nullptr;
};

// True when the text from the name's last '.' (the whole name when it has
// none) is `extension`, letters of either case alike; an empty name passes.
// The name itself is kept as chosen: on a file system where case matters, a
// lower-cased name names another file.
bool has_extension(const char* name, const char* extension);

// "The file name does not include a ".WVF" extension.  ..." (".HOP or HPF"
// for two).
std::string extension_message(const DataFile& file);
// "FM Data Files (*.wvf)", the chooser's file types.
std::string file_types(const DataFile& file);

// Reads the box whole into `name`.  Empty: nothing to load.  Refused: a
// popup said why (longer than MAX_FILE_NAME, which is refused rather than
// cut into the name of another file; or another extension).
enum class FileNameCheck { Empty, Accepted, Refused };
FileNameCheck read_file_name(int panel, const DataFile& file, std::string& name);

// Shows the remembered name in the box.
void show_file_name(int panel, const DataFile& file);
// Keeps an applied name for the next opening and the chooser.
void remember_file_name(const DataFile& file, const std::string& name);

// The chooser of the box, on commit: opens on the row's folder beside the
// program with the remembered name as default; a chosen file's path goes
// into the box.
int choose_data_file(const DataFile& file, int panel, int event);
// The same on commit, telling whether a file was chosen into the box.
bool chose_data_file(const DataFile& file, int panel, int event);
