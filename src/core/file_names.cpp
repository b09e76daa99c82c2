#include "file_names.h"

#include "userint.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool has_extension(const char* name, const char* extension)
{
    const std::size_t length = std::strlen(name);
    if (length == 0) return true;
    std::size_t at = length - 1;
    while (at > 0 && name[at] != '.')
        --at;
    const char* tail = name + at;
    const std::size_t n = std::strlen(extension);
    if (std::strlen(tail) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(tail[i]) != lower(extension[i])) return false;
    return true;
}

void choose_file_into(int panel, int box, const char* folder, const char* remembered,
                      const char* fileTypes, const char* title)
{
    constexpr char separator = std::filesystem::path::preferred_separator;
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    std::string start = directory;
    if (!start.empty() && start.back() != separator) start += separator;
    start += folder;
    if (start.size() >= MAX_PATHNAME_LEN) start.clear();  // not cut into another folder

    char chosen[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup(start.c_str(), remembered, fileTypes, title, VAL_LOAD_BUTTON, 0, 0, 1, 0,
                        chosen) == VAL_EXISTING_FILE_SELECTED) {
        DefaultCtrl(panel, box);
        SetCtrlVal(panel, box, chosen);
    }
}
