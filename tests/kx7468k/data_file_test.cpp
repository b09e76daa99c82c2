// Data files: the shared opening refusals and the number reader.
#include "files/data_file.h"
#include "kx7468k.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kx7468k::detail::files::DataFile;
using kx7468k::detail::files::NumberReader;
using kx7468k::detail::files::read_numbers;
using kx7468k::detail::files::ValueRange;

// Checks how text data files are opened and how numbers are parsed from them, using real files
// written to a scratch folder. Most tests go through read(), which opens a file under a byte limit
// and then collects its numbers, so an outcome can come from either stage. Tests that depend on
// refills drive NumberReader directly with 512 as its second argument. An outcome pairs a status
// with a text, and the tests pin both, since the text must tell a user what is wrong and where.
// The opening tests use actual file system objects: a folder, a file without permissions, a named
// pipe and a sparse file.
class DataFileTest : public ::testing::Test, protected kx7468k_test::ScratchFolder {
protected:
    DataFileTest() : ScratchFolder("kx_data_file") {}
};

// The values delivered before a failure stay here, so a failed outcome does not imply an empty
// vector.
struct Read {
    kx7468k::detail::files::Outcome outcome;
    std::vector<double> values;
};

// The defaults suit small files of values from -1 to 1, with a limit of 1 << 20 = 1048576 bytes.
// Tests pass other arguments only when the limit or the range matters.
Read read(const std::string& path, std::size_t count, ValueRange range = {-1, 1, "value"},
          std::uint64_t max_bytes = 1u << 20)
{
    Read r;
    DataFile file;
    r.outcome = file.open(path, max_bytes);
    // An opening refusal ends here, so its text reaches the caller without being replaced by a
    // reading error.
    if (!r.outcome.ok()) return r;
    // The callback's index must equal the number of values stored so far, which proves that values
    // arrive in order from 0 with no gap or repeat.
    r.outcome = read_numbers(file, count, range, [&](std::size_t i, double v) {
        EXPECT_EQ(i, r.values.size());
        r.values.push_back(v);
    });
    return r;
}

TEST_F(DataFileTest, ReadsSeparatorsSignsAndExponents)
{
    // Six numbers are asked for and six stand before the last line. Reading stops at the count, so
    // "0.75 trailing words" is no error although it holds words. Runs of commas, tabs and line
    // ends between numbers act as one separator.
    const auto path =
        write("good.asc", "0.5, -1\n+1e-1\t\t,,  .25\r\n-0.0\n1\n\n0.75 trailing words");
    const auto r = read(path, 6);
    ASSERT_EQ(r.outcome.status, VI_SUCCESS) << r.outcome.text;
    // The comparison is exact, so "+1e-1" must parse to the same double as the literal 0.1. It
    // uses ==, for which -0.0 and 0.0 are equal.
    EXPECT_EQ(r.values, (std::vector<double>{0.5, -1, 0.1, 0.25, -0.0, 1}));
}

// A token that straddles the reader's buffer is read whole.
TEST_F(DataFileTest, TokensAcrossBufferBoundaries)
{
    std::string text;
    std::vector<double> expected;
    // Both separators are two bytes long, so the numbers 0 to 4999 make 28890 bytes, more than 56
    // times 512.
    for (int i = 0; i < 5000; ++i) {
        text += std::to_string(i % 16384) + (i % 7 == 0 ? "\r\n" : ", ");
        expected.push_back(i % 16384);
    }
    const auto path = write("long.asc", text);
    DataFile file;
    ASSERT_TRUE(file.open(path, 1u << 20).ok());
    NumberReader reader(file, 512);
    std::vector<double> values;
    kx7468k::detail::files::Outcome outcome;
    double v = 0;
    // The loop ends at the end of the file and at an error alike. Only the outcome tells them
    // apart, which is why its status is checked next.
    while (reader.next(v, outcome) == NumberReader::Next::number)
        values.push_back(v);
    EXPECT_EQ(outcome.status, VI_SUCCESS);
    EXPECT_EQ(values, expected);
}

// The text is a std::string rather than a C string so that a case can hold zero bytes.
struct BadFile {
    const char* label;
    std::string text;
    std::size_t count;
    ViStatus status;
    const char* message;  // the start of the text
};

TEST_F(DataFileTest, BadFilesNameWhatAndWhereFirst)
{
    const BadFile cases[] = {
        {"empty", "", 3, KX7468K_ERROR_FILE_FORMAT, "Empty file: "},
        {"word", "0.1\n0.2\nabc\n", 3, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"abc\" on line 3 of bad.asc"},
        {"nan", "0\nnan\n", 2, KX7468K_ERROR_FILE_FORMAT,
         "NaN or infinity \"nan\" on line 2 of bad.asc"},
        {"inf", "-inf 0", 2, KX7468K_ERROR_FILE_FORMAT,
         "NaN or infinity \"-inf\" on line 1 of bad.asc"},
        {"overflow", "1e999", 1, KX7468K_ERROR_FILE_FORMAT, "NaN or infinity \"1e999\" on line 1"},
        {"range", "0\n\n1.5\n", 2, KX7468K_ERROR_FILE_FORMAT,
         "Value 1.5 out of range -1..1 on line 3 of bad.asc"},
        {"too few", "0.1, 0.2\n", 5, KX7468K_ERROR_FILE_FORMAT,
         "Only 2 of 5 values found in bad.asc"},
        {"only separators", " ,\n\n", 1, KX7468K_ERROR_FILE_FORMAT, "Only 0 of 1 values found"},
        {"glued", "0.1;0.2", 2, KX7468K_ERROR_FILE_FORMAT, "Not a number \"0.1;0.2\" on line 1"},
        {"double sign", "+-1", 1, KX7468K_ERROR_FILE_FORMAT, "Not a number \"+-1\""},
        {"hex", "0x10", 1, KX7468K_ERROR_FILE_FORMAT, "Not a number \"0x10\""},
        {"zero byte", std::string("0.5\n\0\n", 6), 2, KX7468K_ERROR_FILE_FORMAT, "Not a number"},
        {"huge token", std::string(1000, '1'), 1, KX7468K_ERROR_FILE_FORMAT, "Not a number (1111"},
        {"huge number before a separator", "0\n" + std::string(300, '0') + "1\n0", 3,
         KX7468K_ERROR_FILE_FORMAT, "Not a number (0000"},
        {"exponent cut", "0.5e\n", 1, KX7468K_ERROR_FILE_FORMAT, "Not a number \"0.5e\""},
    };
    for (const auto& c : cases) {
        const auto r = read(write("bad.asc", c.text), c.count);
        EXPECT_EQ(r.outcome.status, c.status) << c.label;
        // rfind with position 0 tries only the start of the text, so the result is 0 exactly when
        // the text begins with the message.
        EXPECT_EQ(r.outcome.text.rfind(c.message, 0), 0u) << c.label << ": " << r.outcome.text;
    }
}

// A message shows what the file holds even when it cannot be printed, and
// the line it is on whatever ends the lines.
TEST_F(DataFileTest, MessagesShowUnprintableBytesAndCountEveryLineEnd)
{
    const BadFile cases[] = {
        {"zero byte", std::string("0.5\n0\0\n", 7), 3, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"0\\x00\" on line 2 of bad.asc"},
        {"byte-order mark inside",
         "0\n\xEF\xBB\xBF"
         "0.25\n",
         2, KX7468K_ERROR_FILE_FORMAT, "Not a number \"\\xEF\\xBB\\xBF0.25\" on line 2 of bad.asc"},
        {"quote and backslash", "0 \"1\\\"", 2, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"\\\"1\\\\\\\"\" on line 1"},
        {"long escaped token cut whole", std::string(30, '\x01'), 1, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"\\x01\\x01\\x01\\x01\\x01\\x01\" on line 1"},
        {"CR only", "0\r0\r\r0\rx\r", 4, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"x\" on line 5 of bad.asc"},
        {"CR LF", "0\r\n0\r\n\r\n0\r\nx", 4, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"x\" on line 5 of bad.asc"},
        {"mixed", "0\n\r0\r\n\n\r0,x", 4, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"x\" on line 6 of bad.asc"},
        {"range on a CR line", "0\r2", 2, KX7468K_ERROR_FILE_FORMAT,
         "Value 2 out of range -1..1 on line 2 of bad.asc"},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE"
                     "0\0 \0",
                     6),
         1, KX7468K_ERROR_FILE_FORMAT, "Text in UTF-16 (ASCII or UTF-8 expected) in bad.asc"},
        {"UTF-16 big-endian",
         std::string("\xFE\xFF\0"
                     "0\0 ",
                     6),
         1, KX7468K_ERROR_FILE_FORMAT, "Text in UTF-16 (ASCII or UTF-8 expected) in bad.asc"},
    };
    for (const auto& c : cases) {
        const auto r = read(write("bad.asc", c.text), c.count);
        EXPECT_EQ(r.outcome.status, c.status) << c.label;
        EXPECT_EQ(r.outcome.text.rfind(c.message, 0), 0u) << c.label << ": " << r.outcome.text;
        // A raw zero byte would end the text early for anyone reading it as a C string, so it must
        // appear only as \x00.
        EXPECT_EQ(r.outcome.text.find('\0'), std::string::npos) << c.label;
    }
    // Counted the same across the reader's refills, a CR LF cut between two.
    for (const char* end : {"\r", "\n", "\r\n"}) {
        std::string text;
        for (int i = 1; i < 700; ++i)
            text += "0.5" + std::string(end);
        text += "bad";
        DataFile file;
        ASSERT_TRUE(file.open(write("lines.asc", text), 1u << 20).ok());
        NumberReader reader(file, 512);
        kx7468k::detail::files::Outcome outcome;
        double v = 0;
        // The values do not matter here. The loop only runs the reader up to the token it refuses.
        while (reader.next(v, outcome) == NumberReader::Next::number) {
        }
        EXPECT_EQ(outcome.text, "Not a number \"bad\" on line 700 of lines.asc")
            << (end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
    }
}

// A UTF-8 byte-order mark at the start is no part of the first number.
TEST_F(DataFileTest, ByteOrderMarkAtTheStartIsSkipped)
{
    const auto r = read(write("bom.asc", "\xEF\xBB\xBF"
                                         "0.25\r\n-1"),
                        2);
    ASSERT_EQ(r.outcome.status, VI_SUCCESS) << r.outcome.text;
    EXPECT_EQ(r.values, (std::vector<double>{0.25, -1}));
    // The mark must not show up in the quoted token either, and it does not move the line number.
    EXPECT_EQ(read(write("bom.asc", "\xEF\xBB\xBF"
                                    "x"),
                   1)
                  .outcome.text,
              "Not a number \"x\" on line 1 of bom.asc");
}

TEST_F(DataFileTest, OpeningRefusals)
{
    // These five bytes set the limits used below: 4 refuses the file and 5 accepts it, so the
    // limit is inclusive.
    const auto good = write("good.asc", "0 0 0");
    const auto locked = write("locked.asc", "0 0 0");
    ::chmod(locked.c_str(), 0);
    // Permission bits do not stop root from reading, so under root the locked file is expected to
    // open.
    const bool root = ::geteuid() == 0;
    // "under a file" uses a regular file as if it were a folder, which counts as not found. The
    // long name is "/" plus 511 letters, 512 characters in all and one over the limit.
    struct Case {
        const char* label;
        std::string path;
        std::uint64_t max_bytes;
        ViStatus status;
        std::string message;
    } cases[] = {
        {"missing", (dir / "none.asc").string(), 100, KX7468K_ERROR_FILE_OPEN,
         "File not found: " + (dir / "none.asc").string()},
        {"under a file", good + "/x.asc", 100, KX7468K_ERROR_FILE_OPEN, "File not found: "},
        {"folder", dir.string(), 100, KX7468K_ERROR_FILE_OPEN, "A folder, not a file: "},
        {"empty name", "", 100, KX7468K_ERROR_FILE_OPEN, "No file name given"},
        {"512 characters", "/" + std::string(511, 'a'), 100, KX7468K_ERROR_FILE_OPEN,
         "File name too long (512 characters, at most 511)"},
        {"larger than asked", good, 4, KX7468K_ERROR_FILE_FORMAT,
         "File too large (5 bytes, at most 4 expected): "},
        {"fits exactly", good, 5, VI_SUCCESS, ""},
        {"no permission", locked, 100, root ? VI_SUCCESS : KX7468K_ERROR_FILE_OPEN,
         root ? "" : "No permission to read the file: "},
    };
    for (const auto& c : cases) {
        DataFile file;
        const auto outcome = file.open(c.path, c.max_bytes);
        EXPECT_EQ(outcome.status, c.status) << c.label;
        EXPECT_EQ(outcome.text.rfind(c.message, 0), 0u) << c.label << ": " << outcome.text;
        // A refusal must not leave the file open, whichever check refused it.
        EXPECT_EQ(file.is_open(), c.status == VI_SUCCESS) << c.label;
    }
}

// A named pipe is refused at once: opening it must not wait for a writer
// (the window would freeze until one came).
TEST_F(DataFileTest, NamedPipeRefusedWithoutWaiting)
{
    const auto path = (dir / "pipe.asc").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The opening runs on its own thread, because a call that blocks could not be timed out from
    // the thread it blocks.
    std::promise<kx7468k::detail::files::Outcome> done;
    auto result = done.get_future();
    std::thread opener([&] {
        DataFile file;
        done.set_value(file.open(path, 1u << 20));
    });
    const bool returned = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Be the writer it waits for, so the test can end.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    // Join before the assertion: ASSERT_TRUE returns from the function on failure, and destroying
    // a thread that is still joinable ends the whole program.
    opener.join();
    ASSERT_TRUE(returned) << "open() waited for a writer";
    const auto outcome = result.get();
    EXPECT_EQ(outcome.status, KX7468K_ERROR_FILE_OPEN);
    EXPECT_EQ(outcome.text, "Not a regular file: " + path);
}

// A file of several gigabytes is refused from its size: a sparse file shows
// it is never read (reading it would take far longer than the test runs).
TEST_F(DataFileTest, HugeFileRefusedFromItsSize)
{
    const auto path = (dir / "huge.asc").string();
    {
        // The file must exist before it can be resized, and the temporary stream closes it at the
        // end of the statement.
        std::ofstream(path) << "0";
    }
    std::error_code error;
    // 6 << 30 is 6442450944 bytes, the number expected in the text. A file system that cannot make
    // such a file skips the test instead of failing it.
    fs::resize_file(path, 6ull << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here";
    DataFile file;
    const auto outcome = file.open(path, 1u << 20);
    EXPECT_EQ(outcome.status, KX7468K_ERROR_FILE_FORMAT);
    EXPECT_EQ(outcome.text.rfind("File too large (6442450944 bytes", 0), 0u) << outcome.text;
}

}  // namespace
