// game/stars/PlayState.h — what the stars and the touch input read of the game around them and
// ask of it: whether a game is on or the main menu shows, and the back key's quit and end.
#pragma once

class PlayState {
public:
    virtual bool IsPlaying() const = 0;
    virtual bool IsShowingMenu() const = 0;
    virtual void QuitGame() = 0;
    // ends the game once; later calls do nothing
    virtual void EndGame() = 0;

protected:
    ~PlayState() = default;
};
