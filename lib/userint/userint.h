// Panel toolkit: the operations the front panel program calls.
//
// Panels are loaded by resource id from the panel resource file and
// addressed by handle; controls by (panel handle, control id).  Operator
// actions reach the program only as callbacks that run inside
// ProcessSystemEvents / RunUserInterface, on the one user-interface thread.
//
// Every function returns a status: 0 (or a handle / answer) on success, a
// negative UIE_* code on failure.  The text of the last failure is kept by
// userint::last_error().
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>

// Callback signature of every control callback.
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);

// Events
inline constexpr int EVENT_NONE = 0;
inline constexpr int EVENT_COMMIT = 1;
inline constexpr int EVENT_VAL_CHANGED = 2;

// Panel attributes
inline constexpr int ATTR_DIMMED = 1;
inline constexpr int ATTR_VISIBLE = 2;
inline constexpr int ATTR_TOP = 3;
inline constexpr int ATTR_LEFT = 4;
inline constexpr int ATTR_TITLE = 5;  // text, Get only through GetPanelAttribute(char*)
// Control attributes (ATTR_DIMMED and ATTR_VISIBLE also apply to controls)
inline constexpr int ATTR_MAX_VALUE = 10;
inline constexpr int ATTR_MIN_VALUE = 11;
inline constexpr int ATTR_DATA_TYPE = 12;   // read only: one of the VAL_* data types
inline constexpr int ATTR_CTRL_INDEX = 13;  // list and ring: index of the chosen item

// Value for ATTR_TOP / ATTR_LEFT that centres the panel on the screen.
inline constexpr int VAL_AUTO_CENTER = -0x7FFF;

// Data types of controls (ATTR_DATA_TYPE)
inline constexpr int VAL_CHAR = 0;           // 8-bit signed
inline constexpr int VAL_SHORT_INTEGER = 1;  // 16-bit signed
inline constexpr int VAL_INTEGER = 2;        // 32-bit signed
inline constexpr int VAL_UNSIGNED_SHORT_INTEGER = 3;
inline constexpr int VAL_UNSIGNED_INTEGER = 4;
inline constexpr int VAL_DOUBLE = 5;
inline constexpr int VAL_STRING = 6;

// FileSelectPopup results
inline constexpr int VAL_NO_FILE_SELECTED = 0;
inline constexpr int VAL_EXISTING_FILE_SELECTED = 1;
inline constexpr int VAL_NEW_FILE_SELECTED = 2;

// Longest path FileSelectPopup / GetProjectDir write, terminating zero included.
inline constexpr std::size_t MAX_PATHNAME_LEN = 512;

// Status codes
inline constexpr int UIE_NO_ERROR = 0;
inline constexpr int UIE_INVALID_PANEL = -1;      // no such panel handle
inline constexpr int UIE_INVALID_CONTROL = -2;    // no such control on the panel
inline constexpr int UIE_INVALID_ATTRIBUTE = -3;  // attribute not valid for the object
inline constexpr int UIE_INVALID_VALUE = -4;      // value not valid (no such list item, bad index)
inline constexpr int UIE_TYPE_MISMATCH = -5;      // text given to a numeric control or the reverse
inline constexpr int UIE_RESOURCE_FILE = -6;      // resource file missing or malformed
inline constexpr int UIE_NO_SUCH_RESOURCE = -7;   // no panel with that resource id in the file
inline constexpr int UIE_UNRESOLVED_CALLBACK = -8;  // a callback name has no function
inline constexpr int UIE_NULL_ARGUMENT = -9;
inline constexpr int UIE_NO_VIEW = -10;  // nothing can show a popup

// Panels
int LoadPanel(int parentPanel, const char* fileName, int resourceId);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int SetPanelAttribute(int panel, int attribute, int value);
int GetPanelAttribute(int panel, int attribute, int* value);
// ATTR_TITLE.  Get copies at most bufferSize-1 characters and always terminates.
int SetPanelAttribute(int panel, int attribute, const char* value);
int GetPanelAttribute(int panel, int attribute, char* value, std::size_t bufferSize);
// The panel's status line: one line of text the window shows below its
// controls, telling what the last action did.  "" clears it.
int SetPanelStatusLine(int panel, const char* text);

// Control attributes
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);

// Control values, converted between the given type and the control's own.
// A text control takes and gives only text; numeric kinds only numbers.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, short value);
int SetCtrlVal(int panel, int control, unsigned short value);
int SetCtrlVal(int panel, int control, unsigned int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, short* value);
int GetCtrlVal(int panel, int control, unsigned short* value);
int GetCtrlVal(int panel, int control, unsigned int* value);
int GetCtrlVal(int panel, int control, signed char* value);
int GetCtrlVal(int panel, int control, double* value);
// Copies at most bufferSize-1 characters and always terminates.
int GetCtrlVal(int panel, int control, char* value, std::size_t bufferSize);

// Lists and rings.  index -1 appends.
int InsertListItem(int panel, int control, int index, const char* label, int value);
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int* count);

int SetActiveCtrl(int panel, int control);
int GetActiveCtrl(int panel);  // control id, or a negative status
int DefaultCtrl(int panel, int control);

// Popups (modal; the event loop runs for the popup alone)
int MessagePopup(const char* title, const char* message);
int ConfirmPopup(const char* title, const char* message);  // 1 = yes, 0 = no
// fileTypeList: e.g. "*.wav;*.asc".  pathName receives at most MAX_PATHNAME_LEN
// characters, terminating zero included.
int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int buttonLabel,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char* pathName);
inline constexpr int VAL_LOAD_BUTTON = 0;
inline constexpr int VAL_SELECT_BUTTON = 1;
inline constexpr int VAL_OK_BUTTON = 2;

int SetWaitCursor(int on);

// Event loop
int ProcessSystemEvents();
int RunUserInterface();  // returns the code given to QuitUserInterface
int QuitUserInterface(int code);

// dir receives at most MAX_PATHNAME_LEN characters, terminating zero included.
int GetProjectDir(char* dir);
// Waits keeping the windows painted and taking no operator input; the view
// may stand in for the clock (the scripted operator records it instead).
int Delay(double seconds);
// Seconds since an arbitrary start, from the view's clock (the scripted
// operator's clock moves only by the delays it records).
double Timer();

namespace userint {

// ---------------------------------------------------------------------------
// Callback registry, filled by the program before its first LoadPanel.

void register_callback(const std::string& name, CtrlCallbackPtr fn);
CtrlCallbackPtr find_callback(const std::string& name);
void clear_callbacks();  // tests only

// Registers at static-initialisation time:
//   static const userint::CallbackRegistration reg{{{"quit", quit}, ...}};
struct CallbackRegistration {
    struct Entry {
        const char* name;
        CtrlCallbackPtr fn;
    };
    CallbackRegistration(std::initializer_list<Entry> entries);
};

// Text of the last failed toolkit call.
const std::string& last_error();

// How the next MessagePopup or ConfirmPopup reads: an error (shown with the
// error icon), or a question whose safe answer is no (No takes the focus).
// Applies to that one popup; a view that cannot show it ignores it.
enum class PopupTone { Plain, Error, Destructive };
void next_popup_tone(PopupTone tone);
// The tone of the popup being shown, Plain outside one; for views.
PopupTone popup_tone();

// For a blocking call that waits (e.g. a VISA read, through the VISA wait
// hook): the view repaints its windows and handles window and timer events,
// but takes no operator input; input made meanwhile is dropped.  Runs no
// callback.  Call it every few tens of milliseconds of the wait, on the
// user-interface thread.  Nothing happens without a view.
void keep_painted();
// keep_painted for a blocking call that can sleep (the VISA layer's sleeping
// wait hook): waits in the view's event loop for up to `most`, handling
// window and timer events as they come and running the busy tick every
// Toolkit::busy_tick_interval, with no wake-up in between.  Returns once
// `most` has passed, or sooner after wake_waiting().  Without a view it only
// sleeps.
void keep_painted_for(std::chrono::milliseconds most);
// Ends the keep_painted_for in progress early (or the next one, when it comes
// first).  Safe on any thread.
void wake_waiting() noexcept;

// While the program waits in Delay or in a blocking call that keeps the
// windows painted, the toolkit calls `tick` as each Delay starts and ends
// and every Toolkit::busy_tick_interval or so in between, so the program can
// keep a notice of the wait up to date (Timer() says how far it is).  The
// tick may set control values; no operator input is taken meanwhile.
// nullptr = none.
using BusyTick = void (*)();
void set_busy_tick(BusyTick tick);

}  // namespace userint
