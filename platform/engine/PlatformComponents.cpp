// platform/engine/PlatformComponents.cpp — the engine's own component types, by their scene-file names.
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIElement.h"

// Ties each engine component class to the string it is registered under: the template argument
// picks the C++ type, the argument the name. The function keeps no state of its own and only fills
// the registry it is given, so it has to run on a registry before that registry is asked for one
// of these names. The strings are separate from the class names, so renaming a class must leave
// its string alone, or data written with the old name no longer matches.
void RegisterPlatformComponents(ComponentRegistry& registry) {
    registry.Add<Rigidbody>("Rigidbody");
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<SphereCollider>("SphereCollider");
    registry.Add<CapsuleCollider>("CapsuleCollider");
    registry.Add<MeshFilter>("MeshFilter");
    registry.Add<MeshRenderer>("MeshRenderer");
    registry.Add<TrailRenderer>("TrailRenderer");
    registry.Add<ParticleSystem>("ParticleSystem");
    registry.Add<TextMesh>("TextMesh");
    registry.Add<Camera>("Camera");
    registry.Add<AudioSource>("AudioSource");
    registry.Add<UIElement>("UIElement");
    registry.Add<Text>("Text");
    registry.Add<Button>("Button");
    registry.Add<Slider>("Slider");
    registry.Add<Toggle>("Toggle");
    registry.Add<EventTrigger>("EventTrigger");
    registry.Add<Animator>("Animator");
}
