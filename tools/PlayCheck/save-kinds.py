#!/usr/bin/env python3
"""Lists the record kinds that saved games hold, and the kinds none of them holds.

    python3 tools/PlayCheck/save-kinds.py [--source DIR] [--by-file] [SAVE_OR_FOLDER ...]

With no save named it reads fuzz/corpus/SavedGameFuzz/. A kind is one of:
an order type under way (`order`, a torture's phase `torture-phase`), an
entity action queued (`action`), an agent's action and behaviour slot
(`agent-action`, `agent-behaviour`), an agent group's description, purpose
and state (`group`, `group-purpose`, `group-state`), an entity of a
description's class (`entity`), a trap of a kind in a phase (`trap`), and the
states of the objects that hold others (`held`: a prisoner in a holding cell,
a body bag on a freezer rack, a structure ordered of a rocket cave, ...).
The kinds the game knows are read from its own tables (the order catalogue,
the action enums and makers, the trap and torture phases, the data set's
descriptions), so the list follows the code. Prints, for each kind the game
knows, how many saves hold it, then the kinds no save holds.
"""
import argparse
import collections
import os
import re
import signal
import sys


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def order_types(src):
    text = read(os.path.join(src, "DravexGame/AI/Minion/OrderCatalogue.cpp"))
    table = text[text.index("kOrderTypes[kOrderTypeCount] = {"):]
    table = table[:table.index("};")]
    names = {}
    for index, entry in enumerate(re.findall(r"\{(\"[^\"]*\"|nullptr),", table)):
        if entry != "nullptr":
            # Two types share a display name (recharge, an object's slot): the number tells them apart.
            names[index] = "%d %s" % (index, entry.strip('"').replace("Use %s Slot%d", "Use Slot"))
    return names


def enum_names(path, enum_start, prefix):
    text = read(path)
    body = text[text.index(enum_start):]
    body = body[body.index("{") + 1:body.index("}")]
    names, value = {}, -1
    for item in body.split(","):
        item = item.split("//")[0].strip()
        if not item:
            continue
        name, _, explicit = item.partition("=")
        value = int(explicit) if explicit.strip() else value + 1
        name = name.strip()
        if name.startswith(prefix) and not name.endswith("Count"):
            names[value] = name[len(prefix):]
    return names


def agent_actions(src):
    text = read(os.path.join(src, "DravexGame/AI/Agent/AgentAction.cpp"))
    types = re.findall(r"\{\"(AA_[A-Z_]*)\"", text[text.index("kTypes["):])
    makers = text[text.index("kMakers["):]
    makers = re.findall(r"(nullptr|MakeAction<\w+>)", makers[:makers.index("};")])
    # Index 0 of both tables is no action.
    return {i + 1: name for i, name in enumerate(types) if i + 1 < len(makers) and makers[i + 1] != "nullptr"}


def descriptions(src):
    folder = os.path.join(src, "data/Resource/EntityDescriptions")
    found = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".desc"):
            continue
        fields = {}
        for line in read(os.path.join(folder, name)).splitlines():
            key, sep, value = line.partition("=")
            if sep and key in ("ObjType", "ObjName", "TrapType") and key not in fields:
                fields[key] = value.strip()
        found[int(name.split("_")[0])] = fields
    return found


TORTURE_ORDER = 18
# Classes whose entities a save leaves out (their ShouldSave answers false):
# the post-load step puts a structure's tarpaulins up again, and the world
# map makes its tag manager afresh.
NEVER_SAVED = ("Tarpaulin", "TagManager")
BEHAVIOUR_KINDS = {0: "standard", 1: "escape", 2: "override"}
PURPOSES = ["investigate", "retrieve", "sabotage", "assault"]
GROUP_STATES = {0: "relaxed", 1: "alert", 2: "angry"}


class Catalogue:
    def __init__(self, src):
        self.orders = order_types(src)
        self.actions = enum_names(os.path.join(src, "DravexGame/Characters/EntityActionTypes.h"),
                                  "enum EntityActionType", "kAction")
        self.agent_actions = agent_actions(src)
        self.trap_phases = enum_names(os.path.join(src, "DravexGame/Entities/EntTrap.h"), "enum TrapPhase",
                                      "TrapPhase")
        self.torture_phases = enum_names(os.path.join(src, "DravexGame/AI/Minion/Orders/TortureOrder.h"),
                                         "enum Phase", "k")
        self.descs = descriptions(src)

    def known(self):
        kinds = []
        kinds += ["order " + n for n in self.orders.values()]
        kinds += ["torture-phase " + n for n in self.torture_phases.values()]
        kinds += ["action " + n for n in self.actions.values()]
        kinds += ["agent-action " + n for n in self.agent_actions.values()]
        kinds += ["agent-behaviour " + n for n in BEHAVIOUR_KINDS.values()]
        kinds += ["group-purpose " + n for n in PURPOSES]
        kinds += ["group-state " + n for n in GROUP_STATES.values()]
        seen = set()
        for fields in self.descs.values():
            if fields.get("ObjType") in NEVER_SAVED:
                continue
            kind = self.entity_kind(fields)
            if kind and kind not in seen:
                seen.add(kind)
                kinds.append(kind)
            if fields.get("ObjType") == "AgentGroup":
                kinds.append("group " + fields.get("ObjName", "?"))
            if fields.get("ObjType") == "Trap":
                kinds += ["trap %s %s" % (fields.get("TrapType"), p) for p in self.trap_phases.values()]
        kinds += ["held " + n for n in HELD]
        return kinds

    @staticmethod
    def entity_kind(fields):
        kind = fields.get("ObjType")
        # Each trap, sensor, object and item description is a kind of its own; other classes count once.
        if kind in ("Trap", "Sensor", "Object", "Item", "Insect", "EquipmentStorage", "FreezerRack", "HoldingCell",
                    "SetPiece", "LargeScenery", "TouristAttraction", "RocketCave", "CaveEntryObject"):
            return "entity %s %s" % (kind, fields.get("ObjName", "?"))
        return "entity " + kind if kind else None


# What a record holding others saves while it holds them: its class, the key.
HELD = {
    "prisoner in a holding cell": ("HoldingCell", "Prisoner"),
    "body bag on a freezer rack": ("FreezerRack", "StoredBodyBag"),
    "freezer rack bag set for retrieval": ("FreezerRack", "RetrieveOrderID"),
    "structure ordered of a rocket cave": (None, "OrderedCaveStructure"),
    "area effect of an ability or object": (None, "AreaEffect"),
    "character in an interaction slot": (None, "InteractionObject"),
}


def kinds_of_save(text, cat):
    found = set()
    lines = text.splitlines()
    in_entities = False
    desc = {}
    order = None
    for line in lines:
        key, sep, value = line.partition("=")
        key = key.strip()
        value = value.strip()
        if line.startswith("StartEntityList"):
            in_entities = True
        elif line.startswith("EndEntityList"):
            in_entities = False
        if not sep:
            for name, (klass, held_key) in HELD.items():
                if klass is None and key == held_key:
                    found.add("held " + name)
            continue
        number = re.match(r"-?\d+", value)
        number = int(number.group()) if number else None
        if key == "MinionOrderType":
            order = number
            if number in cat.orders:
                found.add("order " + cat.orders[number])
        elif key == "Phase" and order == TORTURE_ORDER and number in cat.torture_phases:
            found.add("torture-phase " + cat.torture_phases[number])
        elif key == "EntityActionType" and number in cat.actions:
            found.add("action " + cat.actions[number])
        elif key == "StartAction" and number in cat.agent_actions:
            found.add("agent-action " + cat.agent_actions[number])
        elif key == "BeginBehaviour" and number in BEHAVIOUR_KINDS:
            found.add("agent-behaviour " + BEHAVIOUR_KINDS[number])
        elif key == "EntityDescriptionID" and in_entities and number is not None:
            desc = cat.descs.get(number, {})
            kind = cat.entity_kind(desc)
            if kind:
                found.add(kind)
            if desc.get("ObjType") == "AgentGroup":
                found.add("group " + desc.get("ObjName", "?"))
        elif key == "OperationSet" and desc.get("ObjType") == "AgentGroup" and number is not None:
            found.update("group-purpose " + p for i, p in enumerate(PURPOSES) if number & (1 << i))
        elif key == "GroupState" and number in GROUP_STATES:
            found.add("group-state " + GROUP_STATES[number])
        elif key == "TrapPhase" and desc.get("ObjType") == "Trap" and number in cat.trap_phases:
            found.add("trap %s %s" % (desc.get("TrapType"), cat.trap_phases[number]))
        for name, (klass, held_key) in HELD.items():
            if key == held_key and (klass is None or desc.get("ObjType") == klass):
                found.add("held " + name)
    return found


def main():
    # Piped into head, the listing stops quietly.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=".", help="the source tree (default: .)")
    parser.add_argument("--by-file", action="store_true", help="also list the kinds each save holds")
    parser.add_argument("saves", nargs="*")
    args = parser.parse_args()
    cat = Catalogue(args.source)
    saves = args.saves or [os.path.join(args.source, "fuzz/corpus/SavedGameFuzz")]
    files = []
    for path in saves:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, n) for n in os.listdir(path) if n.endswith(".lay"))
        else:
            files.append(path)
    counts = collections.Counter()
    for path in files:
        held = kinds_of_save(read(path), cat)
        counts.update(held)
        if args.by_file:
            print("%s: %s" % (os.path.basename(path), "; ".join(sorted(held))))
    known = cat.known()
    print("%d saves; %d of the %d kinds the game knows are held" %
          (len(files), sum(1 for k in known if counts[k]), len(known)))
    for kind in known:
        print("%4d  %s" % (counts[kind], kind))
    missing = [k for k in known if not counts[k]]
    print("held by no save (%d):" % len(missing))
    for kind in missing:
        print("      " + kind)


if __name__ == "__main__":
    sys.exit(main())
