#include "support/HelperProgram.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#ifndef DASHPLAY_LIBEXEC_FROM_BIN
#define DASHPLAY_LIBEXEC_FROM_BIN "../libexec"
#endif

namespace cli
{
namespace
{

// The folder of this program's own file (not of argv[0], which the caller
// chooses).
std::string OwnFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(n));
    return folder.substr(0, folder.rfind('/'));
}

} // namespace

const char *HelperName(Helper helper)
{
    return helper == Helper::Media ? "dashplay-cli-media" : "dashplay-cli-gui";
}

int RunHelper(Helper helper, char **argv)
{
    const std::string folder = OwnFolder();
    const std::string name = HelperName(helper);
    // The build tree keeps the helpers beside the tool; an installation in
    // libexec.
    const std::string candidates[] = {folder + '/' + name,
                                      folder + '/' + DASHPLAY_LIBEXEC_FROM_BIN + '/' + name};
    int error = ENOENT;
    for (const std::string &candidate : candidates) {
        if (folder.empty() || ::access(candidate.c_str(), X_OK) != 0)
            continue;
        ::execv(candidate.c_str(), argv);
        error = errno;
    }
    std::fprintf(stderr, "%s: cannot run the helper program %s: %s\n", argv[1], name.c_str(),
                 std::strerror(error));
    return 1;
}

} // namespace cli
