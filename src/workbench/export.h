// The trace's rows as code: "Export as C" writes a C program that opens the
// same resource and repeats the rows' driver calls with their arguments,
// checking each status; "Export as commands" writes the messages the calls
// sent to the generator, one per line, each block in a file beside the list.
// Formats: docs/workbench.md.
#pragma once

#include "trace.h"

#include <map>
#include <string>
#include <vector>

namespace fp::workbench {

// One parameter of a driver function as its header declares it.
struct DriverParameter {
    std::string type;  // "ViReal64", "ViInt16" (without const, * and [])
    std::string name;
    bool is_const = false;
    bool pointer = false;  // ViInt16* value
    bool array = false;    // ViChar reply[], const ViInt16 segments[]
    bool output() const { return pointer || (array && !is_const); }
    // As written in a C prototype: "const ViInt16 segments[]".
    std::string declaration() const;
};
struct DriverFunction {
    std::string name;
    std::vector<DriverParameter> parameters;
};

// Every kx7468k_… function, read from the driver's header built into the
// program.
const std::map<std::string, DriverFunction>& driver_functions();
// The same read from a header's text (tests give their own).
std::map<std::string, DriverFunction> read_driver_functions(std::string_view header);

// The text of a traced text argument ("a\"b" → a"b); false when it is not one.
bool unquote_traced(std::string_view traced, std::string& text);
// `bytes` as a C string literal that any C compiler reads back as exactly
// those bytes (no trigraphs, no hex escape running into the next character).
std::string c_string_literal(std::string_view bytes);

// The C program for `rows` (in their order).  `resource` is opened first
// unless a row is a kx7468k_init.  Empty, with `error` naming the row and why,
// when a row cannot be repeated (an array the trace cut short, a call the
// driver's header does not have).
std::string export_c(const std::vector<TraceRow>& rows, const std::string& resource,
                     std::string& error);

// Writes the messages of `rows` to `path`, one per line, each block in a
// file named "<path>.<n>.bin" beside it (n = 1, 2, ...) and written in the
// line as "@<file name>".  False with `error` (file and why, or the row whose
// message cannot be a line).
bool export_commands(const std::vector<TraceRow>& rows, const std::string& path,
                     std::string& error);

}  // namespace fp::workbench
