// uirgen <in.uir> <out.h>: writes the panel and control identifiers of a
// panel resource file as constants, so the program and the file cannot drift.
// The header is rewritten only when its content changes, which keeps builds
// incremental.
#include "identifier_header.h"
#include "model.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool same_content(const std::string& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream old;
    old << in.rdbuf();
    return old.str() == content;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: uirgen <panel resource file> <header to write>\n";
        return 1;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    std::string error;
    const auto file = userint::load_resource_file(in, error);
    if (!file) {
        std::cerr << error << '\n';
        return 1;
    }
    const std::string content =
        compose_identifier_header(*file, std::filesystem::path(in).filename().string());
    if (same_content(out, content)) return 0;

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(out);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path tmp = target.string() + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << content;
        if (!o.flush()) {
            std::cerr << out << ": cannot write the header\n";
            return 1;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        std::cerr << out << ": cannot write the header: " << ec.message() << '\n';
        fs::remove(tmp, ec);
        return 1;
    }
    return 0;
}
