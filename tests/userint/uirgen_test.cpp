// The identifier generator, run as the build runs it.
#include "fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>

using namespace uitest;
using testing::HasSubstr;

namespace {

// The generator the build made, named at build time.
std::filesystem::path generator() { return FP_UIRGEN; }

// A file that cannot be opened reads as an empty string, so a missing header shows up as a failed
// substring match in the test rather than as an exception.
std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Uirgen : public ::testing::Test {
protected:
    // A fatal assertion in SetUp makes googletest skip the test body, so a missing generator is
    // reported once by its path.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(generator())) << generator() << " is missing";
    }
    // Runs the generator through the shell and returns its exit code, or -1 when it did not exit
    // normally. The quotes let paths hold spaces. Its stderr replaces stderr.txt on each run, so a
    // test must read that file before running again.
    int run(const std::string& in, const std::string& out)
    {
        const std::string cmd = "'" + generator().string() + "' '" + in + "' '" + out + "' 2>'" +
                                (dir.path() / "stderr.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempDir dir;
};

TEST_F(Uirgen, WritesConstantsAndLeavesAnUnchangedHeaderAlone)
{
    const std::string in = dir.write("test.uir", test_resources);
    // The test does not create the gen directory itself; it leaves that to the generator.
    const auto out = dir.path() / "gen" / "test.h";
    ASSERT_EQ(run(in, out.string()), 0) << read(dir.path() / "stderr.txt");
    const std::string header = read(out);
    EXPECT_THAT(header, HasSubstr("#pragma once"));
    EXPECT_THAT(header, HasSubstr("Generated from the panel resource file test.uir"));
    EXPECT_THAT(header, HasSubstr("inline constexpr int TEST = 5;\n"));
    EXPECT_THAT(header, HasSubstr("inline constexpr int TEST_RING = 7;\n"));
    EXPECT_THAT(header, HasSubstr("inline constexpr int DIALOG_EXIT = 4;\n"));

    // The header is dated an hour back because two quick runs could otherwise carry the same time.
    // A rewrite would move the time to now and break the equality below.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(out, old);
    ASSERT_EQ(run(in, out.string()), 0);
    EXPECT_EQ(std::filesystem::last_write_time(out), old) << "same content: not rewritten";
}

TEST_F(Uirgen, TitlesCannotSwallowAConstant)
{
    // A title ending in a backslash once joined the next line to its comment.
    for (const char* title : {R"(C:\\waveforms\\)", R"(two\nlines)", "*/ /*"}) {
        std::string text = test_resources;
        const std::string from = R"("title": "Test panel")";
        text.replace(text.find(from), from.size(), std::string(R"("title": ")") + title + "\"");
        const std::string in = dir.write("titled.uir", text);
        const auto out = dir.path() / "titled.h";
        ASSERT_EQ(run(in, out.string()), 0) << title << ": " << read(dir.path() / "stderr.txt");
        const std::string header = read(out);
        // The leading line break in the pattern proves the constant starts its own line, not the
        // tail of a comment.
        EXPECT_THAT(header, HasSubstr("\ninline constexpr int TEST = 5;\n")) << title;
        // A backslash at a line's end splices the next line on, even within a // comment, so the
        // header may hold none at all.
        EXPECT_EQ(header.find('\\'), std::string::npos) << title;
    }
}

TEST_F(Uirgen, BadFileStopsWithTheLoadersMessage)
{
    // Panel "A" demands the prefix "A_", which "B_X" lacks; this is the fault the loader must
    // name.
    const std::string in =
        dir.write("bad.uir", R"({"format": "kx7468 panel resources", "version": 1,
      "panels": [{"id": 1, "name": "A", "controls": [{"id": 2, "name": "B_X", "kind": "button"}]}]})");
    const auto out = dir.path() / "bad.h";
    EXPECT_EQ(run(in, out.string()), 1);
    // The whole of stderr is compared, so an extra line or a lost file name fails too.
    EXPECT_EQ(
        read(dir.path() / "stderr.txt"),
        in + ": panel \"A\" (1), control \"B_X\" (2): name \"B_X\" does not start with its panel's "
             "name \"A_\"\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
