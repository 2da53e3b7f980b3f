// The pullstar binary with a window: a screenshot of the main menu shows the play control where
// the scene puts it, and without a display the binary says so once and plays its headless demo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "app/WindowTestSupport.h"
#include "platform/ui/UIElement.h"
#include "support/Cli.h"
#include "support/GuardedRun.h"
#include "support/TestWorld.h"

namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    Color32 At(float x, float y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
    }
};

Png Read(const std::string& path) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (data) {
        png.rgb.assign(data, data + png.width * png.height * 3);
        stbi_image_free(data);
    }
    return png;
}

TEST(WindowScreenshot, FrameNinetyIsTheMainMenuWithItsPlayControl) {
    REQUIRE_DISPLAY();
    const std::string dir = MakeTempDir("screenshot");
    const std::string file = dir + "/menu.png";
    const CliResult run = RunPullstar("--seed 1 --screenshot " + file + " --screenshot-frame 90");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Showing Menu"), std::string::npos) << "the game ran and logged as usual";
    const Png png = Read(file);
    ASSERT_EQ(png.width, kScreenWidth);
    ASSERT_EQ(png.height, kScreenHeight);

    // where the scene puts the play control, and in what colour
    TestWorld world;
    world.LoadGameScene();
    world.Frames(90);
    const UIElement& play = world.Get<UIElement>("PlayButton");
    const UIElement::Rect r = play.ScreenRect();
    const Color32 expected = Color32::FromColor(play.color);
    const Color32 inside = png.At(r.x + 12.0f, r.y + r.h * 0.5f);
    EXPECT_TRUE(Near(inside, expected, 3)) << Describe(inside) << " vs " << Describe(expected);
    int lettering = 0; // pixels of its label, far from the control's own colour
    for (float y = r.y; y < r.y + r.h; ++y) {
        for (float x = r.x; x < r.x + r.w; ++x) {
            lettering += !Near(png.At(x, y), expected, 60);
        }
    }
    EXPECT_GT(lettering, 300) << "its label is written over it";
    std::filesystem::remove_all(dir);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screenshot is written as every other output is: its path tried before the first frame, its
// write checked, under a temporary name until complete, and nothing of it left by a failed run,
// not even over the picture an earlier run left there.
TEST(WindowScreenshot, IsWrittenWholeOrNotAtAllAndAFailureIsSaid) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        const char* args; // after "--seed 1 --offline --data-dir data"
        int exitCode;
        const char* says; // in stderr ("" : nothing)
        bool taken;       // shot.png is the new picture, else the earlier one stays as it was
    };
    const Case cases[] = {
        {"taken", "--screenshot shot.png", 0, "", true},
        {"onto a full device", "--screenshot /dev/full", 1, "cannot write the screenshot /dev/full", false},
        {"into a missing directory", "--screenshot missing/shot.png", 2,
         "cannot write the screenshot missing/shot.png: No such file or directory", false},
        {"in a run whose log could not be written", "--screenshot shot.png --log /dev/full", 1,
         "cannot write the log file /dev/full", false},
        {"in a run that ends before its frame", "--screenshot shot.png --frames 3 --screenshot-frame 10", 2,
         "the run ended before the screenshot's frame", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedRun run("screenshot");
        const std::string shot = run.Dir() + "/shot.png";
        std::ofstream(shot) << "the picture of an earlier run\n";
        const GuardedResult result = run.Run(std::string("--seed 1 --offline --data-dir data ") + c.args);
        ASSERT_FALSE(result.killedByGuard);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        if (*c.says == '\0') {
            EXPECT_TRUE(result.err.empty()) << result.err;
        } else {
            EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        }
        if (c.exitCode == 2 && std::string(c.args).find("missing") != std::string::npos) {
            EXPECT_TRUE(result.out.empty()) << "refused before the first frame";
        }
        if (c.taken) {
            EXPECT_EQ(Read(shot).width, kScreenWidth) << "a whole PNG of the game's screen";
        } else {
            EXPECT_TRUE(Slurp(shot) == "the picture of an earlier run\n")
                << "a failed run leaves the old one";
        }
        for (const auto& entry : std::filesystem::directory_iterator(run.Dir())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << "a half-written file was left: " << entry.path();
        }
        std::filesystem::remove_all(run.Dir());
    }
}

TEST(WindowScreenshot, WithoutADisplayTheBinarySaysSoOnceAndPlaysTheHeadlessDemo) {
    const std::string dir = MakeTempDir("nodisplay");
    const auto run = [&](const std::string& args) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=" + dir + "/data " +
                                    PULLSTAR_BINARY + " " + args + " >" + dir + "/out 2>" + dir + "/err";
        const int status = std::system(command.c_str());
        const auto slurp = [](const std::string& path) {
            std::ifstream in(path);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        };
        const CliResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir + "/out"),
                               slurp(dir + "/err")};
        ExpectNoUnresolvedCalls(result.err);
        return result;
    };
    const CliResult demo = run("--seed 1 --frames 60");
    EXPECT_EQ(demo.exitCode, 0) << demo.err;
    const std::string notice = "pullstar: no display found; running the headless demo instead\n";
    EXPECT_EQ(demo.err.substr(0, notice.size()), notice) << demo.err;
    EXPECT_EQ(demo.err.find(notice, 1), std::string::npos) << "said once: " << demo.err;
    EXPECT_NE(demo.out.find("GameManager start called"), std::string::npos);

    const CliResult shot = run("--seed 1 --screenshot " + dir + "/x.png");
    EXPECT_EQ(shot.exitCode, 2);
    EXPECT_EQ(shot.err, "pullstar: no display to draw the screenshot on\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
    // the other options only a window uses are refused as well, not dropped for the demo
    for (const std::string& option : {std::string("--fullscreen"), "--font " + dir + "/any.ttf"}) {
        SCOPED_TRACE(option);
        const CliResult refused = run("--seed 1 --frames 60 " + option);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err,
                  "pullstar: no display found: " + option.substr(0, option.find(' ')) + " needs a window\n");
        EXPECT_TRUE(refused.out.empty()) << "nothing played";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
