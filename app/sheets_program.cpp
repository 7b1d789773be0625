/*
 * Finds kvadmin-sheets and replaces the current process with it, passing on kvadmin's arguments
 * after the found path.
 */
#include "app/sheets_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kv::admin {
namespace {

constexpr char kName[] = "kvadmin-sheets";

// The program's place: beside kvadmin, or where the package installs it
// relative to kvadmin's folder.
std::filesystem::path sheetsProgram()
{
    std::error_code failed;
    // The running program's own path comes from the Linux proc link.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return kName; // looked for along PATH
    }
    const std::filesystem::path beside = self.parent_path() / kName;
    const std::filesystem::path installed = self.parent_path() / KV_HELPERS_FROM_BIN / kName;
    // A build folder holds both programs side by side. Otherwise the installed place is returned
    // even when nothing is there, and the failed exec reports it.
    return ::access(beside.c_str(), X_OK) == 0 ? beside : installed.lexically_normal();
}

} // namespace

int runSheetsProgram(char** argv)
{
    const std::filesystem::path program = sheetsProgram();
    std::vector<char*> args;
    // The new process's argv[0] is the path found, kept in a string whose buffer lives until exec.
    std::string first = program.string();
    args.push_back(first.data());
    for (char** a = argv + 1; *a; ++a) {
        args.push_back(*a);
    }
    args.push_back(nullptr);
    ::execvp(first.c_str(), args.data());
    // errno is saved before the message is built, since the printing calls may change it.
    const int error = errno;
    std::fprintf(stderr, "kvadmin: the sheets are drawn by %s, which could not be started: %s\n",
        first.c_str(), std::strerror(error));
    return 1;
}

} // namespace kv::admin
