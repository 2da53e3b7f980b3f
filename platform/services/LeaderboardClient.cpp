// platform/services/LeaderboardClient.cpp
#include "platform/services/LeaderboardClient.h"

std::vector<std::string> LeaderboardClient::OverlayLines() const {
    const LeaderboardScreen screen = OverlayContent();
    std::vector<std::string> lines{screen.title};
    for (const LeaderboardRow& row : screen.top) {
        lines.push_back(LeaderboardRowText(row));
    }
    lines.push_back(screen.user ? "You: " + LeaderboardRowText(*screen.user) : "You: no score yet");
    return lines;
}

std::string LeaderboardRowText(const LeaderboardRow& row) {
    // A name is the player's to choose; a line break in it must not start a row of its own.
    std::string name = row.player;
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return std::to_string(row.rank) + " " + name + " " + std::to_string(row.score);
}
