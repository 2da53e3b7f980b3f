// The input script and the command line, as a developer meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/InputScript.h"
#include "support/Cli.h"
#include "support/TestWorld.h"

namespace {

// Tests the input script at two levels. The parser cases hand text straight to InputScript::Parse
// and look at the events it returns or the InputScriptError it throws. The command-line cases run
// the game through RunPullstar and judge it by exit code, stdout, stderr and the dump it writes.
// Scripts and scenes reach the game as temporary files, and the messages expected for bad ones
// begin with those files' paths.
TEST(InputScript, ParsesEveryEventKindAndSkipsComments) {
    const InputScript s = InputScript::Parse("# a game\n10 press PlayButton\n\n75 tap 640 360 # middle\n"
                                             "80 tapworld 1 0.5 -2\n90 back\n",
                                             "s.txt");
    // Six lines of text give four events, since the comment line and the empty one yield none. The
    // ASSERT stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(s.Events().size(), 4u);
    EXPECT_EQ(s.Events()[0].kind, InputScript::Event::Kind::Press);
    EXPECT_EQ(s.Events()[0].name, "PlayButton");
    EXPECT_EQ(s.Events()[1].frame, 75);
    // A tap gives two numbers only, so z is expected to be 0; tapworld below fills all three.
    EXPECT_EQ(s.Events()[1].point, Vector3(640, 360, 0));
    EXPECT_EQ(s.Events()[2].point, Vector3(1, 0.5f, -2));
    EXPECT_EQ(s.Events()[3].kind, InputScript::Event::Kind::Back);
}

TEST(InputScript, BadLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Empty lines count towards the line number: "\n5 tap 1" fails on s.txt:2, not s.txt:1. "nan"
    // has a case of its own because the usual C and C++ number parsers accept it.
    const Case cases[] = {
        {"ten tap 1 2", "s.txt:1: expected a frame number"},
        {"0 back", "s.txt:1: expected a frame number of 1 or more"},
        {"\n5 tap 1", "s.txt:2: tap needs two numbers"},
        {"5 tap 1 nan", "s.txt:1: tap needs two numbers"},
        {"5 tapworld 1 2", "s.txt:1: tapworld needs three numbers"},
        {"5 press", "s.txt:1: press needs the name"},
        {"5 swipe 1 2", "s.txt:1: unknown event \"swipe\""},
        {"5 back now", "s.txt:1: unexpected \"now\""},
        {"5", "s.txt:1: expected tap, tapworld, press or back"},
    };
    for (const Case& c : cases) {
        try {
            (void)InputScript::Parse(c.text, "s.txt");
            // Reached only if Parse returned without throwing; without it, a bad line taken as
            // good would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputScriptError& e) {
            // rfind from position 0 can match only at the very start, so this is a prefix test:
            // the message may go on after the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(CommandLine, HelpListsTheOptions) {
    const CliResult r = RunPullstar("--help");
    const std::string& out = r.out;
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--frames", "--seed", "--scene", "--data-dir", "--input",
                               "--dump", "--dump-frame", "--log", "--stats", "--version"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option;
    }
}

TEST(CommandLine, UnknownComponentExitsTwoWithOneLineNamingFileAndPath) {
    const std::string scene =
        WriteTempFile("bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    const CliResult r = RunPullstar("--headless --frames 5 --seed 1 --scene " + scene);
    EXPECT_EQ(r.exitCode, 2);
    // The whole of stderr is compared, so a second line would fail here. Indices in the object
    // path count from 0, unlike the line numbers of a script.
    EXPECT_EQ(r.err, scene + ": /objects/0/components/0/type: unknown component \"Nope\"\n");
    EXPECT_TRUE(r.out.empty());
}

TEST(CommandLine, BadInputLineExitsTwoNamingFileAndLine) {
    const std::string input = WriteTempFile("bad.txt", "1 back\n2 jump\n");
    const CliResult r = RunPullstar("--headless --frames 5 --seed 1 --input " + input);
    EXPECT_EQ(r.exitCode, 2);
    // The first line is valid, so the reported 2 has to come from the bad line itself.
    EXPECT_EQ(r.err.rfind(input + ":2: unknown event \"jump\"", 0), 0u) << r.err;
}

TEST(CommandLine, DumpWritesOneJsonLinePerListedFrameAndAtExit) {
    const std::string scene = WriteTempFile("one.json", R"({"objects": [{"name": "A", "tag": "Player"}]})");
    const std::string dump = MakeTempDir("dump") + "/dump.jsonl";
    const CliResult r = RunPullstar("--headless --frames 10 --seed 1 --scene " + scene + " --dump " + dump +
                                    " --dump-frame 3 --dump-frame 7");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dump);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Frames 3 and 7 are asked for and the run ends at frame 10, which makes three lines, with the
    // final dump last.
    ASSERT_EQ(lines.size(), 3u);
    // The comma after the number keeps a frame such as 30 from matching.
    EXPECT_EQ(lines[0].rfind("{\"frame\":3,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"path\":\"/A\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"tag\":\"Player\""), std::string::npos);
    EXPECT_EQ(lines[2].rfind("{\"frame\":10,", 0), 0u);
}
// A press names a control a player could press at that frame; any other is the script's fault.
TEST(CommandLine, PressOnAControlNotReadyAtThatFrameExitsTwoNamingFileLineAndWhy) {
    struct Case {
        const char* script;
        const char* why;
    };
    // The same press fails for two reasons: at frame 11, one frame after PlayButton, the panel is
    // still moving, while by frame 60 the button is not shown at all.
    const Case cases[] = {
        {"10 press PlayButton\n11 press QuitButton\n",
         ":2: cannot press \"QuitButton\" at frame 11: its panel is still sliding"},
        {"10 press PlayButton\n60 press QuitButton\n",
         ":2: cannot press \"QuitButton\" at frame 60: it is not shown"},
        {"3 press OptionsCloseButton\n",
         ":1: cannot press \"OptionsCloseButton\" at frame 3: it is not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string input = WriteTempFile("press.txt", c.script);
        // The run must be longer than the latest press in the table, at frame 60, or that press
        // would never be tried; 80 frames leave room.
        const CliResult r = RunPullstar("--headless --offline --frames 80 --seed 1 --input " + input +
                                        " --data-dir " + MakeTempDir("press") + "/data");
        EXPECT_EQ(r.exitCode, 2);
        // Each expected text begins with the colon before the line number, so it joins directly
        // onto the script's path.
        EXPECT_EQ(r.err.rfind(input + c.why, 0), 0u) << r.err;
    }
}

} // namespace
