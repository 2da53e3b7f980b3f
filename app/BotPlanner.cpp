// app/BotPlanner.cpp
#include "app/BotPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/BotHand.h"
#include "game/goals/Goal.h"
#include "game/hazards/StarDeathExplosion.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerScript.h"
#include "game/stars/Attractor.h"
#include "game/stars/BodyManager.h"
#include "game/stars/MobileInputController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UISystem.h"

namespace {
constexpr float kHorizon = 2.6f;            // seconds of flight each plan looks ahead
constexpr int kPlanEvery = 4;               // frames between plans
constexpr int kTapSpacing = 5;              // frames between two taps in play
// In the units of Cost, where a hit gets 120 dearer per second: 40 is a hit a third of a second
// sooner. With kPlaceCost on top, a new star must gain more than 65, about 0.54 s.
constexpr float kActionMargin = 40;         // a plan must beat flying on by this much
constexpr long long kStuckFrames = 12 * 30; // no score for this long: the stars hold the ball in orbit
constexpr float kPlaceCost = 25.0f;         // what a tap costs a plan: a star placed
constexpr float kRemoveCost = 35.0f;        // or taken away

// Distance on the ground plane; height is left out.
float Flat(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

template <class T> T* FindOn(Engine& engine, const char* name) {
    Object* o = engine.GetScene().Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}
} // namespace

// BeginPlan notices only a change of map name, so a new game on a map of the same name depends on
// this call to drop the old probes.
void BotPlanner::ForgetMap() {
    ForgetGround();
    groundMap.clear();
}

void BotPlanner::ForgetGround() {
    // 4 * 256 * 256 is 512 by 512 cells, which at half a unit each reach 128 units either way from
    // the middle.
    groundGrid.assign(std::size_t(4 * kGroundGridHalf * kGroundGridHalf), std::int8_t{-1});
    groundBeyond.clear();
}

// --- reading the playfield ----------------------------------------------------------------------

bool BotPlanner::BeginPlan() {
    Engine& e = engine;
    planCamera = e.GetRender().MainCamera(e.GetScene());
    const auto* input = FindOn<MobileInputController>(e, "GameManager");
    // Steer must give up on false: the fields below then still hold the previous plan.
    if (!planCamera || !input) {
        return false;
    }
    // The game's own tap mask, so that TapLandsOn's rays meet the layers a real tap would.
    planMask = input->mask;
    planUi.clear();
    for (const UIElement* element : e.GetUI().Elements(e.GetScene())) {
        if (element->raycastTarget) {
            planUi.push_back(element->ScreenRect());
        }
    }
    // Starts from the defaults, so a star without one of the parts below keeps the default values
    // for it and nothing from an earlier plan.
    planStar = StarModel{};
    const BodyManager* bm = FindOn<BodyManager>(e, "BodyManager");
    if (const Object* star = bm ? bm->star.Get() : nullptr) {
        if (const Attractor* a = star->GetComponent<Attractor>()) {
            const Rigidbody* rb = star->GetComponent<Rigidbody>();
            planStar.radius = a->radius;
            planStar.gravConstant = a->GravConstant;
            planStar.mass = rb ? rb->mass : 1.0f;
            planStar.clampForce = a->clampForce;
        }
        if (const SphereCollider* c = star->GetComponent<SphereCollider>()) {
            // The collider's radius is in local units: 0.5 at a scale of 2 is 1 unit in the world.
            planStar.bodyRadius = c->radius * star->GetTransform().LossyScale().x;
        }
    }
    const MapManager* mm = FindOn<MapManager>(e, "MapManager");
    const std::string mapName = mm && mm->CurrentMap() ? mm->CurrentMap()->name : "";
    // The empty check covers the first plan, when the name may match but HasGround would index a
    // grid not yet allocated.
    if (mapName != groundMap || groundGrid.empty()) {
        ForgetGround();
        groundMap = mapName;
    }
    return true;
}

bool BotPlanner::HasGround(const Vector3& point) {
    // floor and not a plain cast, which would round towards zero and merge the cells on both sides
    // of it: x = -0.3 gives floor(-0.6) = -1, the cell from -0.5 to 0.
    const int cellX = static_cast<int>(std::floor(point.x * 2));
    const int cellZ = static_cast<int>(std::floor(point.z * 2));
    const bool inGrid = std::abs(cellX) < kGroundGridHalf && std::abs(cellZ) < kGroundGridHalf;
    // Row by x, column by z, both shifted to be positive: cell (-1, 3) is at 255 * 512 + 259 =
    // 130819.
    std::int8_t* known = inGrid ? &groundGrid[std::size_t((cellX + kGroundGridHalf) * 2 * kGroundGridHalf +
                                                          (cellZ + kGroundGridHalf))]
                                : nullptr;
    // x takes the high half and z the low. The unsigned cast keeps a negative z from spreading its
    // sign bits over x.
    const std::int64_t cell = (std::int64_t{cellX} << 32) ^ static_cast<std::uint32_t>(cellZ);
    if (known && *known >= 0) {
        return *known == 1;
    }
    if (!known) {
        if (const auto it = groundBeyond.find(cell); it != groundBeyond.end()) {
            return it->second;
        }
    }
    // what the ball's own probe sees: the nearest thing within 10 below must not be kill floor
    const auto hit = engine.GetPhysics().Raycast({cellX * 0.5f + 0.25f, 1.0f, cellZ * 0.5f + 0.25f},
                                                 Vector3::Down(), 10.0f);
    // The whole cell takes the answer found at its centre: cell 3 runs from 1.5 to 2.0 and is
    // probed at 1.75. No hit at all counts as no ground.
    const bool ground = hit && hit->collider->GetObject().tag == "World";
    if (known) {
        *known = ground ? 1 : 0;
    } else {
        groundBeyond[cell] = ground;
    }
    return ground;
}

// Answers whether a tap here would reach an object with this tag. Points within 8 pixels of the
// screen's edge are refused. `point` may be null when the caller does not need the place.
bool BotPlanner::TapLandsOn(Vector2 screen, const char* tag, Vector3* point) const {
    if (screen.x < 8 || screen.y < 8 || screen.x > kScreenWidth - 8 || screen.y > kScreenHeight - 8) {
        return false;
    }
    for (const UIElement::Rect& rect : planUi) {
        if (rect.Contains(screen)) {
            return false; // the UI would take the tap
        }
    }
    Engine& e = const_cast<Engine&>(engine);
    const auto hit = e.GetPhysics().Raycast(planCamera->ScreenPointToRay(screen), 1000.0f, planMask);
    // Only the hit the ray returns counts: a wanted object behind one with another tag cannot be
    // tapped.
    if (!hit || hit->collider->GetObject().tag != tag) {
        return false;
    }
    if (point) {
        *point = hit->point;
    }
    return true;
}

// A star of the kind a tap places, with body and base at one point. ReadStars moves the body
// afterwards to where the star really is.
StarModel BotPlanner::StarAt(const Vector3& base) const {
    StarModel model = planStar;
    model.base = base;
    model.body = base;
    return model;
}

// Fills clickTargets in step with the result: entry i belongs to star i and is null when that star
// has no active trigger. It appends, so the caller must pass an empty vector. Stars keep the
// manager's order, which Steer relies on when it drops the first.
std::vector<StarModel> BotPlanner::ReadStars(std::vector<Object*>& clickTargets) const {
    std::vector<StarModel> stars;
    const BodyManager* bm = FindOn<BodyManager>(const_cast<Engine&>(engine), "BodyManager");
    if (!bm) {
        return stars;
    }
    for (const Ref<Object>& star : bm->Stars()) {
        const Attractor* a = star ? star->GetComponent<Attractor>() : nullptr;
        // Skipped before either list grows, which keeps the two aligned.
        if (!a || !a->alive) {
            continue;
        }
        StarModel model = StarAt(a->GravityCentre());
        model.body = star->GetTransform().Position();
        stars.push_back(model);
        Object* click = nullptr;
        for (const auto& child : star->Children()) {
            if (child->tag == "BodyClickTrigger" && child->ActiveInHierarchy()) {
                click = child.get();
            }
        }
        clickTargets.push_back(click);
    }
    return stars;
}

// The first teleport that is enabled or bomb within 17 units of a star returns at once, so goals
// are compared only when there is neither. With nothing to aim for, found stays false.
BotPlanner::Target BotPlanner::ChooseTarget(const Vector3& ball) const {
    Engine& e = const_cast<Engine&>(engine);
    Target target;
    // the teleport first, then a bomb that threatens stars, then the nearest goal
    for (Object* tp : e.GetScene().FindObjectsWithTag("Teleport")) {
        const Collider* c = tp->GetComponent<Collider>();
        if (c && c->IsEnabled()) {
            return {tp->GetTransform().Position(), 1.8f, true};
        }
    }
    for (Object* h : e.GetScene().FindObjectsWithTag("Hazzard")) {
        const auto* bomb = h->GetComponent<StarDeathExplosion>();
        if (!bomb || !bomb->alive) {
            continue;
        }
        for (Object* star : e.GetScene().FindObjectsWithTag("Body")) {
            if (Vector3::Distance(star->GetTransform().Position(), h->GetTransform().Position()) < 17.0f) {
                return {h->GetTransform().Position(), 1.0f, true};
            }
        }
    }
    float best = 1e9f;
    for (Object* g : e.GetScene().FindObjectsWithTag("Goal")) {
        const Goal* goal = g->GetComponent<Goal>();
        const Collider* c = g->GetComponent<Collider>();
        if (!goal || !goal->alive || !c || !c->IsEnabled()) {
            continue;
        }
        // Measured flat, so a difference in height does not change which goal is nearest.
        const float d = Flat(ball, g->GetTransform().Position());
        if (d < best) {
            best = d;
            target = {g->GetTransform().Position(), 1.0f, true};
        }
    }
    return target;
}

// Lower is better and an early hit is best: 0.5 s costs -940, 2.6 s costs -688. Steer also hands
// this function to HopelessAt, so the early stop and the final cost follow one formula.
float BotPlanner::HitCost(float hitTime) {
    return -1000.0f + hitTime * 120.0f;
}

// Adds up what the path meets; a negative time means it did not happen. Dangers cost more the
// sooner they come: leaving the map at 1.0 s costs 3000 + 1.6 * 600 = 3960, a crash at 1.0 s costs
// 940, or 2740 on the last life. A hit does not make up for leaving the map: hit at 0.5 s and off
// at 2.0 s is still 3360 - 940 = 2420.
float BotPlanner::Cost(const PathOutcome& o, int lives) const {
    float cost = 0.0f;
    if (o.offMapTime >= 0) {
        cost += 3000.0f + (kHorizon - o.offMapTime) * 600.0f;
    }
    if (o.crashTime >= 0) {
        cost += (lives <= 1 ? 2500.0f : 700.0f) + (kHorizon - o.crashTime) * 150.0f;
    }
    if (o.hitTime >= 0) {
        cost += HitCost(o.hitTime);
    } else {
        // A miss is charged by its distance, so of two plans that both miss, the one passing
        // nearer wins.
        cost += o.closest * 12.0f;
    }
    return cost;
}

// --- steering -----------------------------------------------------------------------------------

bool BotPlanner::Steer() {
    Engine& e = engine;
    const long long frame = e.GetTime().FrameCount() + 1;
    Object* ballObject = e.GetScene().FindWithTag("Player");
    const PlayerScript* ball = ballObject ? ballObject->GetComponent<PlayerScript>() : nullptr;
    const Rigidbody* body = ballObject ? ballObject->GetComponent<Rigidbody>() : nullptr;
    if (!ball || !body || !ball->isPlaying || !ball->alive || ball->isFalling || ball->isPaused) {
        return false;
    }
    // Both rules apply: after a tap in frame 8, frame 12 is only 4 later, so the next plan is made
    // in frame 16. Taps by the menus count too, as the hand is shared.
    if (frame % kPlanEvery != 0 || frame - hand.LastTapFrame() < kTapSpacing) {
        return false;
    }
    if (!BeginPlan()) {
        return false;
    }
    // the plan only looks: one sync serves all its rays
    const Physics::QueryBatch batch = e.GetPhysics().BatchQueries();
    const Camera* camera = planCamera;
    const Vector3 p = ballObject->GetTransform().Position();
    const Vector3 v = body->Velocity();
    // Too slow to give a heading, and the candidate spots below are laid out along it.
    if (v.SqrMagnitude() < 1.0f) {
        return false;
    }
    const Target target = ChooseTarget(p);
    // Without a target the aim is where the ball would be after one second of straight flight, so
    // plans that keep its course come out cheaper.
    const Vector3 aim = target.found ? target.position : p + v;
    const PathPredictor predictor(ball->FlightSpeed(), body->mass,
                                  0.5f * ballObject->GetTransform().LossyScale().x);
    const auto ground = [this](const Vector3& point) { return HasGround(point); };

    std::vector<Object*> clickTargets;
    const std::vector<StarModel> stars = ReadStars(clickTargets);
    const BodyManager* bm = FindOn<BodyManager>(e, "BodyManager");
    // Taken from the manager and not from stars, which leaves out those no longer alive.
    const int queued = bm ? bm->GetStarCount() : 0;

    // Held in an orbit that scores nothing: take the stars away one by one and fly on.
    if (frame - lastProgressFrame > kStuckFrames) {
        // One star per pass. lastProgressFrame is left as it is, so the next plan comes back here
        // until the score changes or no star can be tapped.
        for (Object* click : clickTargets) {
            const auto screen =
                click ? camera->WorldToScreenPoint(click->GetTransform().Position()) : std::nullopt;
            if (screen && TapLandsOn(*screen, "BodyClickTrigger", nullptr)) {
                hand.Tap(*screen);
                return false;
            }
        }
        // Gives normal planning another 360 frames before the ball counts as stuck again.
        lastProgressFrame = frame; // nothing left to take away: plan afresh
        return false;
    }

    Choice best;
    // Doing nothing is the baseline, predicted without an early stop because every candidate is
    // measured against its full cost.
    best.cost = Cost(predictor.Predict(p, v, stars, aim, target.reach, kHorizon, ground), ball->lives);
    const float flyOn = best.cost;
    // A candidate only matters while it can still beat both the best so far and flying on by
    // the margin: its prediction stops once it no longer can (the choice stays the same).
    const auto hopelessAt = [&](float extra) {
        // With flying on at 300 and the best at 280, the limit is min(280, 260) = 260. `extra` is
        // the candidate's own tap cost, which Cost does not include.
        return PathPredictor::HopelessAt(std::min(best.cost, flyOn - kActionMargin), kHorizon, &HitCost,
                                         extra);
    };

    // drop a star ahead and to either side; at the cap the oldest goes
    const Vector3 forward = Vector3(v.x, 0, v.z).Normalized();
    // forward turned a quarter on the ground: heading (0, 0, 1) gives right (1, 0, 0).
    const Vector3 right(forward.z, 0, -forward.x);
    // 24 spots at most, none nearer than 3.5 units to the line of flight.
    for (const float ahead : {1.0f, 4.0f, 7.0f, 10.0f}) {
        for (const float side : {-8.0f, -5.5f, -3.5f, 3.5f, 5.5f, 8.0f}) {
            const Vector3 spot = p + forward * ahead + right * side;
            const auto screen = camera->WorldToScreenPoint({spot.x, 0.0f, spot.z});
            Vector3 landed;
            // Spots off the screen, under the UI or where the ray meets no "World" object are
            // passed over. The star is modelled at `landed`, where the tap really falls, and not
            // at the spot aimed for.
            if (!screen || !TapLandsOn(*screen, "World", &landed)) {
                continue;
            }
            std::vector<StarModel> with = stars;
            // Placing at five removes the star at the front of the list, so the prediction must
            // fly without it.
            if (queued >= 5 && !with.empty()) {
                with.erase(with.begin());
            }
            with.push_back(StarAt(landed));
            const PathOutcome outcome =
                predictor.Predict(p, v, with, aim, target.reach, kHorizon, ground, hopelessAt(kPlaceCost));
            const float cost = Cost(outcome, ball->lives) + kPlaceCost;
            // A hopeless outcome stopped early, so its cost is incomplete and must not be
            // compared.
            if (!outcome.hopeless && cost < best.cost) {
                best = {Choice::Kind::Place, *screen, cost};
            }
        }
    }
    // take away a star that pulls the wrong way
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!clickTargets[i]) {
            continue;
        }
        const auto screen = camera->WorldToScreenPoint(clickTargets[i]->GetTransform().Position());
        if (!screen || !TapLandsOn(*screen, "BodyClickTrigger", nullptr)) {
            continue;
        }
        std::vector<StarModel> without = stars;
        // Works on a copy: the indices of stars and clickTargets must go on matching for the rest
        // of the loop.
        without.erase(without.begin() + static_cast<long>(i));
        const PathOutcome outcome =
            predictor.Predict(p, v, without, aim, target.reach, kHorizon, ground, hopelessAt(kRemoveCost));
        const float cost = Cost(outcome, ball->lives) + kRemoveCost;
        if (!outcome.hopeless && cost < best.cost) {
            best = {Choice::Kind::Remove, *screen, cost};
        }
    }
    // best.cost already includes the price of the tap: with flying on at 300, a plan must come in
    // below 260.
    if (best.kind != Choice::Kind::None && best.cost < flyOn - kActionMargin) {
        hand.Tap(best.screen);
        // Taking a star away also taps but returns false, because the caller counts true as a star
        // placed.
        return best.kind == Choice::Kind::Place;
    }
    return false;
}
