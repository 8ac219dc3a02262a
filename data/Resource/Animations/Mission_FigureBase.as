# The pedestal of the world-map table's minion figures: a lost minion's
# pedestal tips over to one side or the other.
# <name> <seconds> <flags, hex> <parameter text>
collapse 1.5 0
deathbaseanimleft 1.6 0
deathbaseanimright 1.6 0
