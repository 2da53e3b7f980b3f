// platform/core/Handle.cpp — the slot table behind every Ref.
#include "platform/core/Handle.h"

namespace {
struct Slot {
    Handled* target = nullptr;
    std::uint32_t generation = 0;
};

struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 stays empty: the null handle
    std::vector<std::uint32_t> freeSlots;
};

Table& GetTable() {
    static Table table;
    return table;
}

HandleId Acquire(Handled* target) {
    Table& table = GetTable();
    std::uint32_t index = 0;
    if (!table.freeSlots.empty()) {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.slots.size());
        table.slots.push_back({});
    }
    Slot& slot = table.slots[index];
    slot.target = target;
    ++slot.generation;
    return {index, slot.generation};
}
} // namespace

Handled::Handled() : id(Acquire(this)) {}

Handled::Handled(const Handled&) : id(Acquire(this)) {}

Handled::~Handled() {
    Table& table = GetTable();
    Slot& slot = table.slots[id.index];
    slot.target = nullptr;
    // The generation moves on at the next Acquire, so this id never resolves again.
    table.freeSlots.push_back(id.index);
}

Handled* Handled::Resolve(HandleId id) {
    const Table& table = GetTable();
    if (id.index == 0 || id.index >= table.slots.size()) {
        return nullptr;
    }
    const Slot& slot = table.slots[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
}
