// The window's icon: the game's own PNG is taken, and a file that is not one is refused with the
// reason instead of leaving a broken picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/Cli.h"

#if PULLSTAR_HAS_WINDOW
#include "app/WindowTestSupport.h"

TEST(WindowIcon, TheGamesIconIsTakenAndWhatIsNotAPngIsRefused) {
    DrawingRig* rig = DrawingRig::Get();
    if (!rig) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    SdlWindow& window = rig->Window();
    std::string error;
    const std::string dir = MakeTempDir("icon");
    const std::string text = dir + "/text.png";
    std::ofstream(text) << "not a picture";
    struct Case {
        const char* what;
        std::string file;
        bool taken;
        std::string says;
    };
    const Case cases[] = {
        {"a text file", text, false, text},
        {"a file that is not there", dir + "/none.png", false, dir + "/none.png"},
        {"a directory", dir, false, dir},
        {"the game's own", std::string(PULLSTAR_SOURCE_DIR) + "/assets/icons/pullstar-64.png", true, ""},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(window.SetIcon(c.file, error), c.taken) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(window.HasIcon(), c.taken) << c.what;
    }
}
#endif
