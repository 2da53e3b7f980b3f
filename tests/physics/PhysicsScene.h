// tests/physics/PhysicsScene.h — the physics tests' fixture: objects with bodies and colliders
// built in code, a behaviour that writes down the contacts it is told of, and single steps.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ComponentRegistry.h"
#include "support/TestWorld.h"

// Writes "trigger:Other" or "collision:Other" for every contact hook it receives.
class ContactLog : public Behaviour {
public:
    std::vector<std::string> entries;
    std::vector<Collision> collisions;

    static void Register() { ComponentRegistry::Get().Add<ContactLog>("ContactLog"); }

protected:
    void OnTriggerEntered(Collider& other) override {
        entries.push_back("trigger:" + other.GetObject().name);
    }
    void OnCollisionEntered(const Collision& c) override {
        entries.push_back("collision:" + c.GetObject().name);
        collisions.push_back(c);
    }
};

// Public, so the lambdas of table-driven cases can build with it too.
class PhysicsScene : public ::testing::Test {
public:
    PhysicsScene() { ContactLog::Register(); }

    TestWorld world;
    Scene& scene = world.GetScene();
    Physics& physics = world.engine.GetPhysics();

    // objects
    Object& Make(const std::string& name, const Vector3& position, Object* parent = nullptr) {
        Object& o = scene.CreateObject(name, parent);
        o.GetTransform().SetPosition(position);
        return o;
    }
    BoxCollider& AddBox(Object& o, const Vector3& size = Vector3::One(), bool trigger = false) {
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return box;
    }
    SphereCollider& AddSphere(Object& o, float radius = 0.5f, bool trigger = false) {
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = trigger;
        return sphere;
    }
    // A body that floats unless told otherwise.
    Rigidbody& AddBody(Object& o, float mass = 1.0f, bool gravity = false) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = mass;
        rb.useGravity = gravity;
        rb.angularDrag = 0.0f;
        return rb;
    }
    // A free ball of radius 0.5 with a contact log.
    Rigidbody& Ball(const std::string& name, const Vector3& position, float mass = 1.0f,
                    bool gravity = false) {
        Object& o = Make(name, position);
        AddSphere(o);
        o.AddComponent<ContactLog>();
        return AddBody(o, mass, gravity);
    }
    // Static ground: a box 20 wide whose top face is at y = 0.
    Object& Ground() {
        Object& o = Make("Ground", {0, -0.5f, 0});
        AddBox(o, {20, 1, 20});
        o.AddComponent<ContactLog>();
        return o;
    }
    ContactLog& ContactsOf(Object& o) { return *o.GetComponent<ContactLog>(); }
    ContactLog& ContactsOf(Component& c) { return ContactsOf(c.GetObject()); }

    // One fixed step, the way the engine runs it; the step's events are returned, not delivered.
    std::vector<ContactEvent> Step() {
        world.engine.StepPhysics();
        return world.engine.TakeContacts();
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            Step();
        }
    }
};
