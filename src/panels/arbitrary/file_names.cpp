// File names of the arbitrary-mode and Lumetra panels: the choosers, the
// extension check and the length refusal.  Names are kept as chosen: on a
// file system where case matters, a lower-cased name names another file.
#include "arbitrary_panels.h"

#include "file_names.h"
#include "kx7468fp.h"
#include "settings.h"
#include "userint.h"

#include <cstdio>
#include <cstring>

bool check_extension(const char* name, const char* extension, const char* shown)
{
    if (has_extension(name, extension)) return true;
    char text[160];
    std::snprintf(text, sizeof text,
                  "The file name does not include a \"%s\" extension.  The file name is not "
                  "recognized.",
                  shown);
    MessagePopup("Unrecognized File Extension Error", text);
    return false;
}

bool read_file_name(int panel, int control, char (&name)[512])
{
    // One more character than the buffer tells a name that does not fit.
    static char whole[SETTING_TEXT_LEN + 1];
    GetCtrlVal(panel, control, whole, sizeof whole);
    if (std::strlen(whole) >= sizeof name) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The file name is longer than %d characters.  The file is not loaded.",
                      static_cast<int>(sizeof name) - 1);
        MessagePopup("File Name Too Long Error", text);
        return false;
    }
    std::memcpy(name, whole, std::strlen(whole) + 1);
    return true;
}

int choose_ascii_file(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT)
        choose_file_into(panel, ARB_FILE_NAME, "waveforms", current_ascii_filename,
                         "ASCII Waveform Files (*.asc)", "Browse for ASCII Data File");
    return 0;
}

int choose_lumetra_file(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT)
        choose_file_into(panel, LUMETRA_FILE_NAME, "waveforms", current_lumetra_filename,
                         "Lumetra Waveform Files (*.wav)", "Browse for Lumetra Waveform File");
    return 0;
}

FP_REGISTER_CALLBACKS(file_name_callbacks, {"choose_ascii_file", choose_ascii_file},
                      {"choose_lumetra_file", choose_lumetra_file});
