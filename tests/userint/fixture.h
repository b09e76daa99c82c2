// Shared set-up of the toolkit tests: a small resource file written into a
// temporary folder, callbacks that record what they were called with, and a
// clean toolkit for every test.
#pragma once

#include "model.h"
#include "script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uitest {

// A view that answers every popup with "no", never waits and records nothing;
// test views derive from it and override what they watch.
class QuietView : public userint::View {
public:
    void message_popup(const std::string&, const std::string&) override {}
    bool confirm_popup(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> file_select_popup(const std::string&, const std::string&,
                                                 const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void wait_cursor(bool) override {}
    void pump(std::chrono::milliseconds) override {}
    void delay(std::chrono::duration<double>) override {}
};

// Short name for the toolkit's single shared instance. Its state outlives a test, which is why
// ToolkitTest resets it both before and after each one.
inline userint::Toolkit& tk() { return userint::Toolkit::instance(); }

struct Call {
    int panel, control, event;
    // Lets a test compare the whole recorded list with an expected vector in one EXPECT_EQ, which
    // checks the count and the order of the calls as well as their contents.
    bool operator==(const Call&) const = default;
};

inline std::vector<Call>& calls()
{
    // One list for the whole test program, even though several source files include this header,
    // because an inline function has one static. It keeps growing until SetUp clears it.
    static std::vector<Call> c;
    return c;
}

// What a test wants to happen inside the `record` callback.
inline std::function<void(const Call&)>& hook()
{
    // Hooks mostly capture locals of a test body by reference, so one must not stay set for the
    // next test; SetUp and TearDown both empty it.
    static std::function<void(const Call&)> h;
    return h;
}

inline int record(int panel, int control, int event, void*, int, int)
{
    // Recorded before the hook runs, so a hook that looks at calls() finds its own call there, and
    // a hook that throws still leaves the call recorded.
    calls().push_back({panel, control, event});
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (hook()) hook()({panel, control, event});
    return 0;
}

// Resource ids and control ids of the test file.
inline constexpr int TEST = 5;
// These constants repeat the ids of the resource text below by hand. The compiler cannot compare
// the two, so change them together.
inline constexpr int TEST_DOUBLE = 2;
inline constexpr int TEST_SHORT = 3;
inline constexpr int TEST_CHAR = 4;
inline constexpr int TEST_USHORT = 5;
inline constexpr int TEST_TEXT = 6;
inline constexpr int TEST_RING = 7;
inline constexpr int TEST_LIST = 8;
inline constexpr int TEST_SWITCH = 9;
inline constexpr int TEST_BUTTON = 10;
inline constexpr int TEST_NOTE = 11;
inline constexpr int TEST_LEVEL = 12;
inline constexpr int TEST_LABEL = 13;
inline constexpr int TEST_TOGGLE = 14;
inline constexpr int TEST_QUIT = 15;
inline constexpr int TEST_OPEN = 16;
inline constexpr int TEST_PLAIN = 17;
// Control ids are unique within one panel, not across the file: DIALOG_VALUE and TEST_DOUBLE are
// both 2.
inline constexpr int DIALOG = 6;
inline constexpr int DIALOG_VALUE = 2;
inline constexpr int DIALOG_APPLY = 3;
inline constexpr int DIALOG_EXIT = 4;

// The callback names used here are the ones that use_callbacks registers. A new name must be added
// there too, or LoadPanel refuses the whole file, whichever panel is asked for.
inline const char* const test_resources = R"({
  "format": "kx7468 panel resources",
  "version": 1,
  "panels": [
    {"id": 5, "name": "TEST", "title": "Test panel", "controls": [
      {"id": 2, "name": "TEST_DOUBLE", "kind": "numeric", "type": "double", "min": -10, "max": 10, "default": 1.5, "callback": "record"},
      {"id": 3, "name": "TEST_SHORT", "kind": "numeric", "type": "short", "min": -100, "max": 100, "default": 7, "callback": "record"},
      {"id": 4, "name": "TEST_CHAR", "kind": "numeric", "type": "char"},
      {"id": 5, "name": "TEST_USHORT", "kind": "numeric", "type": "ushort"},
      {"id": 6, "name": "TEST_TEXT", "kind": "text", "default": "hello", "callback": "record"},
      {"id": 7, "name": "TEST_RING", "kind": "ring", "type": "short", "items": [["a", 1], ["b", 5], ["c", 9]], "default": 5, "callback": "record"},
      {"id": 8, "name": "TEST_LIST", "kind": "list", "type": "short", "callback": "record"},
      {"id": 9, "name": "TEST_SWITCH", "kind": "switch", "type": "int", "callback": "record"},
      {"id": 10, "name": "TEST_BUTTON", "kind": "button", "label": "Go", "callback": "record"},
      {"id": 11, "name": "TEST_NOTE", "kind": "indicator", "type": "string"},
      {"id": 12, "name": "TEST_LEVEL", "kind": "indicator", "type": "int"},
      {"id": 13, "name": "TEST_LABEL", "kind": "label", "label": "Just words"},
      {"id": 14, "name": "TEST_TOGGLE", "kind": "toggle", "type": "int", "callback": "record"},
      {"id": 15, "name": "TEST_QUIT", "kind": "button", "callback": "quit_with_3"},
      {"id": 16, "name": "TEST_OPEN", "kind": "button", "callback": "open_dialog"},
      {"id": 17, "name": "TEST_PLAIN", "kind": "button"}
    ]},
    {"id": 6, "name": "DIALOG", "title": "Dialog", "controls": [
      {"id": 2, "name": "DIALOG_VALUE", "kind": "numeric", "type": "int", "min": 0, "max": 100, "callback": "record"},
      {"id": 3, "name": "DIALOG_APPLY", "kind": "button", "callback": "dialog_apply"},
      {"id": 4, "name": "DIALOG_EXIT", "kind": "button", "callback": "dialog_exit"}
    ]}
  ]
})";

// A folder of its own, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "userint-test-XXXXXX").string();
        // mkdtemp creates the folder and writes its final name over the X's, so it needs a
        // writable buffer, and the path may be stored only afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form reports a failure instead of throwing; an exception leaving a
        // destructor would end the test program.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, and while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string write(const std::string& name, const std::string& text) const
    {
        const auto p = path_ / name;
        // Replaces a file of the same name. The temporary stream is closed at the end of this
        // statement, so the text is on disk before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    std::filesystem::path path_;
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view goes first, so the reset runs with none attached.
        tk().set_view(nullptr);
        tk().reset();
        calls().clear();
        hook() = nullptr;
        use_callbacks({});
        // Lets the tests name "test.uir" without its folder.
        tk().set_project_dir(dir.path().string());
        dir.write("test.uir", test_resources);
    }
    void TearDown() override
    {
        // A view held by a derived fixture is still alive here, because gtest destroys the fixture
        // object after TearDown; it must be detached before that.
        tk().set_view(nullptr);
        tk().reset();
        tk().set_project_dir("");
        userint::clear_callbacks();
        hook() = nullptr;
    }
    // Registers every callback of the test file: `record`, or the function
    // given for that name.
    static void use_callbacks(const std::map<std::string, CtrlCallbackPtr>& special)
    {
        // Needed before registering again: a second, different function under a known name is an
        // error that makes LoadPanel fail.
        userint::clear_callbacks();
        for (const char* name :
             {"record", "quit_with_3", "open_dialog", "dialog_apply", "dialog_exit"}) {
            // A name in `special` that is not in the list above is ignored.
            auto it = special.find(name);
            userint::register_callback(name, it == special.end() ? record : it->second);
        }
    }
    int load(int resourceId)
    {
        // A failure is reported with EXPECT because the ASSERT macros cannot be used in a function
        // that returns a value; the caller then gets the error code as the handle.
        const int h = LoadPanel(0, "test.uir", resourceId);
        EXPECT_GT(h, 0) << userint::last_error();
        return h;
    }
    int load_shown(int resourceId)
    {
        const int h = load(resourceId);
        DisplayPanel(h);
        return h;
    }

    // gtest builds a new fixture object for each test, so each test has its own folder.
    TempDir dir;
};

}  // namespace uitest
