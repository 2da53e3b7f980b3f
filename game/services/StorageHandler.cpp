// game/services/StorageHandler.cpp
#include "game/services/StorageHandler.h"

#include <limits>

#include <string>

#include "game/flow/Parameters.h"
#include "game/services/GameServicesHandler.h"
#include "platform/engine/Engine.h"
#include "platform/services/SettingsStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

void StorageHandler::Create() {
    WriteMissingDefaults();
    GetEngine().GetSettings().Save();
    LoadControls();
}

void StorageHandler::Start() {
    if (gsh) {
        gsh->OnHighScoreChange.Subscribe(*this, [this](int newScore) { GSHighScoreChangeHandler(newScore); });
    }
}

void StorageHandler::WriteMissingDefaults() {
    SettingsStore& store = GetEngine().GetSettings();
    if (!store.HasKey("volume")) {
        store.SetFloat("volume", 1.0f);
    }
    if (!store.HasKey("explosions")) {
        store.SetInt("explosions", 1);
    }
    if (!store.HasKey("tutorial")) {
        store.SetInt("tutorial", 1);
    }
    if (!store.HasKey("playcount")) {
        store.SetInt("playcount", 0);
    }
}

// The controls notify their listeners only when the value really changes, so a stored setting
// reaches the volume, the debris and the hints exactly when it differs from the scene's value.
void StorageHandler::LoadControls() {
    const SettingsStore& store = GetEngine().GetSettings();
    if (volumeSlider) {
        volumeSlider->SetValue(store.GetFloat("volume"));
    }
    if (explosions) {
        explosions->SetIsOn(store.GetInt("explosions") == 1);
    }
    if (tutorial) {
        tutorial->SetIsOn(store.GetInt("tutorial") == 1);
    }
}

void StorageHandler::GSHighScoreChangeHandler(int newScore) {
    GetLog().Info("StorageHandler: GSHHighScoreChangeHanlder called with: " + std::to_string(newScore));
    SettingsStore& store = GetEngine().GetSettings();
    store.SetInt("highscore", newScore);
    store.Save();
}

int StorageHandler::GetPlayCount() const {
    return GetEngine().GetSettings().GetInt("playcount");
}

// The count stops at the largest it can hold rather than wrapping round to a negative one.
void StorageHandler::IncrementPlayCount() {
    const int count = GetPlayCount();
    GetEngine().GetSettings().SetInt("playcount",
                                     count < std::numeric_limits<int>::max() ? count + 1 : count);
}

// A count left at a multiple of livesForAdd would bring a video at the next launch's first
// scene load; one less makes the next finished game bring it instead.
void StorageHandler::OnQuit() {
    const int count = GetPlayCount();
    if (count != 0 && count % Parameters::livesForAdd == 0) {
        GetEngine().GetSettings().SetInt("playcount", count - 1);
    }
}

void StorageHandler::Fields(FieldVisitor& v) {
    v.Field("volumeSlider", volumeSlider);
    v.Field("explosions", explosions);
    v.Field("tutorial", tutorial);
    v.Field("gsh", gsh);
    v.Field("highscore", highscore);
}
