"""The twenty level routes, easiest first. See levelgen.py for the ops:
("S", length m, grade %), ("T", radius m, degrees left (+) or right (-), grade %),
("B", length m[, deck width m]) a bridge, and marks at the current point:
("CP", task, cargo, heading, message), ("FS", across), ("OB", across), ("AN", across)
(across: metres to the left of the centre line, negative to the right)."""

LOAD = {
    "wood": "Drive into the marked yard to load the logs.",
    "pipes": "Pick up the steel pipes at the marked yard.",
    "barrels": "Load the fuel barrels waiting at the marked yard.",
    "rocks": "Fill up with rocks at the marked yard.",
    "haystacks": "Load the haystacks at the marked farm yard.",
}


def pick(cargo, where=None):
    return ("CP", "pickup", cargo, "Pickup", where or LOAD[cargo])


def drop(message="Deliver your load to the marked yard to unload it.", heading=""):
    return ("CP", "drop", None, heading, message)


FLAT = ("S", 40, 0)

LEVELS = [
    # 1: a gentle meadow, one load and one drop.
    dict(name="Meadow Lane", landscape=dict(biome="meadow", seed=101, hills=8, mountains=30),
         fuel=1.0, reward=(500, 200), route=[
             ("S", 30, 0), ("FS", 9), ("S", 30, 0), ("S", 60, 1), ("T", 80, 30, 0), ("OB", -10),
             FLAT, pick("wood"), FLAT, ("T", 90, -40, -1), ("AN", 7.5), ("S", 170, 0), ("T", 70, 25, 0),
             FLAT, drop(), ("S", 50, 0)]),
    # 2: over a low rise to a farm and back down.
    dict(name="Haystack Hollow", landscape=dict(biome="meadow", seed=202, hills=10, mountains=35),
         fuel=1.05, reward=(650, 250), route=[
             ("S", 40, 0), ("FS", 9), ("S", 40, 2), ("T", 70, -50, 2), ("S", 80, 3), ("OB", -10), ("T", 90, 40, 0),
             FLAT, pick("haystacks", "Load the haystacks at the farm on the hill."), FLAT,
             ("T", 60, 60, -2), ("AN", 7.5), ("S", 120, -3), ("T", 80, -35, 0), ("S", 60, 0),
             FLAT, drop("Bring the hay down to the stables."), ("S", 50, 0)]),
    # 3: two loads, one drop; the first S-bends.
    dict(name="Creekside Farms", landscape=dict(biome="meadow", seed=303, hills=12, mountains=40),
         fuel=1.1, reward=(800, 300), route=[
             ("S", 40, 0), ("FS", 9), ("S", 50, 0), ("T", 50, 60, 1), ("T", 50, -60, 1), ("OB", -10), FLAT,
             pick("barrels"), FLAT, ("S", 60, 2), ("T", 60, -70, 2), ("S", 80, 0), ("AN", 7.5), ("T", 70, 50, -2),
             FLAT, pick("haystacks"), FLAT, ("T", 45, 75, -1), ("S", 100, -1), ("T", 60, -45, 0), ("S", 60, 0),
             FLAT, drop("Take both loads to the market yard."), ("S", 50, 0)]),
    # 4: autumn hills, the first real climb.
    dict(name="Amber Ridge", landscape=dict(biome="autumn", seed=404, hills=16, mountains=50),
         fuel=1.15, reward=(950, 350), route=[
             ("S", 40, 0), ("FS", 9), ("S", 60, 0), ("T", 60, 45, 3), ("S", 100, 5), ("OB", -10), ("T", 50, -80, 4),
             FLAT, pick("wood", "Load the cut oak at the ridge-top yard."), FLAT, ("T", 60, -60, -3),
             ("S", 140, -4), ("AN", 7.5), ("T", 70, 70, -2), FLAT, pick("pipes"), FLAT, ("T", 80, 40, 0),
             ("S", 120, 1), ("T", 60, -50, 0), FLAT, drop("Unload everything at the sawmill."), ("S", 50, 0)]),
    # 5: orchards and a long valley.
    dict(name="Orchard Bends", landscape=dict(biome="autumn", seed=505, hills=18, mountains=55),
         fuel=1.2, reward=(1100, 400), route=[
             ("S", 40, 0), ("FS", 9), ("S", 80, 1), ("T", 40, 90, 2), ("S", 80, 4), ("T", 40, -90, 3), ("OB", -10),
             FLAT, pick("haystacks"), FLAT, ("S", 100, -2), ("T", 55, -70, -3), ("S", 100, -3), ("AN", 7.5),
             FLAT, pick("barrels", "The cider barrels are ready at the press."), FLAT, ("T", 60, 80, 0),
             ("S", 160, 2), ("T", 70, 50, 1), ("S", 100, 0), FLAT, drop("Deliver it all to the town depot."),
             ("S", 50, 0)]),
    # 6: into the pines; four stops.
    dict(name="Pinewood Haul", landscape=dict(biome="pine", seed=606, hills=18, mountains=70),
         fuel=1.3, reward=(1250, 450), route=[
             ("S", 40, 0), ("FS", 9), ("S", 60, 1), ("T", 60, -50, 3), ("S", 100, 4), ("OB", -10), FLAT,
             pick("wood", "Load the pine logs at the felling site."), FLAT, ("T", 45, 85, 2), ("S", 90, 5),
             ("T", 50, -60, 3), FLAT, pick("wood", "One more load of logs at the upper yard."), FLAT,
             ("T", 60, -70, -4), ("S", 140, -5), ("AN", 7.5), ("T", 70, 60, -2), FLAT, drop("Drop the logs at the mill."),
             FLAT, ("T", 60, 60, 0), ("S", 120, 1), FLAT, pick("pipes"), ("S", 60, 0)]),
    # 7: a river crossing on the first bridge.
    dict(name="Timber Crossing", landscape=dict(biome="pine", seed=707, hills=20, mountains=75),
         fuel=1.4, reward=(1400, 500), route=[
             ("S", 40, 0), ("FS", 9), ("S", 80, 1), ("T", 70, 40, 2), ("S", 100, 3), ("OB", -10), FLAT,
             pick("pipes", "Pick up the culvert pipes at the quarry road."), FLAT, ("T", 60, -70, -2),
             ("S", 60, -3), ("S", 40, 0), ("B", 70), ("S", 40, 0), ("AN", 7.5), FLAT,
             drop("Unload the culvert pipes at the creek works."), FLAT, ("T", 80, 60, 2), ("S", 140, 4),
             ("T", 55, -80, 2), FLAT, pick("wood"), FLAT, ("T", 60, 70, -3), ("S", 160, -3), ("T", 80, -40, 0),
             ("S", 100, 0), FLAT, drop("Unload at the lumber yard by the lake."), ("S", 50, 0)]),
    # 8: the desert canyon, long and hot: a station on the way, two loads, two drops.
    dict(name="Red Canyon Run", landscape=dict(biome="canyon", seed=808, hills=14, mountains=90),
         fuel=1.5, reward=(1550, 550), route=[
             ("S", 40, 0), ("S", 100, 0), ("T", 90, 35, 1), ("S", 160, 2), ("OB", -10), FLAT,
             pick("rocks", "Load sandstone blocks at the canyon quarry."), FLAT, ("T", 60, -90, 3),
             ("S", 120, 4), ("FS", 9), ("S", 40, 0), FLAT,
             drop("Unload the sandstone at the builders' camp."), FLAT, ("T", 70, 80, 2), ("S", 150, -3), ("AN", 7.5), FLAT,
             pick("barrels", "Water barrels for the camp: load them here."), FLAT, ("T", 55, -70, -3),
             ("S", 160, -2), ("T", 80, 50, 0), ("S", 120, 0), FLAT, drop("Bring it all to the canyon camp."),
             ("S", 50, 0)]),
    # 9: autumn again, tighter bends and five stops.
    dict(name="Maple Switchbacks", landscape=dict(biome="autumn", seed=909, hills=22, mountains=80),
         fuel=1.6, reward=(1700, 600), route=[
             ("S", 40, 0), ("FS", 9), ("S", 60, 0), ("T", 40, 80, 4), ("S", 70, 6), ("T", 25, -150, 5),
             ("S", 80, 6), ("OB", -10), ("T", 40, 60, 2), FLAT, pick("haystacks"), FLAT, ("T", 50, 70, 3),
             ("S", 120, 5), ("T", 45, -80, 2), FLAT, pick("wood", "Load the maple logs at the hill yard."), FLAT,
             ("T", 60, -60, -4), ("S", 160, -5), ("AN", 7.5), ("T", 70, 80, -2), FLAT,
             drop("Unload at the farm co-op."), FLAT, ("S", 100, 2), ("T", 60, -50, 2), ("S", 120, 1), FLAT,
             pick("pipes"), FLAT, ("T", 70, 60, 0), ("S", 100, 0), FLAT, drop("Deliver the pipes to the new well."),
             ("S", 50, 0)]),
    # 10: across the canyon on a long bridge.
    dict(name="Mesa Bridge", landscape=dict(biome="canyon", seed=1010, hills=16, mountains=100),
         fuel=1.7, reward=(1850, 650), route=[
             ("S", 40, 0), ("FS", 9), ("S", 100, 1), ("T", 80, -40, 3), ("S", 140, 5), ("OB", -10), FLAT,
             pick("rocks"), FLAT, ("T", 60, 70, 2), ("S", 40, 0), ("B", 110), ("S", 40, 0), ("AN", 7.5),
             ("T", 70, -80, -3), ("S", 160, -4), FLAT, pick("pipes", "Load the pipeline sections at the pump yard."),
             FLAT, ("T", 60, 90, 3), ("S", 160, 4), ("T", 70, -60, 2), FLAT, drop("Unload on the mesa top."),
             FLAT, ("T", 80, 50, -3), ("S", 200, -3), ("T", 80, -40, 0), ("S", 120, 0), FLAT,
             pick("barrels"), ("S", 60, 0)]),
    # 11: the quarry: heavy loads on rough climbs.
    dict(name="Grey Quarry", landscape=dict(biome="quarry", seed=1111, hills=20, mountains=70),
         fuel=1.8, reward=(2000, 700), route=[
             ("S", 40, 0), ("FS", 9), ("S", 80, 2), ("T", 50, 90, 5), ("S", 120, 7), ("OB", -10), FLAT,
             pick("rocks", "Load crushed stone from the quarry face."), FLAT, ("T", 30, -160, 3), ("S", 140, -6),
             ("AN", 7.5), ("T", 60, 70, -3), FLAT, drop("Tip the stone at the crusher."), FLAT,
             ("T", 60, 60, 4), ("S", 160, 6), ("T", 50, -90, 3), FLAT, pick("rocks", "Another load from the upper bench."),
             FLAT, ("T", 70, -70, -4), ("S", 200, -5), ("T", 80, 60, 0), ("S", 150, 0), FLAT, pick("pipes"), FLAT,
             ("S", 80, 0), ("T", 60, -40, 0), FLAT, drop("Deliver to the building site."), ("S", 50, 0)]),
    # 12: deep pine forest, a narrow valley road.
    dict(name="Black Pine Valley", landscape=dict(biome="pine", seed=1212, hills=24, mountains=90),
         fuel=1.9, reward=(2150, 750), width=8, route=[
             ("S", 40, 0), ("FS", 8.5), ("S", 100, 1), ("T", 45, 70, 4), ("S", 120, 6), ("T", 40, -90, 4),
             ("OB", -10), FLAT, pick("wood"), FLAT, ("T", 50, -70, 3), ("S", 150, 5), ("T", 25, 170, 4),
             ("S", 120, 6), FLAT, pick("wood", "Logs from the high clearing."), FLAT, ("T", 60, 80, -5),
             ("S", 200, -6), ("AN", 7), ("T", 70, -60, -3), FLAT, drop("Drop the logs at the river mill."), FLAT,
             ("S", 40, 0), ("B", 60), ("S", 40, 0), ("T", 60, 70, 2), ("S", 160, 3), FLAT, pick("haystacks"),
             FLAT, ("T", 70, -60, 0), ("S", 140, 0), FLAT, drop("Hay for the forest farm."), ("S", 50, 0)]),
    # 13: the canyon's narrows.
    dict(name="Dust Devil Pass", landscape=dict(biome="canyon", seed=1313, hills=18, mountains=110),
         fuel=2.0, reward=(2300, 800), route=[
             ("S", 40, 0), ("FS", 9), ("S", 120, 2), ("T", 70, 60, 4), ("S", 160, 6), ("OB", -10), ("T", 40, -100, 4),
             FLAT, pick("barrels"), FLAT, ("T", 50, -80, -3), ("S", 180, -5), ("AN", 7.5), ("T", 60, 90, -2),
             FLAT, pick("rocks"), FLAT, ("S", 40, 0), ("B", 80), ("S", 40, 0), ("T", 70, 70, 3), ("S", 200, 5),
             ("FS", 9), ("S", 40, 0), ("T", 50, -90, 2), FLAT, drop("Unload at the mine office."), FLAT,
             ("T", 80, -50, -3), ("S", 220, -4), ("T", 70, 70, 0), ("S", 120, 0), FLAT,
             pick("pipes"), FLAT, ("T", 60, 60, 0), ("S", 100, 0), FLAT, drop("Deliver the pipes to the oasis pump."),
             ("S", 50, 0)]),
    # 14: quarry terraces, six stops.
    dict(name="Slate Terraces", landscape=dict(biome="quarry", seed=1414, hills=22, mountains=80),
         fuel=2.05, reward=(2450, 850), route=[
             ("S", 40, 0), ("FS", 9), ("S", 100, 2), ("T", 45, -90, 6), ("S", 140, 8), ("OB", -10), FLAT,
             pick("rocks", "Load slate from the first terrace."), FLAT, ("T", 22, 175, 6), ("S", 150, 8),
             FLAT, pick("rocks", "More slate from the second terrace."), FLAT, ("T", 60, 80, -4), ("S", 200, -7),
             ("AN", 7.5), ("T", 70, -70, -3), FLAT, drop("Tip it all at the cutting shed."), FLAT,
             ("S", 120, 1), ("T", 60, -60, 3), ("S", 160, 4), FLAT, pick("pipes"), FLAT, ("T", 60, 90, -3),
             ("S", 200, -4), ("FS", 9), ("S", 40, 0), ("T", 80, -50, 0), FLAT, pick("barrels"), FLAT,
             ("S", 120, 0), ("T", 70, 60, 0), FLAT, drop("Deliver to the workers' village."), ("S", 50, 0)]),
    # 15: the first snow: a pass with hairpins.
    dict(name="Frostline Pass", landscape=dict(biome="snow", seed=1515, hills=20, mountains=120),
         fuel=2.1, reward=(2600, 900), route=[
             ("S", 40, 0), ("FS", 9), ("S", 120, 2), ("T", 60, 50, 5), ("S", 140, 8), ("OB", -10), ("T", 22, -175, 6),
             ("S", 130, 8), ("T", 22, 175, 6), FLAT, pick("pipes", "Pick up the heating pipes at the lodge."), FLAT,
             ("S", 160, 7), ("T", 60, -70, 3), ("AN", 7.5), FLAT, pick("barrels", "Fuel barrels for the pass station."),
             FLAT, ("T", 70, -80, -4), ("S", 220, -6), ("FS", 9), ("S", 40, 0), ("T", 60, 90, -3), FLAT,
             drop("Unload at the mountain hut."), FLAT, ("S", 160, 1), ("T", 70, -60, 2), ("S", 160, 3), FLAT,
             pick("wood", "Firewood for the village."), FLAT, ("T", 80, 70, -2), ("S", 160, -2), FLAT,
             drop("Deliver the firewood to the village."), ("S", 50, 0)]),
    # 16: pine highlands, seven stops and a long descent.
    dict(name="Highland Timber", landscape=dict(biome="pine", seed=1616, hills=26, mountains=110),
         fuel=2.2, reward=(2750, 950), route=[
             ("S", 40, 0), ("FS", 9), ("S", 120, 1), ("T", 60, -60, 4), ("S", 180, 7), ("OB", -10), FLAT,
             pick("wood"), FLAT, ("T", 22, 175, 6), ("S", 160, 8), ("T", 50, -80, 4), FLAT,
             pick("wood", "Load the spruce at the top cut."), FLAT, ("T", 60, -80, -5), ("S", 240, -7), ("AN", 7.5),
             ("T", 70, 70, -3), FLAT, drop("Drop the timber at the valley mill."), FLAT, ("S", 40, 0), ("B", 70),
             ("S", 40, 0), ("T", 70, 60, 3), ("S", 200, 5), ("FS", 9), ("S", 40, 0), ("T", 60, -90, 2), FLAT,
             pick("haystacks"), FLAT, ("T", 70, 80, -3), ("S", 200, -4), FLAT, pick("barrels"), FLAT,
             ("T", 80, -60, 0), ("S", 160, 0), FLAT, drop("Deliver hay and barrels to the lake farm."),
             ("S", 100, 0), ("T", 60, 70, 0), FLAT, pick("pipes"), ("S", 60, 0)]),
    # 17: canyon rim, steep and long.
    dict(name="Rimrock Road", landscape=dict(biome="canyon", seed=1717, hills=20, mountains=130),
         fuel=2.3, reward=(2900, 1000), route=[
             ("S", 40, 0), ("FS", 9), ("S", 140, 2), ("T", 70, 60, 5), ("S", 180, 9), ("OB", -10), ("T", 22, -175, 7),
             ("S", 160, 9), FLAT, pick("rocks", "Load red rock for the dam."), FLAT, ("T", 60, 80, 2),
             ("S", 200, 3), ("AN", 7.5), ("T", 60, -90, 0), FLAT, pick("barrels"), FLAT, ("S", 40, 0), ("B", 90),
             ("S", 40, 0), ("T", 70, -70, -5), ("S", 260, -8), ("FS", 9), ("S", 40, 0), ("T", 60, 90, -3), FLAT,
             drop("Unload at the dam site."), FLAT, ("S", 180, 2), ("T", 70, 60, 3), ("S", 180, 4), FLAT,
             pick("pipes"), FLAT, ("T", 80, -70, -2), ("S", 200, -3), FLAT, pick("haystacks"), FLAT,
             ("T", 70, 60, 0), ("S", 140, 0), FLAT, drop("Deliver to the ranch below the rim."), ("S", 50, 0)]),
    # 18: the deep quarry, a spiral down and back up.
    dict(name="Iron Pit", landscape=dict(biome="quarry", seed=1818, hills=24, mountains=100),
         fuel=2.4, reward=(3050, 1050), route=[
             ("S", 40, 0), ("FS", 9), ("S", 120, 0), ("T", 60, 90, -4), ("S", 160, -8), ("OB", -10),
             ("T", 22, -175, -6), ("S", 160, -8), FLAT, pick("rocks", "Load iron ore at the pit floor."), FLAT,
             ("T", 60, 80, 3), ("S", 200, 8), ("AN", 7.5), ("T", 60, -80, 3), FLAT, pick("rocks", "More ore from the east bench."),
             FLAT, ("T", 70, -70, 0), ("S", 180, 1), FLAT, drop("Tip the ore at the smelter."), FLAT,
             ("T", 60, 90, 4), ("S", 200, 7), ("FS", 9), ("S", 40, 0), ("T", 22, -175, 6), ("S", 160, 6), FLAT,
             pick("pipes"), FLAT, ("T", 70, 80, -5), ("S", 260, -6), ("T", 80, -60, -1), FLAT, pick("wood"), FLAT,
             ("S", 160, 0), ("T", 70, 60, 0), FLAT, drop("Deliver to the mine camp."), ("S", 50, 0)]),
    # 19: the high snow pass, eight stops.
    dict(name="Glacier Road", landscape=dict(biome="snow", seed=1919, hills=24, mountains=140),
         fuel=2.45, reward=(3200, 1100), route=[
             ("S", 40, 0), ("FS", 9), ("S", 160, 2), ("T", 70, -50, 5), ("S", 180, 9), ("OB", -10), ("T", 22, 175, 7),
             ("S", 160, 9), FLAT, pick("barrels", "Fuel barrels for the weather station."), FLAT, ("T", 60, -80, 3),
             ("S", 180, 5), ("AN", 7.5), FLAT, pick("pipes"), FLAT, ("T", 70, 90, -4), ("S", 240, -7), ("FS", 9),
             ("S", 40, 0), ("T", 60, -80, -2), FLAT, drop("Unload at the research hut."), FLAT, ("S", 40, 0), ("B", 80),
             ("S", 40, 0), ("T", 70, 70, 4), ("S", 220, 6), FLAT, pick("wood", "Firewood for the high camp."), FLAT,
             ("T", 22, -175, 6), ("S", 160, 7), FLAT, pick("haystacks", "Hay for the mountain goats' barn."), FLAT,
             ("T", 80, 80, -5), ("S", 260, -6), FLAT, drop("Deliver to the glacier camp."), FLAT,
             ("S", 160, 0), ("T", 70, -60, 0), FLAT, pick("rocks"), ("S", 60, 0)]),
    # 20: the summit: steep climbs, hairpins, a narrow bridge, and the tank won't last without a stop.
    dict(name="Summit Run", landscape=dict(biome="snow", seed=2020, hills=26, mountains=160),
         fuel=2.55, reward=(3350, 1150), route=[
             ("S", 40, 0), ("S", 160, 2), ("T", 70, 50, 6), ("S", 200, 11), ("OB", -10), ("T", 20, -178, 8),
             ("S", 180, 11), ("T", 20, 178, 8), FLAT, pick("pipes", "Load the pipes for the summit station."), FLAT,
             ("S", 180, 10), ("T", 60, -80, 4), ("AN", 7.5), FLAT, pick("barrels"), FLAT, ("S", 40, 0), ("B", 90, 6),
             ("S", 40, 0), ("T", 70, 80, -5), ("S", 280, -8), ("S", 20, 0), ("FS", 9), ("S", 40, 0),
             ("T", 60, -90, -3), FLAT, drop("Unload at the cable-car base."), FLAT, ("S", 140, 2),
             ("T", 70, 70, 5), ("S", 220, 10), FLAT, pick("rocks", "Load rock for the avalanche wall."), FLAT,
             ("T", 20, -178, 8), ("S", 180, 10), ("T", 20, 178, 8), FLAT, pick("wood"), FLAT, ("T", 80, -70, -5),
             ("S", 300, -9), FLAT, drop("Deliver to the summit station."), FLAT, ("S", 160, 0), ("T", 70, 60, 0),
             FLAT, pick("haystacks"), FLAT, ("S", 100, 0), ("T", 60, -50, 0), FLAT,
             drop("Last stop: the valley farm. Well driven!", "Deliver"), ("S", 50, 0)]),
]
