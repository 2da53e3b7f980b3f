// platform/PlatformComponents.cpp — the engine's own component types, by their scene-file names.
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/BoxCollider.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/CapsuleCollider.h"
#include "platform/ComponentRegistry.h"
#include "platform/EventTrigger.h"
#include "platform/MeshFilter.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/Rigidbody.h"
#include "platform/Slider.h"
#include "platform/SphereCollider.h"
#include "platform/Text.h"
#include "platform/TextMesh.h"
#include "platform/Toggle.h"
#include "platform/TrailRenderer.h"
#include "platform/UIElement.h"

// Gives the registry the engine's component types, each under the name that scene files use for
// it. The type is a template argument and the name a separate string, so renaming a class leaves
// its scene name as it was, while changing a string stops it matching scenes already written with
// the old one. Nothing is kept here: the entries go into the registry passed in, so this has to
// run before that registry is asked for one of these names.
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
