// app/BotLedger.cpp
#include "app/BotLedger.h"

#include "game/goals/GoalManager.h"
#include "game/goals/ScoreManager.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerScript.h"
#include "platform/engine/Engine.h"

namespace {
template <class T> T* FindOn(Engine& engine, const char* name) {
    Object* o = engine.GetScene().Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}
} // namespace

void BotLedger::OnLogLine(const std::string& text) {
    // The texts are compared whole, odd spellings included: a message reworded in the game would
    // no longer set its flag, and Finish would report another ending.
    if (text == "Player stopped moving") {
        sawStillness = true;
    } else if (text == "Player is falling") {
        sawFall = true;
    } else if (text == "Cant place goal, quiting" || text == "Cant place hazzard, quiting") {
        sawNoPlace = true;
    }
}

bool BotLedger::Remember() {
    bool progressed = false;
    if (ScoreManager* sm = FindOn<ScoreManager>(engine, "GameManager")) {
        // A game can end in the frame its score changes, after this look: the summary hears
        // the changes themselves, as the HUD does.
        if (!(sm->Id() == listeningTo)) {
            // Noted by id so that later frames with the same manager do not subscribe again.
            listeningTo = sm->Id();
            sm->OnScoreChange.Subscribe(*sm, [this](int score) { current.score = score; });
            if (GoalManager* goals = FindOn<GoalManager>(engine, "GameManager")) {
                goals->OnGoalCountChange.Subscribe(*sm, [this](int count) { current.goals = count; });
            }
        }
        current.score = sm->CurrentPoints();
        // lastProgress starts at -1, so the first look at a score of 0 already counts as progress.
        if (current.score != lastProgress) {
            lastProgress = current.score;
            progressed = true;
        }
    }
    if (const GoalManager* gm = FindOn<GoalManager>(engine, "GameManager")) {
        current.goals = gm->CurrentGoalCount();
    }
    if (const MapManager* mm = FindOn<MapManager>(engine, "MapManager"); mm && mm->CurrentMap()) {
        current.map = static_cast<int>(mm->CurrentMap()->ChildIndex());
    }
    for (Object* h : engine.GetScene().FindObjectsWithTag("Hazzard")) {
        // The generation goes above the index, so a slot reused by a later hazard counts as a new
        // one: index 5 of generation 2 gives 5 ^ 2097152 = 2097157.
        hazardsSeen.insert(h->Id().index ^ (h->Id().generation << 20));
    }
    current.hazardsMet = static_cast<int>(hazardsSeen.size());
    if (Object* ball = engine.GetScene().FindWithTag("Player")) {
        if (const PlayerScript* ps = ball->GetComponent<PlayerScript>()) {
            lastLives = ps->lives;
        }
    } else {
        ballWasLost = true;
    }
    return progressed;
}

void BotLedger::Finish(unsigned long long seed, long long frames) {
    current.seed = seed;
    current.game = static_cast<int>(finished.size()) + 1;
    current.frames = frames;
    // Several signs can be set in one game and the first in this order wins: a logged fall after
    // which the ball is also gone reads "ball destroyed". "back key" is what remains when nothing
    // else was seen.
    current.ending = sawNoPlace       ? "no free place"
                     : sawStillness   ? "stillness"
                     : ballWasLost    ? "ball destroyed"
                     : sawFall        ? "fall"
                     : lastLives <= 0 ? "lives"
                                      : "back key";
    finished.push_back(current);
    // Everything seen of this game is reset for the next. listeningTo stays, because Remember
    // recognises a new manager by its different id.
    current = {};
    hazardsSeen.clear();
    lastLives = 3;
    lastProgress = -1;
    sawStillness = sawFall = sawNoPlace = ballWasLost = false;
}
