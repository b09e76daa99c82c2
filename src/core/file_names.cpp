/*
 * Handles a panel's file-name box from one DataFile row: the chooser writes a path into the box,
 * an apply reads it back and checks its length and extension, and remember_file_name keeps it in
 * the row's remembered buffer. That buffer supplies the box's text at the next opening and the
 * chooser's default. Popups are raised while the name is read, so a caller that gets Refused need
 * not explain why.
 */
#include "file_names.h"

#include "userint.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Only A to Z change; other bytes, such as those of accented letters, pass through whatever the
// locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(const char* text)
{
    std::string s = text;
    for (char& c : s)
        c = upper(c);
    return s;
}

}  // namespace

bool has_extension(const char* name, const char* extension)
{
    const std::size_t length = std::strlen(name);
    if (length == 0) return true;
    std::size_t at = length - 1;
    // Stops at index 0 when there is no dot, so the whole name is the tail: "wvf" fails against
    // ".wvf" on length.
    while (at > 0 && name[at] != '.')
        --at;
    const char* tail = name + at;
    const std::size_t n = std::strlen(extension);
    if (std::strlen(tail) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(tail[i]) != lower(extension[i])) return false;
    return true;
}

std::string extension_message(const DataFile& file)
{
    std::string shown = upper(file.extension);
    if (file.otherExtension) shown += " or " + upper(file.otherExtension + 1);  // no second '.'
    return "The file name does not include a \"" + shown +
           "\" extension.  The file name is not recognized.";
}

std::string file_types(const DataFile& file)
{
    std::string types = std::string(file.fileTypes) + " (*" + file.extension + ")";
    if (file.otherExtension)
        types += "; " + std::string(file.otherFileTypes) + "(*" + file.otherExtension + ")";
    return types;
}

FileNameCheck read_file_name(int panel, const DataFile& file, std::string& name)
{
    // Read with one character to spare, so that a name too long for the
    // settings shows as such.
    std::vector<char> whole(MAX_FILE_NAME + 2, '\0');
    GetCtrlVal(panel, file.box, whole.data(), static_cast<int>(whole.size()));
    name = whole.data();
    // Tested before the extension check, which would accept an empty name.
    if (name.empty()) return FileNameCheck::Empty;
    if (name.size() > MAX_FILE_NAME) {
        MessagePopup("File Name Too Long Error",
                     ("The file name is longer than " + std::to_string(MAX_FILE_NAME) +
                      " characters.  The file is not loaded.")
                         .c_str());
        return FileNameCheck::Refused;
    }
    if (has_extension(name.c_str(), file.extension) ||
        (file.otherExtension && has_extension(name.c_str(), file.otherExtension)))
        return FileNameCheck::Accepted;
    MessagePopup("Unrecognized File Extension Error", extension_message(file).c_str());
    return FileNameCheck::Refused;
}

void show_file_name(int panel, const DataFile& file)
{
    SetCtrlVal(panel, file.box, file.remembered);
}

void remember_file_name(const DataFile& file, const std::string& name)
{
    // remembered is a reference to an array, so sizeof gives the full SETTING_TEXT_LEN; a name
    // accepted by read_file_name is at least one shorter and fits with its terminator.
    std::snprintf(file.remembered, sizeof file.remembered, "%s", name.c_str());
}

int choose_data_file(const DataFile& file, int panel, int event)
{
    chose_data_file(file, panel, event);
    return 0;
}

bool chose_data_file(const DataFile& file, int panel, int event)
{
    // False covers other events and a chooser closed without a choice alike; the box is then left
    // untouched.
    if (event != EVENT_COMMIT) return false;
    constexpr char separator = std::filesystem::path::preferred_separator;
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    std::string start = directory;
    // A project directory that already ends in a separator, such as a root, gets no second one.
    if (!start.empty() && start.back() != separator) start += separator;
    start += file.folder;
    if (start.size() >= MAX_PATHNAME_LEN) start.clear();  // not cut into another folder

    char chosen[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup(start.c_str(), file.remembered, file_types(file).c_str(), file.title,
                        VAL_LOAD_BUTTON, 0, 0, 1, 0, chosen) != VAL_EXISTING_FILE_SELECTED)
        return false;
    DefaultCtrl(panel, file.box);
    SetCtrlVal(panel, file.box, chosen);
    return true;
}
