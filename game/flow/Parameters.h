// game/flow/Parameters.h — the game's one table of tuning constants and its palette.
#pragma once
#include <vector>

#include "platform/core/Color.h"

class Parameters {
public:
    Parameters() = delete;

    // the ball
    static inline const float playerMaxVelocity = 12.0f;
    static inline const float minSpawnTime = 2.0f;
    static inline const float maxSpawnTime = 4.0f;
    static inline const int PlayerLives = 3;
    // debris
    static inline const float goalExplosionMinLife = 3.0f;
    static inline const float goalExplosionMaxLife = 20.0f;
    static inline const float DebrisSize = 0.2f;
    // stars and maps
    static inline const int maxStars = 5;
    static inline const int mapChangeGoalCount = 10;

    // The palette keeps an alpha byte of 1 (so 1/255 as a float); only black is opaque.
    static inline const Color32 orange{239, 151, 0, 1};
    static inline const Color32 blue{85, 115, 204, 1};
    static inline const Color32 purple{110, 53, 155, 1};
    static inline const Color32 green{41, 188, 90, 1};
    static inline const Color32 red{204, 64, 0, 1};
    static inline const Color32 black{0, 0, 0, 255}; // opaque black, as bytes
    // copies, so the list and the named colours are independent values
    static inline const std::vector<Color32> colorList{blue, purple, green, red};

    // score
    static inline const int startPoints = 0;
    static inline const int goalValue = 1;
    static inline const int startMultiplier = 1;
    // hazards
    static inline const int initialHazzardScore = 10;
    static inline const int hazzardScoreIncrement = 15;
    static inline const float starDestructionRadius = 16.0f;
    static inline const float starDestructionLifeTime = 8.0f;
    static inline const float transportGoalDelay = 5.0f;
    static inline const float projectileSpeed = 1000.0f;
    // advertising
    static inline const int livesForAdd = 5;
};
