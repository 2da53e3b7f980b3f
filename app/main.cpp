// app/main.cpp — the pullstar command.
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include <CLI/CLI.hpp>

#include "app/OptionDomain.h"
#include "app/RunOptions.h"
#include "app/Runner.h"
#include "app/Services.h"
#include "app/WindowRunner.h"
#include "platform/backends/http/ServiceConnection.h"
#include "platform/backends/http/ServiceUrl.h"
#include "platform/services/SettingsStore.h"

namespace {
// A check that the option's text is a number of its domain, with the domain's own message.
template <class Check> CLI::Validator Domain(const char* what, Check check) {
    // The check returns an empty string for an accepted value and otherwise the message to show,
    // which is how CLI11 reads a validator's result. It is copied into the lambda because the
    // validator outlives this call.
    return CLI::Validator([check](std::string& text) { return check(text); }, what);
}

CLI::Validator WholeNumber(long long min, long long max = std::numeric_limits<long long>::max()) {
    return Domain("N",
                  [min, max](const std::string& text) { return OptionDomain::WholeNumber(text, min, max); });
}
} // namespace

// Parsing fills `options` and `window`, then the command goes one of four ways: the service tools,
// the window, the bot's headless demo when there is no display, or the plain headless runner. The
// code returned is that of the way taken; a mistake on the command line ends it with 2 before any
// of them starts.
int main(int argc, char** argv) {
    CLI::App app{"Pullstar: drop gravity stars to steer a ball through the goals."};
    // one line per mistake, named like every other message of the game
    app.failure_message(
        [](const CLI::App*, const CLI::Error& e) { return std::string("pullstar: ") + e.what() + "\n"; });
    app.set_version_flag("--version", std::string("pullstar ") + PULLSTAR_VERSION);
    RunOptions options;
    // Read apart from `options`, whose own frames stays empty unless the option was given:
    // --frames 0 asks for no frames at all, while leaving it out sets no limit.
    long long frames = 0;
    unsigned long long seed = 0;
    // Kept, like the other option pointers below, so later options can be tied to it: CLI11
    // rejects a command line that gives this flag together with an option that excludes it.
    auto* headless = app.add_flag("--headless", options.headless,
                                  "Run without a window at a fixed 1/30 s frame, as fast as possible");
    auto* framesOption = app.add_option("--frames", frames, "Stop after N frames")->check(WholeNumber(0));
    auto* seedOption =
        app.add_option("--seed", seed, "Seed of the random generator (printed when taken from the clock)")
            ->check(Domain("SEED", OptionDomain::Seed));
    app.add_option("--scene", options.scene, "Scene file that a load of index 0 loads")
        ->check(CLI::ExistingFile);
    app.add_option("--assets", options.assets, "Directory of the game's assets")
        ->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", options.dataDir, "Where settings and the local leaderboard are kept");
    app.add_option("--input", options.inputScript,
                   "Input script: FRAME tap X Y | tapworld X Y Z | press NAME | back");
    auto* dump = app.add_option("--dump", options.dumpFile, "Append JSON state dumps (one per line) to FILE");
    app.add_option("--dump-frame", options.dumpFrames,
                   "With --dump: frame to dump (repeatable); the end of the run is always dumped")
        ->check(WholeNumber(1))
        ->needs(dump);
    app.add_option("--log", options.logFile, "Also write the game's log to FILE");
    app.add_flag("--stats", options.stats, "Print frames, wall time and ms per frame to stderr at exit");
    // the window
    WindowOptions window;
    auto* screenshot = app.add_option("--screenshot", window.screenshot,
                                      "Write a frame as a PNG FILE, then quit (a hidden, silent run)")
                           ->excludes(headless);
    // Frames count from 1, as the window's loop hands the capture FrameCount() + 1, so 0 would
    // name a frame that never comes and the run would end without its picture.
    app.add_option("--screenshot-frame", window.screenshotFrame, "The frame --screenshot writes (default 1)")
        ->check(WholeNumber(1))
        ->needs(screenshot);
    app.add_option("--screenshot-tag", window.screenshotTag,
                   "Count --screenshot-frame from the first frame that holds an object with this tag")
        ->needs(screenshot);
    auto* fullscreen = app.add_flag("--fullscreen", window.fullscreen, "Start fullscreen (F11 switches)")
                           ->excludes(headless);
    auto* font =
        app.add_option("--font", window.font,
                       "TrueType or OpenType FILE to draw the text with, instead of the one fontconfig finds")
            ->excludes(headless);
    auto* autoplay = app.add_flag("--autoplay", options.autoplay,
                                  "Let the bot play: it presses the menu controls and taps the screen");
    app.add_option("--games", options.games, "With --autoplay: end the run after N games")
        ->check(WholeNumber(1, std::numeric_limits<int>::max()))
        ->needs(autoplay);
    app.add_option("--summary", options.summaryFile,
                   "With --autoplay: append one JSON line per finished game to FILE")
        ->needs(autoplay);
    app.add_flag("--seed-each-game", options.seedEachGame,
                 "With --autoplay: game k (counted from 0) plays on seed + k, seeded as its scene loads")
        ->needs(autoplay);
    app.add_flag(
        "--soak-counts", options.soakCounts,
        "After the first frame of each scene load, print the live object and component counts to stderr");
    app.add_option("--record", options.recordFile, "Write what the run needs to be repeated exactly to FILE");
    app.add_option("--replay", options.replayFile,
                   "Repeat a recorded run on a temporary copy of its starting store")
        ->check(CLI::ExistingFile);
    app.add_option(
        "--path-png", options.pathPicture,
        "Draw the game from above to a PNG FILE: the ground, the ball's path, stars and goals taken");
    // services and the settings tools
    app.add_option("--player", options.player, "The local leaderboard's user (default: the login name)");
    app.add_flag("--offline", options.offline, "The leaderboard never signs in");
    app.add_option("--leaderboard-url", options.leaderboardUrl,
                   "Use the online leaderboard service at URL (https://HOST[:PORT][/PATH]; plain http:// "
                   "only to this machine) instead of the local one")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string error;
                return ServiceUrl::Parse(text, error) ? std::string() : error;
            },
            "URL"));
    app.add_option("--leaderboard-ca", options.leaderboardCa,
                   "A PEM file of a private CA that may sign the service's certificate, beside the system's")
        ->check(
            CLI::Validator([](std::string& file) { return ServiceConnection::CheckCaFile(file); }, "FILE"));
    app.add_option("--ad-delay", options.adDelay,
                   "Seconds until the advert is ready (default 1.2, at most a day)")
        ->check(
            Domain("SECONDS", [](const std::string& text) { return OptionDomain::Seconds(text, 86400.0); }));
    app.add_flag("--no-ads", options.noAds, "The advert is never ready");
    app.add_flag("--show-settings", options.showSettings,
                 "Print the stored settings as key=value lines and exit");
    app.add_flag("--show-leaderboard", options.showLeaderboard,
                 "Print the top ten of the HighScore leaderboard as \"rank name score\" lines and exit");
    // Extra arguments are turned off because a repeatable CLI11 option would otherwise go on
    // taking the words after it as further values. Two settings are written as --set A=1 --set
    // B=2.
    app.add_option("--set", options.settingsToSet,
                   "Store a setting before the game starts (repeatable; a float when VALUE has a point); "
                   "alone, exit after writing")
        ->allow_extra_args(false)
        ->check(CLI::Validator(
            [](std::string& text) {
                // There are two refusals: text that is not an assignment gets the parser's error,
                // and a well-formed one with a name the game does not keep gets the list of names.
                // As this is part of the parse, a bad second --set is refused before the first one
                // is stored.
                std::string error;
                const auto assignment = ParseSettingAssignment(text, error);
                if (assignment && !KnownSetting(assignment->key)) {
                    return "unknown key '" + assignment->key + "' (the game keeps " + KnownSettingsList() +
                           ")";
                }
                return assignment ? std::string() : error;
            },
            "KEY=VALUE"));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here as a ParseError; exit prints their text and gives
        // 0, which is kept. CLI11 has separate codes for the kinds of mistake, and they all become
        // 2, the code the window runner also uses for bad input.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (framesOption->count() > 0) {
        options.frames = frames;
    }
    // Tested by count and not by value, so the 0 that `seed` starts with is not passed on as a
    // chosen seed.
    if (seedOption->count() > 0) {
        options.seed = seed;
    }
    // Any option beyond the settings tools and the services' own asks for a run.
    const std::set<std::string> serviceOptions{
        "--set",           "--data-dir", "--assets",        "--player",           "--offline",
        "--ad-delay",      "--no-ads",   "--show-settings", "--show-leaderboard", "--leaderboard-url",
        "--leaderboard-ca"};
    // get_name gives the long name with its dashes, so the set has to spell each one that way.
    // With only --set and --data-dir nothing is marked; adding --frames 10 marks a run. A new
    // option counts as asking for a run until it is listed in the set.
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0 && !serviceOptions.contains(option->get_name())) {
            options.runRequested = true;
        }
    }
    // Comes after the loop, since the options handed over carry runRequested, and before the look
    // for a display, so the tools work without one.
    if (OnlyServiceTools(options)) {
        return RunServiceTools(options);
    }
    if (!options.headless) {
        if (WindowAvailable()) {
            return RunWindowed(options, window, argv[0]);
        }
        // what only a window does is refused without one, as it is with --headless
        if (!window.screenshot.empty()) {
            std::fprintf(stderr, "pullstar: no display to draw the screenshot on\n");
            return 2;
        }
        for (const CLI::Option* windowOnly : {fullscreen, font}) {
            if (windowOnly->count() > 0) {
                std::fprintf(stderr, "pullstar: no display found: %s needs a window\n",
                             windowOnly->get_name().c_str());
                return 2;
            }
        }
        std::fprintf(stderr, "pullstar: no display found; running the headless demo instead\n");
        options.autoplay = true; // the demo plays one game by itself
        // A count given with --autoplay --games 3 is kept; 0, which --games itself does not
        // accept, becomes 1 so that the demo comes to an end by itself.
        if (options.games == 0) {
            options.games = 1;
        }
        // The code is held while the hint is printed, so the hint comes after the run's own output
        // and the demo's result is still what the command returns.
        const int code = RunHeadless(options, argv[0]);
        std::fprintf(stderr,
                     "pullstar: that was the bot. To play yourself, run pullstar where a display is "
                     "available (a desktop session, or ssh -X); --headless --input FILE scripts a game.\n");
        return code;
    }
    // Reached only with --headless, which the parse has already kept apart from --screenshot,
    // --fullscreen and --font, so `window` need not be passed on.
    return RunHeadless(options, argv[0]);
}
