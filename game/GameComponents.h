// game/GameComponents.h — every component the game adds to the engine's registry.
#pragma once

class ComponentRegistry;

void RegisterGameComponents(ComponentRegistry& registry);
