// The command console of the trace window: a raw command line sent to the
// connected generator through the driver's session (kx7468k_raw_command,
// observed and traced like every call), its reply, and the generator's error
// queue read after it.  In the demonstration nothing is sent.
#pragma once

#include "visa.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fp::workbench {

struct ConsoleResult {
    std::string command;
    bool sent = false;
    std::string note;                 // why nothing was sent
    ViStatus status = 0;              // of the command itself
    std::string failure;              // the driver's text when status < 0
    std::string reply;                // as shown (shown_reply); empty for a command without '?'
    std::vector<std::string> errors;  // the generator's error-queue entries after it
};

// A reply as the console shows it: a text as it is (control characters as
// \xHH); a definite-length block as its length and first 16 bytes in hex.
std::string shown_reply(std::string_view bytes);

class Console {
public:
    // Sends `line` (blanks around it ignored); an empty line does nothing.
    ConsoleResult send(const std::string& line);
    // Commands sent so far, oldest first, a repeat of the last one kept once.
    const std::vector<std::string>& history() const { return history_; }
    // Walking the history from the newest (Up) and back (Down); "" past the newest.
    std::string older();
    std::string newer();

private:
    std::vector<std::string> history_;
    std::size_t position_ = 0;  // == history_.size(): not walking
};

}  // namespace fp::workbench
