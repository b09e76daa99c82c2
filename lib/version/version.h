// The program's version: the project's number, with the git description when
// it was built from a clone ("1.0.0 (git 3f2a9c1-dirty)").
#pragma once

namespace fp {

const char* program_version();

}  // namespace fp
