// game/services/GetHighScore.cpp
#include "game/services/GetHighScore.h"

#include <string>

#include "game/services/GameServicesHandler.h"
#include "game/services/StorageHandler.h"
#include "platform/ui/Text.h"

// Fills the label from the services handler or, if that has no score, from the storage handler's
// field; -1 means unknown in both. It then subscribes to the change event, so a score that arrives
// later replaces the "not loaded" text.
void GetHighScore::Start() {
    text = GetComponent<Text>();
    highscore = gsh ? gsh->HighScore() : -1;
    if (highscore == -1) {
        GetLog().Info("GSH high score == -1");
        highscore = storageHandler ? storageHandler->highscore : -1;
    }
    if (highscore == -1) {
        GetLog().Info("SH high score == -1");
        if (text) {
            text->text = "Highscore\nnot loaded";
        }
    } else {
        ShowHighScore(highscore);
    }
    if (gsh) {
        gsh->OnHighScoreChange.Subscribe(*this, [this](int newscore) { OnHighScoreChange(newscore); });
    }
}

void GetHighScore::OnHighScoreChange(int newscore) {
    GetLog().Info("On high score changed");
    highscore = newscore;
    // The handler stores its value before raising the event, so the property is already up to date
    // here.
    ShowHighScore(gsh ? gsh->HighScore() : newscore);
}

void GetHighScore::ShowHighScore(int value) {
    if (text) {
        text->text = "Highscore\n" + std::to_string(value);
    }
}

void GetHighScore::Fields(FieldVisitor& v) {
    v.Field("storageHandler", storageHandler);
    v.Field("gsh", gsh);
    v.Field("highscore", highscore);
}
