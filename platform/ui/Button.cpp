// platform/ui/Button.cpp
#include "platform/ui/Button.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Does nothing while interactable is false; otherwise passes the scene on to onClick.
void Button::Press() {
    if (interactable) {
        onClick.Invoke(GetScene());
    }
}
