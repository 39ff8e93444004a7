// The client program ends cleanly when told to quit at once, also while the
// start-up scan of an existing shelf is still at work on another thread.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Runs the client headless in `home` with a script that quits at once;
// returns its wait status.
int runAndQuit(const fs::path& home, const fs::path& script) {
  const std::string command = std::string("'") + KL_BINARY_DIR + "/app/kolulumeta' --bundle '" + KL_SOURCE_DIR +
                              "/resources' --home '" + home.string() + "' --headless --script '" + script.string() +
                              "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(ClientExit, QuittingAtOnceEndsWithStatusZeroAlsoOverAnExistingShelf) {
  const fs::path home = makeTempDir("kl-client-exit");
  const fs::path script = home / "quit.script";
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("quit\n", file);
    std::fclose(file);
  }
  // The first run creates the shelf; the later ones start by scanning it.
  for (int run = 0; run < 6; ++run) {
    const int status = runAndQuit(home / "app", script);
    ASSERT_TRUE(WIFEXITED(status)) << "run " << run << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run " << run;
  }
  fs::remove_all(home);
}

}  // namespace
