// Linked into every test: before anything else runs, HOME and the XDG folders point at
// a fresh temporary folder, so no test reads or writes a real user's files.
#include <QtGlobal>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_home;

void isolateHome()
{
    char pattern[] = "/tmp/orvix-test-home-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir)
        std::abort();
    g_home = dir;
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home + "/.cache").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ORVIX_TEST_HOME", dir, 1);
}

void removeHome()
{
    if (g_home.rfind("/tmp/orvix-test-home-", 0) == 0 && !std::getenv("ORVIX_KEEP_TEST_HOME")) {
        const std::string command = "rm -rf '" + g_home + "'";
        if (std::system(command.c_str()) != 0) {
            // Left behind in /tmp; harmless.
        }
    }
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(isolateHome)
Q_DESTRUCTOR_FUNCTION(removeHome)
