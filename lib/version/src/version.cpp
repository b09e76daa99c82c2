#include "version.h"

#include "version_text.h"  // written at build time by describe.cmake

namespace fp {

const char* program_version() { return FP_VERSION_TEXT; }

}  // namespace fp
