#pragma once

// How kvadmin hands a command that draws the sheets to kvadmin-sheets.

namespace kv::admin {

// Replaces this process with kvadmin-sheets, given the same arguments
// (`argv` as main got it). It is looked for beside this program (a build
// folder) and in the installed folder of KVAPP's helper programs. Returns
// only when it could not be started, having said why on standard error:
// the exit status.
int runSheetsProgram(char** argv);

} // namespace kv::admin
