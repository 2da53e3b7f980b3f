// platform/Button.cpp
#include "platform/Button.h"

#include "platform/Object.h"
#include "platform/Scene.h"

// Fires the click event, unless the button is not interactable.
void Button::Press() {
    if (interactable) {
        onClick.Invoke(GetScene());
    }
}
