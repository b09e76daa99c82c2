// The extension check of the panels that load files.
#pragma once

// True when the text from the name's last '.' (the whole name when it has
// none) is `extension`, letters of either case alike; an empty name passes.
// The name itself is kept as chosen: on a file system where case matters, a
// lower-cased name names another file.
bool has_extension(const char* name, const char* extension);
