// The panel resource loader and LoadPanel.
#include "fixture.h"

#include <filesystem>

using namespace uitest;

namespace {

// Parses text that must be refused and returns the loader's message. If the text is accepted after
// all, the test fails here and goes on with whatever the message holds.
std::string parse_error(const std::string& text)
{
    std::string error;
    // "t.uir" is no file on disk: it is the name the loader puts in front of its messages.
    const auto file = userint::parse_resource_text(text, "t.uir", error);
    EXPECT_FALSE(file) << "accepted:\n" << text;
    return error;
}

// One panel "SINE" (29) holding the given controls.
std::string sine_panel(const std::string& controls)
{
    // The opening text stops inside the controls array. The closing one ends, in this order, that
    // array, the panel, the panels array and the file.
    return R"({"format": "kx7468 panel resources", "version": 1, "panels": [
      {"id": 29, "name": "SINE", "title": "Sine", "controls": [)" +
           controls + "]}]}";
}

std::string file_of(const std::string& panels)
{
    // Takes whole panels rather than controls, for the cases where the panel itself is wrong.
    return R"({"format": "kx7468 panel resources", "version": 1, "panels": [)" + panels + "]}";
}

struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;  // the whole message
};

// The place in a message is made of what could be read. With id and name it is panel "SINE" (29);
// without an id just the name, without a name just the id, and for an entry that is no object its
// position counted from 1.
TEST(ResourceLoader, ErrorsNameThePlace)
{
    // A control left open after its "kind", so a case adds its own fields and the closing brace.
    const std::string freq = R"({"id": 6, "name": "SINE_FREQ", "kind": "numeric", )";
    // The prefix shared by the cases whose control has a usable id and name. Cases with another
    // name, another id or none spell the place out.
    const std::string at = R"(t.uir: panel "SINE" (29), control "SINE_FREQ" (6): )";
    const ErrorCase cases[] = {
        {"syntax",
         "{\n  \"format\": \"kx7468 panel resources\",\n  \"version\": 1 \"panels\": []\n}",
         "t.uir: line 3, column 23: syntax error while parsing object - unexpected string literal; "
         "expected '}'"},
        {"empty file", "",
         "t.uir: line 1, column 1: syntax error while parsing value - unexpected end "
         "of input; expected '[', '{', or a literal"},
        {"number beyond a double",
         "{\n  \"format\": \"kx7468 panel resources\",\n  \"version\": 1e400, \"panels\": []\n}",
         "t.uir: line 3, column 14: number overflow parsing '1e400'"},
        {"wrong format", R"({"format": "other", "version": 1, "panels": []})",
         "t.uir: \"format\" must be \"kx7468 panel resources\", not \"other\""},
        {"newer version", R"({"format": "kx7468 panel resources", "version": 2, "panels": []})",
         "t.uir: version 2 is not supported (only 1)"},
        {"duplicate panel id",
         file_of(
             R"({"id": 29, "name": "SINE", "controls": []}, {"id": 29, "name": "SQUARE", "controls": []})"),
         "t.uir: panel \"SQUARE\" (29): resource id 29 is already used by panel \"SINE\""},
        {"duplicate panel name",
         file_of(
             R"({"id": 29, "name": "SINE", "controls": []}, {"id": 30, "name": "SINE", "controls": []})"),
         "t.uir: panel \"SINE\" (30): name \"SINE\" is already used by the panel with id 29"},
        {"panel without id", file_of(R"({"name": "SINE", "controls": []})"),
         "t.uir: panel \"SINE\": missing \"id\""},
        {"panel without name", file_of(R"({"id": 3, "controls": []})"),
         "t.uir: panel with id 3: missing \"name\""},
        {"panel not an object", file_of("[]"),
         "t.uir: panel number 1: must be an object, not array"},
        {"duplicate control id",
         sine_panel(freq +
                    R"("type": "double"}, {"id": 6, "name": "SINE_AMPL", "kind": "numeric"})"),
         "t.uir: panel \"SINE\" (29), control \"SINE_AMPL\" (6): id 6 is already used by control "
         "\"SINE_FREQ\""},
        {"duplicate control name",
         sine_panel(freq +
                    R"("type": "double"}, {"id": 7, "name": "SINE_FREQ", "kind": "numeric"})"),
         "t.uir: panel \"SINE\" (29), control \"SINE_FREQ\" (7): name \"SINE_FREQ\" is already "
         "used "
         "by the control with id 6"},
        {"unknown kind", sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "knob"})"),
         at +
             "unknown kind \"knob\" (numeric, text, ring, list, switch, toggle, button, indicator, "
             "progress or label)"},
        {"progress of type string",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "progress", "type": "string"})"),
         at + "a progress bar shows a number, so it cannot be of type \"string\""},
        {"callback on a progress bar",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "progress", "callback": "f"})"),
         at + "a progress bar sends no events, so it takes no \"callback\""},
        {"step on a progress bar",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "progress", "step": 2})"),
         at + "\"step\" does not apply to a progress control"},
        {"unknown type", sine_panel(freq + R"("type": "float"})"),
         at + "unknown type \"float\" (char, short, int, ushort, uint, double or string)"},
        {"id as text", sine_panel(R"({"id": "6", "name": "SINE_FREQ", "kind": "numeric"})"),
         "t.uir: panel \"SINE\" (29), control \"SINE_FREQ\": \"id\" must be an integer, not "
         "string"},
        {"label as number", sine_panel(freq + R"("label": 3})"),
         at + "\"label\" must be a string, not number"},
        {"min above max", sine_panel(freq + R"("min": 5, "max": 1})"),
         at + "\"min\" 5 is above \"max\" 1"},
        {"default outside range", sine_panel(freq + R"("min": 0, "max": 10, "default": 11})"),
         at + "\"default\" 11 is outside [0, 10]"},
        {"fraction in a short", sine_panel(freq + R"("type": "short", "default": 1.5})"),
         at + "\"default\" 1.5 is not an integer, but the control's type is short"},
        {"ring item not integer",
         sine_panel(
             R"({"id": 6, "name": "SINE_FREQ", "kind": "ring", "items": [["a", 1], ["b", 2.5]]})"),
         at + "item 2 \"b\": value must be an integer, not 2.5"},
        {"ring item not a pair",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "ring", "items": [["a"]]})"),
         at + "item 1 must be a [label, value] pair, not [\"a\"]"},
        {"ring items share a value",
         sine_panel(
             R"({"id": 6, "name": "SINE_FREQ", "kind": "ring", "items": [["a", 1], ["b", 1]]})"),
         at + "item 2 \"b\" has the same value 1 as item \"a\""},
        {"ring default not an item",
         sine_panel(
             R"({"id": 6, "name": "SINE_FREQ", "kind": "ring", "items": [["a", 1]], "default": 2})"),
         at + "\"default\" 2 is the value of none of the items"},
        {"name of another panel",
         sine_panel(R"({"id": 6, "name": "SQUARE_FREQ", "kind": "numeric"})"),
         "t.uir: panel \"SINE\" (29), control \"SQUARE_FREQ\" (6): name \"SQUARE_FREQ\" does not "
         "start "
         "with its panel's name \"SINE_\""},
        {"misspelt field", sine_panel(freq + R"("calback": "f"})"),
         at + "unknown field \"calback\""},
        {"field of another kind", sine_panel(freq + R"("items": []})"),
         at + "\"items\" does not apply to a numeric control"},
        {"text of type int",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "text", "type": "int"})"),
         at + "a text control holds text, so its type must be \"string\""},
        {"callback on a label",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "label", "callback": "f"})"),
         at + "a label sends no events, so it takes no \"callback\""},
        {"callback not a name", sine_panel(freq + R"("callback": "do it"})"),
         at + "callback name \"do it\" is not a function name"},
        {"switch default 2",
         sine_panel(R"({"id": 6, "name": "SINE_FREQ", "kind": "switch", "default": 2})"),
         at + "\"default\" of a switch must be 0, 1, true or false, not 2"},
        {"control id 0", sine_panel(R"({"id": 0, "name": "SINE_FREQ", "kind": "numeric"})"),
         "t.uir: panel \"SINE\" (29), control \"SINE_FREQ\" (0): \"id\" must be a positive "
         "integer, not 0"},
    };
    for (const auto& c : cases) {
        // All cases fail on the same source line, so the trace is what tells which one it was.
        SCOPED_TRACE(c.name);
        // The whole text is compared, so a change to the wording of a loader message has to be
        // repeated in the table.
        EXPECT_EQ(parse_error(c.text), c.message);
    }
}

TEST(ResourceLoader, ReadsEveryField)
{
    std::string error;
    const auto file = userint::parse_resource_text(test_resources, "t.uir", error);
    // Stops the test here when the parse failed, since the next lines use the file.
    ASSERT_TRUE(file) << error;
    const auto* panel = file->panel(TEST);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title, "Test panel");
    // A control can be looked up by name, as here, or by id, as TEST_DOUBLE is below.
    const auto* ring = panel->control("TEST_RING");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->kind, userint::CtrlKind::Ring);
    EXPECT_EQ(ring->dataType, VAL_SHORT_INTEGER);
    // The default of a ring is the value of an item, not its position: 5 belongs to "b", the
    // second of the three items.
    EXPECT_EQ(ring->defaultItem, 5);
    // Must hold before items[2] is read.
    ASSERT_EQ(ring->items.size(), 3u);
    EXPECT_EQ(ring->items[2].label, "c");
    const auto* dbl = panel->control(TEST_DOUBLE);
    EXPECT_EQ(dbl->min, -10.0);
    EXPECT_EQ(dbl->max, 10.0);
    EXPECT_EQ(dbl->defaultNumber, 1.5);
    EXPECT_EQ(dbl->callback, "record");
    // Neither of these two controls states a "type" in the resource text; the loader fills in the
    // string type from their kind.
    EXPECT_EQ(panel->control("TEST_TEXT")->dataType, VAL_STRING);
    EXPECT_EQ(panel->control("TEST_LABEL")->dataType, VAL_STRING);
    // An unknown id gives a null pointer, not an error.
    EXPECT_EQ(file->panel(99), nullptr);
}

// A mistake in the program's own resource file shows up here, with the loader's message, before
// the program is started.
TEST(ResourceLoader, TheProgramsFileLoads)
{
    // Named at build time: the source file's own path may be relative.
    std::string error;
    const auto file = userint::load_resource_file(FP_PROGRAM_RESOURCE_FILE, error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->panel(19));  // the main panel
}

TEST(ResourceLoader, MissingFileIsNamed)
{
    std::string error;
    EXPECT_FALSE(userint::load_resource_file("/nonexistent/x.uir", error));
    // No line or column follows the name, since nothing was parsed.
    EXPECT_EQ(error, "/nonexistent/x.uir: cannot open the panel resource file");
}

// ---------------------------------------------------------------------------
// LoadPanel

class Loading : public ToolkitTest {};

// Same signature as `record` but another address, which is what makes the two registrations
// conflict.
int other_record(int, int, int, void*, int, int) { return 0; }

TEST_F(Loading, UnresolvedCallbackIsAStartUpError)
{
    // SetUp has registered all five names. Clearing them and putting four back leaves
    // dialog_apply, used by the DIALOG panel, without a function.
    userint::clear_callbacks();
    for (const char* name : {"record", "quit_with_3", "open_dialog", "dialog_exit"})
        userint::register_callback(name, record);
    // The check covers every panel of the file, not only the one loaded.
    EXPECT_EQ(LoadPanel(0, "test.uir", TEST), UIE_UNRESOLVED_CALLBACK);
    // The message holds the full path, although LoadPanel was given just the file name.
    const std::string expected = (dir.path() / "test.uir").string() +
                                 ": panel \"DIALOG\" (6), control \"DIALOG_APPLY\" (3): callback "
                                 "\"dialog_apply\" has no function";
    EXPECT_EQ(userint::last_error(), expected);
    // The first failure must not leave the file behind as already checked, or this second call
    // would get through.
    EXPECT_EQ(LoadPanel(0, "test.uir", TEST), UIE_UNRESOLVED_CALLBACK) << "still refused";

    // Supplying the function is enough: the same call now works without a reset of the toolkit.
    userint::register_callback("dialog_apply", record);
    EXPECT_GT(LoadPanel(0, "test.uir", TEST), 0) << userint::last_error();
}

TEST_F(Loading, SecondFunctionUnderOneNameIsReported)
{
    // SetUp has already put `record` under this name. The conflict does not replace it; it is kept
    // and reported by the next LoadPanel.
    userint::register_callback("record", other_record);
    EXPECT_EQ(userint::find_callback("record"), &record) << "the first stays";
    EXPECT_EQ(LoadPanel(0, "test.uir", TEST), UIE_UNRESOLVED_CALLBACK);
    // No file or control is named, because the conflict lies in the registrations and not in the
    // resource file.
    EXPECT_EQ(userint::last_error(),
              "callback \"record\" is registered twice with different functions");
    userint::register_callback("record", record);  // the same function again is fine
}

TEST_F(Loading, RegistrationObjectRegistersItsEntries)
{
    userint::clear_callbacks();
    // Building the object does the registering. The names of SetUp were cleared above, so what is
    // found below comes from here.
    const userint::CallbackRegistration reg{{"alpha", record}, {"beta", other_record}};
    EXPECT_EQ(userint::find_callback("alpha"), &record);
    EXPECT_EQ(userint::find_callback("beta"), &other_record);
    EXPECT_EQ(userint::find_callback("gamma"), nullptr);
}

TEST_F(Loading, FileErrors)
{
    // A readable file without the panel has a different code from a file that cannot be read or
    // parsed, which gives UIE_RESOURCE_FILE below.
    EXPECT_EQ(LoadPanel(0, "test.uir", 99), UIE_NO_SUCH_RESOURCE);
    EXPECT_NE(userint::last_error().find("no panel with resource id 99"), std::string::npos);
    EXPECT_EQ(LoadPanel(0, "missing.uir", TEST), UIE_RESOURCE_FILE);
    EXPECT_EQ(userint::last_error(),
              (dir.path() / "missing.uir").string() + ": cannot open the panel resource file");
    dir.write("broken.uir", "{\n\"format\": ,\n}");
    EXPECT_EQ(LoadPanel(0, "broken.uir", TEST), UIE_RESOURCE_FILE);
    // rfind with position 0 can match just at the start, so this asks whether the message begins
    // with the text. The parser's own wording after the column is left open.
    EXPECT_EQ(userint::last_error().rfind(
                  (dir.path() / "broken.uir").string() + ": line 2, column 11: ", 0),
              0u)
        << userint::last_error();
    // File and panel id are both good here, so the parent handle is the one reason left to refuse.
    EXPECT_EQ(LoadPanel(12345, "test.uir", TEST), UIE_INVALID_PANEL) << "unknown parent";
}

TEST_F(Loading, RelativeNamesResolveAgainstTheProjectDir)
{
    const int relative = LoadPanel(0, "test.uir", TEST);
    EXPECT_GT(relative, 0) << userint::last_error();
    // An absolute path is taken as it is, not appended to the project folder.
    const int absolute = LoadPanel(0, (dir.path() / "test.uir").c_str(), DIALOG);
    EXPECT_GT(absolute, 0) << userint::last_error();
    char projectDir[MAX_PATHNAME_LEN];
    // Must succeed before the buffer is compared, since it starts uninitialised.
    ASSERT_EQ(GetProjectDir(projectDir), 0);
    EXPECT_EQ(projectDir, dir.path().string());
}

TEST_F(Loading, FileIsParsedOnceUntilReset)
{
    ASSERT_GT(load(TEST), 0);
    // The text on disk is now useless, so the next load can succeed only from what was parsed
    // before. It asks for the other panel, which shows that the cache holds the whole file.
    dir.write("test.uir", "not json");
    EXPECT_GT(LoadPanel(0, "test.uir", DIALOG), 0) << "served from the cache";
    // Reset drops the parsed file along with the panels, so the load after it reads the disk again
    // and fails.
    tk().reset();
    EXPECT_EQ(LoadPanel(0, "test.uir", TEST), UIE_RESOURCE_FILE);
}

// The file is read on another thread while the view sets itself up: once per
// file read, before its first panel reaches the view, and with its errors
// reported by the LoadPanel that asked, as before.
TEST_F(Loading, TheViewPreparesWhileAFileIsRead)
{
    struct PreparingView : QuietView {
        std::vector<std::string> seen;
        void prepare_for_panels() override { seen.push_back("prepare"); }
        // Records the resource name, "TEST", not the title "Test panel".
        void panel_loaded(const userint::Panel& p) override { seen.push_back(p.desc->name); }
    } view;
    tk().set_view(&view);
    load(TEST);
    load(DIALOG);
    // One "prepare" for two loads, because the second panel comes from the file already read. It
    // stands first, so the view was prepared before a panel reached it.
    EXPECT_EQ(view.seen, (std::vector<std::string>{"prepare", "TEST", "DIALOG"}));

    // Something of this name does exist, so the failure has to come from treating a folder as a
    // file. The message must still start with the path.
    std::filesystem::create_directory(dir.path() / "folder.uir");
    EXPECT_EQ(LoadPanel(0, "folder.uir", TEST), UIE_RESOURCE_FILE);
    EXPECT_EQ(userint::last_error().rfind((dir.path() / "folder.uir").string() + ": ", 0), 0u)
        << userint::last_error();
    // The view is a local of this body and is gone before TearDown runs, so it has to be detached
    // here.
    tk().set_view(nullptr);
}

TEST_F(Loading, HandlesAreNeverReused)
{
    const int a = load(TEST);
    const int b = load(TEST);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    // Discarded before the next load: c being greater than b shows that a freed handle is not
    // given out again.
    DiscardPanel(b);
    const int c = load(TEST);
    // The counter also goes on across a reset, so a handle kept from before cannot name a newer
    // panel.
    tk().reset();
    const int d = load(TEST);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
}

TEST_F(Loading, NewPanelIsHiddenWithTheFilesValues)
{
    const int h = load(TEST);
    const userint::Panel* p = tk().panel(h);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->displayed);
    EXPECT_FALSE(p->dimmed);
    EXPECT_EQ(p->title, "Test panel");
    EXPECT_EQ(p->desc->id, TEST);
    // The lookup goes by resource id and passes over hidden panels, so it finds nothing although
    // the panel is loaded.
    EXPECT_EQ(tk().displayed_panel(TEST), nullptr);
    DisplayPanel(h);
    EXPECT_EQ(tk().displayed_panel(TEST), p);
    // A second panel of the same resource is now displayed beside the first, and the lookup has to
    // pick one of them.
    const int later = load_shown(TEST);
    EXPECT_EQ(tk().displayed_panel(TEST), tk().panel(later)) << "the last loaded first";
}

TEST_F(Loading, DiscardingAParentDiscardsItsChildren)
{
    const int parent = load(TEST);
    // The third argument is a resource id, but the first is the handle of a loaded panel.
    const int child = LoadPanel(parent, "test.uir", DIALOG);
    ASSERT_GT(child, 0) << userint::last_error();
    EXPECT_EQ(DiscardPanel(parent), 0);
    // The child's handle is no longer known after the parent went, so looking it up gives null and
    // not a stale panel.
    EXPECT_EQ(tk().panel(child), nullptr);
}

}  // namespace
